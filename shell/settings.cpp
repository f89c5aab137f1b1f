#include "shell/settings.h"

#include "shell/executable_path.h"
#include "shell/ini_file.h"
#include "shell/paths.h"
#include "shell/replace_file.h"

#include <stdexcept>

namespace jov {
namespace {

namespace fs = std::filesystem;

const QString fontKey = QStringLiteral("Settings/Font");
const QString fontSizeKey = QStringLiteral("Settings/FontSize");

} // namespace

fs::path settingsFile() {
    fs::path ini = executablePath();
    ini.replace_extension(".ini");
    return ini;
}

QString settingsFilePath() {
    return toQString(settingsFile());
}

std::optional<FontSettings> readFontSettings() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec || !fs::exists(here / settingsPresenceName, ec))
        return std::nullopt;
    const fs::path file = settingsFile();
    IniCopy copy(file);
    if (!copy.unreadable().empty())
        throw std::runtime_error("The settings file " + file.string() + " could not be read: " + copy.unreadable() +
                                 "; the default font is kept.");
    QSettings ini(copy.path(), QSettings::IniFormat);
    return FontSettings{readIniText(ini, fontKey), readIniText(ini, fontSizeKey)};
}

void saveFontSettings(const QString& fontName, const QString& fontSize) {
    const fs::path path = settingsFile();
    std::string reason;
    {
        IniCopy copy(path);
        {
            QSettings ini(copy.path(), QSettings::IniFormat);
            ini.setValue(fontKey, fontName);
            ini.setValue(fontSizeKey, fontSize);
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

} // namespace jov
