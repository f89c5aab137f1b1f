/*
 * Works out from the executable's path whether the program runs from an install, and derives its
 * data folder from that. installedDataFolderOf makes the decision, and an empty path is its answer
 * for "not installed". runsInstalled and installedDataFile both ask it afresh with the running
 * executable and the build's record, so they cannot disagree about the same state of the disk. The
 * user's settings folder comes from the environment alone.
 */
#include "shell/installation.h"

#include "shell/executable_path.h"

#include <cstdlib>

namespace jov {

namespace fs = std::filesystem;

bool liesInside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    // Links in the part of the path that exists are resolved, so two spellings of one place
    // compare equal; the rest of the path need not exist.
    const fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec).lexically_normal();
    const fs::path d = fs::weakly_canonical(fs::absolute(folder, ec), ec).lexically_normal();
    // A path that could not be resolved is empty. An empty folder would otherwise match every
    // file, as the loop would have nothing to compare.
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
    // Each element of the folder was matched, so a folder also counts as lying inside itself.
    return true;
}

namespace {

fs::path underPrefix(const fs::path& prefix, const fs::path& folder) {
    return folder.is_absolute() ? folder : prefix / folder;
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

fs::path installedDataFolderOf(const fs::path& executable, const InstallRecord& record) {
    // An install wherever it was put: the executable's folder is PREFIX/BINDIR for some PREFIX, and
    // the data folder stands under that same PREFIX.
    if (record.binFolder.is_relative() && record.dataFolder.is_relative() && !record.binFolder.empty()) {
        const fs::path folder = executable.parent_path().lexically_normal();
        fs::path prefix = folder;
        // One step up for each element of the binary folder: with lib/app, /opt/x/lib/app gives
        // /opt/x.
        for (auto element = record.binFolder.begin(); element != record.binFolder.end(); ++element)
            prefix = prefix.parent_path();
        const fs::path data = prefix / record.dataFolder / installedDataName;
        // Climbing alone proves nothing, as any folder has parents. Putting the binary folder back
        // must give the starting folder, and the data folder must exist; this keeps a build folder
        // that merely ends in bin from passing.
        if (!prefix.empty() && (prefix / record.binFolder).lexically_normal() == folder && isFolder(data))
            return data;
    }
    // This second way does not look whether the data folder exists.
    if (liesInside(executable, record.prefix))
        return underPrefix(record.prefix, record.dataFolder) / installedDataName;
    return {};
}

bool runsInstalled() {
    return !installedDataFolderOf(executablePath(), recordedInstall()).empty();
}

fs::path installedDataFile(const fs::path& name) {
    const fs::path folder = installedDataFolderOf(executablePath(), recordedInstall());
    if (folder.empty())
        return {};
    std::error_code ec;
    const fs::path file = folder / name;
    // Empty stands both for a program that is not installed and for a file that is not there.
    return fs::is_regular_file(file, ec) ? file : fs::path();
}

fs::path userSettingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable set to an empty text is not absolute either, and falls through to the home
    // folder.
    if (config && fs::path(config).is_absolute())
        return fs::path(config) / installedDataName;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".config" / installedDataName;
}

} // namespace jov
