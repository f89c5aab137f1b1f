/*
 * Tells an installed copy from any other by where its executable lies, and derives the data file
 * and the user's settings folder. Nothing is remembered: each call works the answer out again from
 * the paths and the environment.
 */
#include "shell/installation.h"

#include "shell/executable_path.h"

#include <cstdlib>

namespace jov {

namespace fs = std::filesystem;

bool liesInside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    // Links in the part of the path that exists are resolved first, so a file reached through a
    // link is judged by its real place.
    const fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec).lexically_normal();
    const fs::path d = fs::weakly_canonical(fs::absolute(folder, ec), ec).lexically_normal();
    if (d.empty() || f.empty())
        return false;
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        // The trailing empty element of a folder written with a final slash matches anything.
        if (di->empty())
            continue;
        if (fi == f.end() || *fi != *di)
            return false;
    }
    return true;
}

bool runsInstalled() {
    return liesInside(executablePath(), recordedInstallPrefix());
}

fs::path installedDataFile(const fs::path& name) {
    if (!runsInstalled())
        return {};
    std::error_code ec;
    const fs::path file = recordedDataFolder() / name;
    return fs::is_regular_file(file, ec) ? file : fs::path();
}

fs::path userSettingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME is not absolute either, so it falls through to HOME.
    if (config && fs::path(config).is_absolute())
        return fs::path(config) / "jovabench-index";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".config" / "jovabench-index";
}

} // namespace jov
