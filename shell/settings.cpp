#include "shell/settings.h"

#include "shell/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace jov {
namespace {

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

// Why a file cannot be written, as far as can be told without writing it; empty when unknown.
QString writeFailureReason(const QString& path) {
    QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("a folder of that name is in the way");
    QFileInfo dir(file.absolutePath());
    if (!dir.exists())
        return QStringLiteral("its folder does not exist");
    if (!dir.isWritable())
        return QStringLiteral("its folder is not writable");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file is read-only");
    // QSettings writes through a temporary file beside the target; a probe of the same kind tells
    // what the system refused.
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    probe.cancelWriting();
    return {};
}

} // namespace

QString settingsFilePath() {
    std::filesystem::path exe = QCoreApplication::applicationFilePath().toStdString();
    exe.replace_extension(".ini");
    return QString::fromStdString(exe.string());
}

std::optional<FontSettings> readFontSettings() {
    if (!QFileInfo::exists(QDir::current().filePath(QString::fromLatin1(settingsPresenceName))))
        return std::nullopt;
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    return FontSettings{readText(ini, fontKey), readText(ini, fontSizeKey)};
}

int parseFontSize(const QString& text) {
    const std::string s = text.toStdString();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        if (n > std::numeric_limits<int>::max())
            break;
    }
    if (i == digits || i != s.size())
        throw std::runtime_error("'" + s + "' is not a valid integer value");
    return static_cast<int>(negative ? -n : n);
}

bool loadFontSettings(QWidget& window) {
    std::optional<FontSettings> settings = readFontSettings();
    if (!settings)
        return false;
    QFont font = window.font();
    font.setFamily(settings->font);
    window.setFont(font);
    int size = parseFontSize(settings->fontSize);
    // Qt has no font of size zero or less and keeps the size it had.
    if (size > 0) {
        font.setPointSize(size);
        window.setFont(font);
    }
    return true;
}

void saveFontSettings(const QString& fontName, const QString& fontSize) {
    const QString path = settingsFilePath();
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(fontKey, fontName);
        ini.setValue(fontSizeKey, fontSize);
        ini.sync();
        if (ini.status() == QSettings::NoError)
            return;
    }
    QString message = QStringLiteral("The settings could not be written to %1").arg(QDir::toNativeSeparators(path));
    QString reason = writeFailureReason(path);
    message += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1.").arg(reason);
    throw std::runtime_error(message.toStdString());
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
