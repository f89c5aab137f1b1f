/*
 * Copies a text byte by byte, replacing control characters with escapes; the switch handles those
 * with short names, and the tests after it the rest.
 */
#include "db/visible_text.h"

namespace jov {

std::string visibleText(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a negative char would pass the test below 0x20 and index hex out of
        // range.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case 0:
            out += "\\0";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, encoded as C2 80 to C2 9F.
            const auto d = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[d >> 4];
            out += hex[d & 0xF];
        } else {
            // A C2 before any other byte, or at the end, is copied too.
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace jov
