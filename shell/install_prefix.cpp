// The build's record of where the program is installed, compiled from the install prefix and data
// folder that CMake was configured with. This file holds these two definitions and nothing else, so
// that a program built with a record of its own (the tests' copy installed into a temporary
// prefix) links its own copy of this file instead.
#include "shell/installation.h"

namespace jov {

std::filesystem::path recordedInstallPrefix() {
    return JOV_INSTALL_PREFIX;
}

std::filesystem::path recordedDataFolder() {
    return JOV_INSTALL_DATA_FOLDER;
}

} // namespace jov
