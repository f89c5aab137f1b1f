#pragma once
// Whether the running program is an installed copy, and where such a copy keeps its own files. It
// is installed when its executable lies under the install prefix that the build recorded; a copy
// anywhere else (the build folder, a folder of the user's) runs as before, its settings beside it.

#include <filesystem>

namespace jov {

// The install prefix and the program's data folder (DATADIR/jovabench-index) as the build
// recorded them, both absolute. Kept in shell/install_prefix.cpp and nowhere else.
std::filesystem::path recordedInstallPrefix();
std::filesystem::path recordedDataFolder();

// True when file lies inside folder, comparing their absolute, normal forms element by element
// (so /usr/local2/bin is not inside /usr/local).
bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// True when the executable lies under the recorded install prefix.
bool runsInstalled();

// The installed copy of one of the program's data files (the help page): name in the recorded
// data folder when the program runs installed and the file is there; empty otherwise.
std::filesystem::path installedDataFile(const std::filesystem::path& name);

// The folder of the user's settings for the installed program: $XDG_CONFIG_HOME/jovabench-index, or
// ~/.config/jovabench-index when that variable is unset or not an absolute path.
std::filesystem::path userSettingsFolder();

} // namespace jov
