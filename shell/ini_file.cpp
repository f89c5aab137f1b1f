/*
 * Copies a settings file into a private temporary folder after checking that it can be read as
 * text. The constructor does all the checking and leaves either the exact bytes or an empty copy,
 * with the reason kept beside it. QSettings then works on path(), and bytes() reads back what it
 * wrote. The temporary folder goes with the object, so the object must outlive any QSettings
 * opened on its copy.
 */
#include "shell/ini_file.h"

#include "shell/paths.h"

#include "db/log_writer.h"

#include <QStringConverter>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace jov {

namespace fs = std::filesystem;

IniCopy::IniCopy(const fs::path& file) {
    if (!dir_.isValid())
        throw std::runtime_error("No temporary folder for the settings: " + dir_.errorString().toStdString());
    copy_ = toPath(dir_.path()) / "settings.ini";
    // Opened before the checks, so that each early return below leaves an empty copy.
    std::ofstream out(copy_, std::ios::binary);
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        unreadable_ = "it is a folder";
        digest_ = std::hash<std::string>()(unreadable_);
        return;
    }
    // A device or a pipe would never end, or wait for ever.
    if (std::string reason = notAFileReason(file); !reason.empty()) {
        unreadable_ = "it " + reason;
        return;
    }
    // A missing file is no error: the reason stays empty and the digest 0.
    if (!fs::exists(file, ec))
        return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    if (in)
        content << in.rdbuf();
    // Only the input stream is tested. An empty file sets the fail state on content instead, and
    // so counts as read.
    if (!in || in.bad()) {
        unreadable_ = std::strerror(errno);
        return;
    }
    const std::string bytes = content.str();
    // Taken before the text check, so that a file refused there still has a digest of its bytes.
    digest_ = std::hash<std::string>()(bytes);
    // QSettings reads any bytes as some text; bytes that are no UTF-8 text would become a value no
    // one chose.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // A zero character is valid UTF-8, so it needs its own test.
    if (utf8.hasError() || decoded.contains(QChar(0))) {
        unreadable_ = "it holds bytes that are not text";
        return;
    }
    out << bytes;
}

QString IniCopy::path() const {
    return toQString(copy_);
}

std::string IniCopy::bytes() const {
    // QSettings writes late; a caller has to sync it before reading the bytes here.
    std::ifstream in(copy_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QString readIniText(const QSettings& ini, const QString& key) {
    QVariant v = ini.value(key);
    // The pieces are joined with one comma and space, so Arial,12 comes back as "Arial, 12". A
    // missing key gives an empty text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

} // namespace jov
