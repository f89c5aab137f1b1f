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

FoldedText foldLettersMapped(std::string_view utf8) {
    FoldedText out;
    out.text.reserve(utf8.size());
    out.origin.reserve(utf8.size() + 1);
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Every letter of the table lies outside ASCII, so plain bytes are copied at once.
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            const FoldedLetter* found = nullptr;
            for (const FoldedLetter& f : table)
                if (utf8.substr(i, f.letter.size()) == f.letter) {
                    found = &f;
                    break;
                }
            if (found) {
                out.text += found->as;
                out.origin.insert(out.origin.end(), found->as.size(), i);
                i += found->letter.size();
                continue;
            }
        }
        out.text += utf8[i];
        out.origin.push_back(i++);
    }
    out.origin.push_back(utf8.size());
    return out;
}

std::string foldLetters(std::string_view utf8) {
    return foldLettersMapped(utf8).text;
}

std::string foldLettersSql(std::string_view expr) {
    const std::string e(expr);
    std::string replaced = e;
    for (const FoldedLetter& f : table)
        replaced = "replace(" + replaced + ", " + sqlLiteral(f.letter) + ", " + sqlLiteral(f.as) + ")";
    // A value of ASCII alone has as many characters as bytes, and is given back as it is (length()
    // stops at a NUL, so a text that holds one takes the replacements).
    return "case when " + e + " is null or length(cast(" + e + " as blob)) = length(" + e + ") then " + e + " else " +
           replaced + " end";
}

} // namespace jov
