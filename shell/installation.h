#pragma once
// Whether the running program is an installed copy, and where such a copy keeps its own files. A copy
// is installed when its executable lies in the binary folder of an install, beside the data folder
// that the install made (PREFIX/bin/JOV_Indexes beside PREFIX/share/jovabench-index/), whatever the
// prefix: so "cmake --install --prefix DIR" gives an installed program, as the package does. The
// install prefix that the build recorded is a second way. A copy anywhere else (the build folder, a
// folder of the user's) runs as before, its settings beside it.

#include <filesystem>

namespace jov {

// How the build was configured to install: the prefix, absolute, and the folders of the executables
// and of the data under it (bin, share), relative to the prefix unless they were configured absolute.
struct InstallRecord {
    std::filesystem::path prefix;
    std::filesystem::path binFolder;
    std::filesystem::path dataFolder;
};

// The build's record, kept in shell/install_prefix.cpp and nowhere else.
InstallRecord recordedInstall();

// The name of the program's own folder inside the data folder of an install.
inline constexpr const char* installedDataName = "jovabench-index";

// The program's data folder (DATA/jovabench-index) when executable belongs to an install as above,
// empty otherwise: first the install that holds it in its binary folder, then the recorded prefix.
std::filesystem::path installedDataFolderOf(const std::filesystem::path& executable, const InstallRecord& record);

// True when file lies inside folder, comparing their absolute, normal forms element by element
// (so /usr/local2/bin is not inside /usr/local).
bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// True when the running program is an installed copy.
bool runsInstalled();

// The installed copy of one of the program's data files (the help page): name in the data folder
// when the program runs installed and the file is there; empty otherwise.
std::filesystem::path installedDataFile(const std::filesystem::path& name);

// The folder of the user's settings for the installed program: $XDG_CONFIG_HOME/jovabench-index, or
// ~/.config/jovabench-index when that variable is unset or not an absolute path.
std::filesystem::path userSettingsFolder();

} // namespace jov
