// The build's record of where the program is installed, compiled from the install prefix and the
// folders that CMake was configured with. This file holds this definition and nothing else, so that
// the record's compile definitions reach no other file.
#include "shell/installation.h"

namespace jov {

InstallRecord recordedInstall() {
    return {JOV_INSTALL_PREFIX, JOV_INSTALL_BINDIR, JOV_INSTALL_DATADIR};
}

} // namespace jov
