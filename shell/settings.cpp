#include "shell/settings.h"

#include "shell/executable_path.h"
#include "shell/ini_file.h"
#include "shell/installation.h"
#include "shell/paths.h"
#include "shell/replace_file.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace jov {
namespace {

namespace fs = std::filesystem;

const QString fontKey = QStringLiteral("Settings/Font");
const QString fontSizeKey = QStringLiteral("Settings/FontSize");
const QString lastFolderKey = QStringLiteral("Settings/LastFolder");
const QString fullScreenKey = QStringLiteral("Settings/FullScreen");

// Anything of that name counts, even a folder; a working directory that cannot be found counts as
// having none.
bool presentInWorkingDirectory() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return !ec && fs::exists(here / settingsPresenceName, ec);
}

// A file that cannot be read is left as it is for the whole run: its bytes may be the user's own
// settings with one byte that is not UTF-8, which a write of the program's keys would lose. It is
// reported once for each state it is found in; until it changes, it reads as no settings file.
bool firstReport(const fs::path& file, std::size_t digest) {
    static std::set<std::pair<std::string, std::size_t>> reported;
    return reported.insert({file.native(), digest}).second;
}

// The folder last used in a run whose settings file could not be read: kept here alone.
std::optional<fs::path>& lastFolderThisRun() {
    static std::optional<fs::path> folder;
    return folder;
}

// The keys' values when the file is to be read, nullopt for a key it does not hold; nullopt when the
// file is not to be read, and when it cannot be read and was reported already.
// A quiet read finds no settings in such a file, and leaves its report to the next read.
std::optional<std::vector<std::optional<QString>>> readKeys(const std::vector<QString>& keys, bool quiet = false) {
    if (!runsInstalled() && !presentInWorkingDirectory())
        return std::nullopt;
    const fs::path file = settingsFile();
    IniCopy copy(file);
    if (!copy.unreadable().empty()) {
        if (quiet || !firstReport(file, copy.digest()))
            return std::nullopt;
        throw std::runtime_error("The settings file " + file.string() + " could not be read: " + copy.unreadable() +
                                 ". The program leaves it as it is: the default font is kept, and nothing is "
                                 "written to the file.");
    }
    QSettings ini(copy.path(), QSettings::IniFormat);
    std::vector<std::optional<QString>> values;
    for (const QString& key : keys)
        values.push_back(ini.contains(key) ? std::optional(readIniText(ini, key)) : std::nullopt);
    return values;
}

// Why the settings file cannot be read now; empty when it can, or is not there.
std::string unreadableNow() {
    return IniCopy(settingsFile()).unreadable();
}

void saveKeys(const std::vector<std::pair<QString, QString>>& values) {
    const fs::path path = settingsFile();
    std::string reason;
    {
        std::error_code ec;
        if (runsInstalled() && !fs::exists(path.parent_path(), ec))
            fs::create_directories(path.parent_path(), ec);
        IniCopy copy(path);
        // A folder in the way is told by the write, which leaves it as it is.
        if (!copy.unreadable().empty() && !fs::is_directory(path, ec))
            throw std::runtime_error("The settings file " + path.string() + " could not be read: " + copy.unreadable() +
                                     ". The program leaves it as it is and writes nothing to it, so the "
                                     "setting is not kept: mend the file or remove it.");
        {
            QSettings ini(copy.path(), QSettings::IniFormat);
            for (const auto& [key, value] : values)
                ini.setValue(key, value);
            ini.sync();
            if (ini.status() != QSettings::NoError)
                reason = "the settings could not be formatted";
        }
        if (reason.empty())
            reason = replaceFile(path, copy.bytes());
        if (reason.empty())
            return;
    }
    throw std::runtime_error("The settings could not be written to " + path.string() + ": " + reason + ".");
}

std::optional<FontSettings> fontSettingsOf(const std::optional<std::vector<std::optional<QString>>>& values) {
    if (!values)
        return std::nullopt;
    const auto& [font, fontSize] = std::pair((*values)[0], (*values)[1]);
    // The user's own file of an installed program exists before any font is chosen (it keeps the
    // folder last used): without a font in it the program keeps the default font.
    if (runsInstalled() && !font && !fontSize)
        return std::nullopt;
    return FontSettings{font.value_or(QString()), fontSize.value_or(QString())};
}

} // namespace

fs::path settingsFile() {
    if (runsInstalled()) {
        std::error_code ec;
        if (presentInWorkingDirectory())
            return fs::current_path(ec) / settingsPresenceName;
        return userSettingsFolder() / settingsPresenceName;
    }
    fs::path ini = executablePath();
    ini.replace_extension(".ini");
    return ini;
}

QString settingsFilePath() {
    return toQString(settingsFile());
}

std::optional<FontSettings> readFontSettings() {
    return fontSettingsOf(readKeys({fontKey, fontSizeKey}));
}

std::optional<FontSettings> peekFontSettings() {
    try {
        return fontSettingsOf(readKeys({fontKey, fontSizeKey}, true));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void saveFontSettings(const QString& fontName, const QString& fontSize) {
    saveKeys({{fontKey, fontName}, {fontSizeKey, fontSize}});
}

bool readFullScreen() {
    try {
        const auto values = readKeys({fullScreenKey}, true);
        return !values || (*values)[0].value_or(QString()).trimmed().toLower() != QStringLiteral("false");
    } catch (const std::exception&) {
        return true;
    }
}

void saveFullScreen(bool fullScreen) {
    saveKeys({{fullScreenKey, fullScreen ? QStringLiteral("true") : QStringLiteral("false")}});
}

fs::path readLastFolder() {
    if (!runsInstalled())
        return {};
    if (lastFolderThisRun())
        return *lastFolderThisRun();
    const auto values = readKeys({lastFolderKey});
    if (!values)
        return {};
    const QByteArray bytes = QByteArray::fromPercentEncoding((*values)[0].value_or(QString()).toUtf8());
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void saveLastFolder(const fs::path& folder) {
    if (!runsInstalled())
        return;
    // A settings file that cannot be read was reported when it was read: the folder is kept for this
    // run alone.
    if (!unreadableNow().empty()) {
        lastFolderThisRun() = folder;
        return;
    }
    const std::string& bytes = folder.native();
    const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
    saveKeys({{lastFolderKey, QString::fromLatin1(encoded)}});
}

} // namespace jov
