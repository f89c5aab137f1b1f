/*
 * Parses typed text into a 64-bit number with a status, and words the message for a failure. The
 * characters are checked before the conversion, which then decides only the range.
 */
#include "db/whole_number.h"
#include "db/visible_text.h"

#include <charconv>

namespace jov {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

WholeNumber parseWholeNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    WholeNumber n;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return n;
    // Needed because from_chars stops quietly at the first other character: "5x" would give 5. It
    // also refuses "+-5", whose remainder "-5" would parse.
    for (char c : digits)
        if (!isDigit(c))
            return n;
    // from_chars takes a leading minus but not a plus.
    std::string_view forParse = text.front() == '+' ? digits : text;
    auto [end, ec] = std::from_chars(forParse.data(), forParse.data() + forParse.size(), n.value);
    // Numbers below the negative limit end here too, so TooLarge means out of range either way.
    if (ec == std::errc::result_out_of_range) {
        n.status = WholeNumber::Status::TooLarge;
        n.value = 0;
        return n;
    }
    if (ec != std::errc() || end != forParse.data() + forParse.size())
        return n;
    n.status = WholeNumber::Status::Ok;
    return n;
}

std::string wholeNumberMessage(std::string_view what, std::string_view text, WholeNumber::Status status) {
    // Quotes the text as passed, untrimmed; a status of Ok would also read as "not a whole
    // number".
    std::string m = "The " + std::string(what) + " criterion \"" + visibleText(text) + "\" is ";
    m += status == WholeNumber::Status::TooLarge ? "too large for a whole number." : "not a whole number.";
    return m;
}

} // namespace jov
