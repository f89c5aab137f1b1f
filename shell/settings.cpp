#include "shell/settings.h"

#include "db/whole_number.h"
#include "shell/desktop.h"
#include "shell/paths.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringConverter>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace jov {
namespace {

namespace fs = std::filesystem;

const QString fontKey = QStringLiteral("Settings/Font");
const QString fontSizeKey = QStringLiteral("Settings/FontSize");

// QSettings reads an unquoted value holding a comma as a list of its pieces; a font name is one
// text whatever it holds, so the pieces are joined back.
QString readText(const QSettings& ini, const QString& key) {
    QVariant v = ini.value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// QSettings parses and writes the INI text, but it opens files by a QString, which cannot name a
// folder whose name is not UTF-8. So it works on a copy in a temporary folder, and the settings
// file itself is read and written here by its path.
class IniCopy {
public:
    // A copy of the file's content; empty when there is no file, or when it cannot be read.
    explicit IniCopy(const fs::path& file) {
        if (!dir_.isValid())
            throw std::runtime_error("No temporary folder for the settings: " + dir_.errorString().toStdString());
        copy_ = toPath(dir_.path()) / "settings.ini";
        std::ofstream out(copy_, std::ios::binary);
        std::error_code ec;
        if (fs::is_directory(file, ec)) {
            unreadable_ = "it is a folder";
            return;
        }
        if (!fs::exists(file, ec))
            return;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream content;
        if (in)
            content << in.rdbuf();
        if (!in || in.bad()) {
            unreadable_ = std::strerror(errno);
            return;
        }
        const std::string bytes = content.str();
        // QSettings reads any bytes as some text; bytes that are no UTF-8 text would become a
        // font name no one chose.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (utf8.hasError() || decoded.contains(QChar(0))) {
            unreadable_ = "it holds bytes that are not text";
            return;
        }
        out << bytes;
    }
    QString path() const { return toQString(copy_); }
    std::string bytes() const {
        std::ifstream in(copy_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Why the file could not be read, or empty.
    const std::string& unreadable() const { return unreadable_; }

private:
    QTemporaryDir dir_;
    fs::path copy_;
    std::string unreadable_;
};

// Replaces the file's content at once: the new content goes to a file beside it, which then takes
// its name, so that a failed write leaves the old file whole. Returns why it failed, or empty.
std::string replaceFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(path, ec))
        target = fs::weakly_canonical(path, ec);
    if (fs::is_directory(target, ec))
        return "a folder of that name is in the way";
    if (!fs::is_directory(target.parent_path(), ec))
        return "its folder does not exist";
    const bool existed = fs::exists(target, ec);
    if (existed && ::access(target.c_str(), W_OK) != 0)
        return "the file is read-only";
    fs::path temp = target;
    temp += ".new-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return std::strerror(errno);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            const std::string reason = std::strerror(errno);
            fs::remove(temp, ec);
            return reason;
        }
    }
    if (existed)
        fs::permissions(temp, fs::status(target, ec).permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ec.message();
    }
    return {};
}

// The executable's own path. The link the system keeps gives its bytes as they are; Qt's
// applicationFilePath decodes them and is empty when a folder's name is not UTF-8.
fs::path executablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty())
        return exe;
    return toPath(QCoreApplication::applicationFilePath());
}

// A window's font, and its popup menus': a popup is a window of its own, to which Qt passes no font.
void setWindowFont(QWidget& window, const QFont& font) {
    window.setFont(font);
    for (QWidget* child : window.findChildren<QWidget*>())
        if (child->windowType() == Qt::Popup)
            child->setFont(font);
}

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
    return FontSettings{readText(ini, fontKey), readText(ini, fontSizeKey)};
}

bool loadFontSettings(QWidget& window) {
    std::optional<FontSettings> settings;
    try {
        settings = readFontSettings();
    } catch (const std::runtime_error& e) {
        // Nothing of such a file is applied, and the window's show goes on.
        reportError(e);
        return false;
    }
    if (!settings)
        return false;
    const std::string text = settings->fontSize.toStdString();
    const std::string where = " (key FontSize of section Settings in " + settingsFile().string() + ")";
    const WholeNumber size = parseWholeNumber(text);
    // A size no one can read would leave no way back to the font dialog: the window keeps the
    // font it has, name and size. A number too large for 64 bits lies outside as well.
    if (size.status == WholeNumber::Status::TooLarge ||
        (size.ok() && (size.value < minFontSize || size.value > maxFontSize)))
        throw std::runtime_error("The font size '" + text + "'" + where + " is outside " + std::to_string(minFontSize) +
                                 " to " + std::to_string(maxFontSize) + " points; the default font is kept.");
    QFont font = window.font();
    font.setFamily(settings->font);
    setWindowFont(window, font);
    if (!size.ok())
        throw std::runtime_error("'" + text + "' is not a valid integer value" + where);
    font.setPointSize(static_cast<int>(size.value));
    setWindowFont(window, font);
    return true;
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

int pixelsToPoints(int pixels, double dotsPerInch) {
    if (dotsPerInch <= 0)
        dotsPerInch = 96;
    return static_cast<int>(std::lround(pixels * 72.0 / dotsPerInch));
}

int pointSizeOf(const QFont& font) {
    if (font.pointSize() > 0)
        return font.pointSize();
    return pixelsToPoints(font.pixelSize(), Desktop::current().screenDotsPerInch());
}

} // namespace jov
