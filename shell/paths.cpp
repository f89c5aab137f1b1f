#include "shell/paths.h"

#include <QFile>

#include <string>

namespace jov {
namespace {

constexpr char32_t firstEscape = 0xDC80; // stands for byte 0x80; 0xDCFF for 0xFF

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when the bytes there are
// no valid sequence (a stray continuation byte, a cut sequence, an overlong form, an encoded
// surrogate, a value above U+10FFFF).
int utf8Sequence(const std::string& s, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int n;
    char32_t least;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QString toQString(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (int n = utf8Sequence(bytes, i, cp)) {
            if (QChar::requiresSurrogates(cp)) {
                text += QChar(QChar::highSurrogate(cp));
                text += QChar(QChar::lowSurrogate(cp));
            } else {
                text += QChar(static_cast<char16_t>(cp));
            }
            i += static_cast<std::size_t>(n);
        } else {
            // Built char by char: Qt's own decoders would turn this lone surrogate into U+FFFD.
            text += QChar(static_cast<char16_t>(firstEscape + (static_cast<unsigned char>(bytes[i]) - 0x80)));
            ++i;
        }
    }
    return text;
}

std::filesystem::path toPath(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(c, path[i + 1]));
            ++i;
        } else if (c.unicode() >= firstEscape && c.unicode() <= firstEscape + 0x7F) {
            bytes += static_cast<char>(0x80 + (c.unicode() - firstEscape));
        } else {
            // A lone surrogate of another kind has no bytes of its own; it stands as U+FFFD.
            appendUtf8(bytes, c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()));
        }
    }
    return std::filesystem::path(std::move(bytes));
}

std::filesystem::path dialogPath(const QString& chosen, const std::filesystem::path& startFolder) {
    const std::filesystem::path path = toPath(chosen);
    std::error_code ec;
    if (path.empty())
        return path;
    if (path.is_relative())
        return (std::filesystem::current_path(ec) / path).lexically_normal();
    if (std::filesystem::exists(path.parent_path(), ec))
        return path;
    // The folder as the toolkit decodes its bytes.
    const QString seen =
        QFile::decodeName(QByteArray(startFolder.native().data(), static_cast<qsizetype>(startFolder.native().size())));
    const QString chosenFolder = chosen.left(seen.size());
    if (!seen.isEmpty() && chosenFolder == seen && chosen.size() > seen.size() && chosen[seen.size()] == u'/')
        return startFolder / toPath(chosen.mid(seen.size() + 1));
    return path;
}

QUrl fileUrl(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    return QUrl::fromEncoded("file://" +
                             QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/"));
}

} // namespace jov
