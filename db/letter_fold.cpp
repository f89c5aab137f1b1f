#include "db/letter_fold.h"

#include "db/sqlite_statement.h"

namespace jov {

namespace {

// Capitals beside their small letters. The closing quote ’ is typed for an apostrophe by many
// keyboards and word processors ("O’Rourke").
constexpr FoldedLetter table[] = {
    {"\u00F8", "o"},  {"\u00D8", "O"},  // ø Ø
    {"\u0142", "l"},  {"\u0141", "L"},  // ł Ł
    {"\u0111", "d"},  {"\u0110", "D"},  // đ Đ
    {"\u00DF", "ss"}, {"\u1E9E", "SS"}, // ß ẞ
    {"\u00E6", "ae"}, {"\u00C6", "AE"}, // æ Æ
    {"\u0153", "oe"}, {"\u0152", "OE"}, // œ Œ
    {"\u00FE", "th"}, {"\u00DE", "TH"}, // þ Þ
    {"\u0131", "i"},                    // ı (its capital is I)
    {"\u2019", "'"},                    // ’
};

} // namespace

std::span<const FoldedLetter> foldedLetters() {
    return table;
}

std::string foldLetters(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Every letter of the table lies outside ASCII, so plain bytes are copied at once.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        bool folded = false;
        for (const FoldedLetter& f : table) {
            if (utf8.substr(i, f.letter.size()) == f.letter) {
                out += f.as;
                i += f.letter.size();
                folded = true;
                break;
            }
        }
        if (!folded)
            out += utf8[i++];
    }
    return out;
}

std::string foldLettersSql(std::string_view expr) {
    std::string sql(expr);
    for (const FoldedLetter& f : table)
        sql = "replace(" + sql + ", " + sqlLiteral(f.letter) + ", " + sqlLiteral(f.as) + ")";
    return sql;
}

} // namespace jov
