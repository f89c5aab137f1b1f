/*
 * Turns a number into display text by following a spreadsheet number-format code. Constructing a
 * NumberFormat parses the code into up to four sections of tokens, kept in sections_; the format
 * methods are const and only read them. format picks a section by the sign of the value and passes
 * it to formatDate or formatNumber, according to the date flag that parseSection set. An empty
 * section list means the general format, and generalNumber also serves as the fallback for values
 * or codes that the two formatters do not lay out. The decimal point comes in as a parameter, so
 * the digits are produced independently of the locale.
 */
#include "import/xls/number_format.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>

namespace jov::xls {

namespace {

// Number-format codes ("General", "yyyy", "AM/PM") are matched without regard to case; the reader
// uses nothing of db/, so its fold of A to Z is its own, never the locale's.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// i must not be beyond the end of s, or the unsigned subtraction wraps round and the length check
// passes wrongly. parseSection calls it only while i is inside the code.
bool startsWithNoCase(std::string_view s, std::size_t i, std::string_view word) {
    if (s.size() - i < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(s[i + k]) != lower(word[k]))
            return false;
    return true;
}

// width is a minimum, so longer numbers stay whole: padded(7, 2) gives "07" and padded(123, 2)
// gives "123".
std::string padded(long long v, int width) {
    std::string s = std::to_string(v);
    if (int(s.size()) < width)
        s.insert(0, std::size_t(width - int(s.size())), '0');
    return s;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, int& y, int& m, int& d) {
    // Moves day 0 to 0000-03-01. With years starting in March, the leap day is the last day of a
    // year and needs no special case in the month arithmetic. Day 0 on input becomes 719468, which
    // gives era 4, year 369 of the era and day 306 of that year: 1970-01-01.
    z += 719468;
    // An era is 400 years, or 146097 days. The adjustment for negative z makes the division round
    // down instead of towards zero, so that doe stays within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. Five months from March on have 153 days, which is what the
    // 153 and 5 here and in the next line rest on.
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began in the previous calendar
    // year, so they add one.
    y = int(yoe + era * 400 + (m <= 2));
}

const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Sunday is 0, the same numbering that formatDate uses for its weekday.
const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The digits of v (not negative) rounded half away from zero to `decimals` places, as the spreadsheet
// shows them: first reduced to the 15 significant digits it keeps, so 1.005 shows as 1.01.
void roundedDigits(double v, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. to_chars ignores
    // the locale, so the separator to strip is known to be '.'. For 1.005 the digits are
    // 100500000000000 with exponent 0; at two decimals the first dropped digit is 5, which rounds
    // 100 up to 101, read as 1.01.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string_view sci(buf, std::size_t(res.ptr - buf));
    const std::size_t e = sci.find('e');
    std::string all;
    for (char c : sci.substr(0, e))
        if (c != '.')
            all += c;
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a '+' has to be stepped over.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    long long point = exponent + 1; // digits before the decimal point
    // A value below 1 has no integer digits. The zeros between the point and its first digit are
    // put in, so that positions in the string match decimal places: 0.05 has point -1 and gets one
    // zero, "0500...".
    if (point <= 0) {
        all.insert(0, std::size_t(-point), '0');
        point = 0;
    }
    // Numbers with more than 15 integer digits are filled up with zeros to the decimal point.
    if (all.size() < std::size_t(point))
        all.append(std::size_t(point) - all.size(), '0');
    const std::size_t keep = std::size_t(point) + std::size_t(decimals);
    if (all.size() > keep) {
        const bool up = all[keep] >= '5';
        all.resize(keep);
        // Carries the rounding leftwards through nines. When it runs off the front, a new leading
        // 1 moves the point: 9.995 at two decimals goes from "999" to "000" to "1000" and is split
        // into "10" and "00". With keep at 0 the loop goes straight to this case, so 0.5 at no
        // decimals becomes "1".
        for (std::size_t i = keep; up; --i) {
            if (i == 0) {
                all.insert(0, 1, '1');
                ++point;
                break;
            }
            if (all[i - 1] == '9') {
                all[i - 1] = '0';
            } else {
                ++all[i - 1];
                break;
            }
        }
    } else {
        all.append(keep - all.size(), '0');
    }
    // intPart comes back empty for a value below 1 that did not round up to 1; formatNumber lets
    // the digit signs decide whether a 0 is shown.
    intPart = all.substr(0, std::size_t(point));
    fracPart = all.substr(std::size_t(point));
}

// Serial day numbers are added to these offsets to get days since 1970. In the 1900 system serial
// 45292 gives 19723, which is 2024-01-01; serials below 60 need the correction made in formatDate.
constexpr long long days1899_12_30 = -25569; // relative to 1970-01-01
constexpr long long days1904_01_01 = -24107;

} // namespace

// The view refers to storage owned by the C library, which a later setlocale or localeconv call
// may overwrite, so it should be used or copied before then. An empty separator falls back to ".".
std::string_view localeDecimalPoint() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && *lc->decimal_point ? std::string_view(lc->decimal_point) : std::string_view(".");
}

std::string generalNumber(double v, std::string_view decimalPoint) {
    if (!std::isfinite(v))
        return "#NUM!";
    // Also catches negative zero, which to_chars would write as "-0".
    if (v == 0)
        return "0";
    // Plain digits wherever they are not absurdly long; "1e+06" would be shorter but is not what a
    // page or issue number looks like.
    const double a = std::fabs(v);
    const auto form = a >= 1e-5 && a < 1e16 ? std::chars_format::fixed : std::chars_format::scientific;
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 stays "0.1". It writes '.' in every locale, and the caller's decimal point, which may
    // be several bytes long, is put in afterwards.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, form);
    std::string s(buf, res.ptr);
    if (const auto dot = s.find('.'); dot != std::string::npos)
        s.replace(dot, 1, decimalPoint);
    return s;
}

// An index not listed gives an empty code. A NumberFormat built from that has no sections and
// shows numbers in the general format.
std::string_view builtinFormatCode(unsigned index) {
    switch (index) {
    case 0:
        return "General";
    case 1:
        return "0";
    case 2:
        return "0.00";
    case 3:
        return "#,##0";
    case 4:
        return "#,##0.00";
    case 5:
        return "\"$\"#,##0_);(\"$\"#,##0)";
    case 6:
        return "\"$\"#,##0_);[Red](\"$\"#,##0)";
    case 7:
        return "\"$\"#,##0.00_);(\"$\"#,##0.00)";
    case 8:
        return "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)";
    case 9:
        return "0%";
    case 10:
        return "0.00%";
    case 11:
        return "0.00E+00";
    case 12:
        return "# ?/?";
    case 13:
        return "# ?\?/?\?";
    case 14:
        return "m/d/yyyy";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 22:
        return "m/d/yyyy h:mm";
    case 37:
        return "#,##0_);(#,##0)";
    case 38:
        return "#,##0_);[Red](#,##0)";
    case 39:
        return "#,##0.00_);(#,##0.00)";
    case 40:
        return "#,##0.00_);[Red](#,##0.00)";
    case 41:
        return "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)";
    case 42:
        return "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)";
    case 43:
        return "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
    case 44:
        return "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mm:ss.0";
    case 48:
        return "##0.0E+0";
    case 49:
        return "@";
    default:
        return "";
    }
}

NumberFormat::NumberFormat(std::string_view code) {
    // The spreadsheet allows 255 characters in a format code; a longer one is not its own.
    code = code.substr(0, 255);
    // Leaves sections_ empty, which format takes as the general format.
    if (code.empty())
        return;
    std::size_t i = 0;
    for (;;) {
        // parseSection moves i on to the ';' or to the end of the code. A trailing ';' therefore
        // still yields a last, empty section: "0;" has two, and the empty second one hides
        // negative numbers. Anything after a fourth section is ignored.
        sections_.push_back(parseSection(code, i));
        if (i < code.size() && code[i] == ';' && sections_.size() < 4) {
            ++i;
            continue;
        }
        break;
    }
    // A code that is only "General" needs none of the machinery.
    if (sections_.size() == 1 && sections_[0].tokens.size() == 1 && sections_[0].tokens[0].kind == Kind::General)
        sections_.clear();
}

// Works in three steps: it splits the code into tokens, decides which "m" means minutes, and, in a
// date, turns number signs into plain text. The last two need the whole section, because the
// meaning of a token depends on its neighbours. i is left on the closing ';' or at the end of the
// code.
NumberFormat::Section NumberFormat::parseSection(std::string_view code, std::size_t& i) {
    Section s;
    auto literal = [&](std::string_view text) {
        if (!s.tokens.empty() && s.tokens.back().kind == Kind::Literal)
            s.tokens.back().text += text;
        else
            s.tokens.push_back({Kind::Literal, 1, std::string(text)});
    };
    // Steps over the whole run of one letter in either case, but caps the returned count at 64,
    // which bounds the padding that elapsed times make from it.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i < code.size() && lower(code[i]) == c)
            ++i, ++n;
        return int(std::min<std::size_t>(n, 64));
    };
    while (i < code.size() && code[i] != ';') {
        const char c = code[i];
        const char lc = lower(c);
        if (c == '"') {
            // A quoted text is taken in one step, so a ';' inside it does not end the section.
            // Without a closing quotation mark the text goes on to the end of the code.
            const std::size_t end = code.find('"', i + 1);
            literal(code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1));
            i = end == std::string_view::npos ? code.size() : end + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            // All three signs use up the character after them. A backslash shows that character,
            // '_' stands for a blank of its width and becomes one space, and '*' repeats it to
            // fill the cell and is dropped. So "_)" gives a single space.
            if (c == '\\' && i + 1 < code.size())
                literal(code.substr(i + 1, 1));
            else if (c == '_')
                literal(" ");
            i += 2;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i);
            if (end == std::string_view::npos) {
                literal(code.substr(i));
                i = code.size();
                break;
            }
            const std::string_view inner = code.substr(i + 1, end - i - 1);
            i = end + 1;
            if (!inner.empty() && inner[0] == '$') {
                // A currency bracket shows what stands between '$' and the first '-'; the rest
                // names a locale. "[$USD-409]" gives "USD" and "[$-409]" gives nothing.
                literal(inner.substr(1, inner.find('-') == std::string_view::npos ? inner.npos : inner.find('-') - 1));
            } else if (!inner.empty() &&
                       std::all_of(inner.begin(), inner.end(), [&](char x) { return lower(x) == lower(inner[0]); })) {
                // Only a bracket that repeats a single letter gets here, so "[hh]" is elapsed
                // hours with a count of 2, while "[Red]" is dropped.
                const char k = lower(inner[0]);
                const int n = int(std::min<std::size_t>(inner.size(), 64));
                if (k == 'h')
                    s.tokens.push_back({Kind::ElapsedHours, n, {}});
                else if (k == 'm')
                    s.tokens.push_back({Kind::ElapsedMinutes, n, {}});
                else if (k == 's')
                    s.tokens.push_back({Kind::ElapsedSeconds, n, {}});
            }
            // Colours and conditions change nothing in the text.
        } else if (c == '0' || c == '#' || c == '?') {
            s.tokens.push_back({c == '0' ? Kind::Digit0 : c == '#' ? Kind::DigitHash : Kind::DigitSpace, 1, {}});
            ++i;
        } else if (c == '.') {
            s.tokens.push_back({Kind::Point, 1, {}});
            ++i;
        } else if (c == ',') {
            s.tokens.push_back({Kind::Comma, 1, {}});
            ++i;
        } else if (c == '%') {
            s.tokens.push_back({Kind::Percent, 1, {}});
            ++i;
        } else if (c == '/') {
            s.tokens.push_back({Kind::Slash, 1, {}});
            ++i;
        } else if (c == '@') {
            s.tokens.push_back({Kind::Text, 1, {}});
            ++i;
        } else if (lc == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            s.tokens.push_back({code[i + 1] == '+' ? Kind::ExpPlus : Kind::ExpMinus, 1, {}});
            i += 2;
        } else if (startsWithNoCase(code, i, "general")) {
            s.tokens.push_back({Kind::General, 1, {}});
            i += 7;
        } else if (startsWithNoCase(code, i, "am/pm")) {
            // The text keeps the upper or lower case of the code, and the count tells formatDate
            // whether to cut two letters or one from it.
            s.tokens.push_back({Kind::AmPm, 2, std::string(code.substr(i, 5))});
            i += 5;
        } else if (startsWithNoCase(code, i, "a/p")) {
            s.tokens.push_back({Kind::AmPm, 1, std::string(code.substr(i, 3))});
            i += 3;
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
            const Kind k = lc == 'y'   ? Kind::Year
                           : lc == 'm' ? Kind::Month
                           : lc == 'd' ? Kind::Day
                           : lc == 'h' ? Kind::Hour
                                       : Kind::Second;
            s.tokens.push_back({k, run(lc), {}});
        } else {
            literal(code.substr(i, 1));
            ++i;
        }
    }
    // A '\\', '_' or '*' as the last character steps one past the end. Without this, the substr in
    // the next use of i could throw.
    if (i > code.size())
        i = code.size();

    auto isDatePart = [](Kind k) {
        return k == Kind::Year || k == Kind::Month || k == Kind::Day || k == Kind::Hour || k == Kind::Minute ||
               k == Kind::Second || k == Kind::AmPm || k == Kind::ElapsedHours || k == Kind::ElapsedMinutes ||
               k == Kind::ElapsedSeconds;
    };
    s.date = std::any_of(s.tokens.begin(), s.tokens.end(), [&](const Token& t) { return isDatePart(t.kind); });
    if (!s.date)
        return s;

    // "m" is minutes right after hours or right before seconds, a month otherwise.
    for (std::size_t k = 0; k < s.tokens.size(); ++k) {
        // Runs of three or more are month names and cannot be minutes.
        if (s.tokens[k].kind != Kind::Month || s.tokens[k].count > 2)
            continue;
        bool minute = false;
        // Literals are passed over, and only the nearest date part on each side counts. In
        // "m/d/yyyy h:mm" the first m has no date part before it and a day after it, so it stays a
        // month; the second finds the hour before it and becomes minutes.
        for (std::size_t b = k; b-- > 0;)
            if (isDatePart(s.tokens[b].kind)) {
                minute = s.tokens[b].kind == Kind::Hour || s.tokens[b].kind == Kind::ElapsedHours;
                break;
            }
        for (std::size_t f = k + 1; !minute && f < s.tokens.size(); ++f)
            if (isDatePart(s.tokens[f].kind)) {
                minute = s.tokens[f].kind == Kind::Second || s.tokens[f].kind == Kind::ElapsedSeconds;
                break;
            }
        if (minute)
            s.tokens[k].kind = Kind::Minute;
    }
    // In a date, ".00" is a fraction of a second and other number signs are plain characters.
    std::vector<Token> out;
    for (std::size_t k = 0; k < s.tokens.size(); ++k) {
        Token t = s.tokens[k];
        // Uses up the whole run of zeros but keeps at most three digits, as formatDate works to
        // the millisecond at the finest.
        if (t.kind == Kind::Point && k + 1 < s.tokens.size() && s.tokens[k + 1].kind == Kind::Digit0) {
            int n = 0;
            while (k + 1 < s.tokens.size() && s.tokens[k + 1].kind == Kind::Digit0)
                ++k, ++n;
            out.push_back({Kind::Fraction, std::min(n, 3), {}});
            continue;
        }
        static const char signs[] = "0#?.,%/";
        // Must stay in the same order as signs above, since the two are matched by index.
        // formatDate writes nothing for these kinds, so without the change the slashes of
        // "m/d/yyyy" would vanish.
        const Kind numberKinds[] = {Kind::Digit0, Kind::DigitHash, Kind::DigitSpace, Kind::Point,
                                    Kind::Comma,  Kind::Percent,   Kind::Slash};
        for (int n = 0; n < 7; ++n)
            if (t.kind == numberKinds[n])
                t = {Kind::Literal, 1, std::string(1, signs[n])};
        if (t.kind == Kind::ExpPlus || t.kind == Kind::ExpMinus)
            t = {Kind::Literal, 1, t.kind == Kind::ExpPlus ? "E+" : "E-"};
        if (t.kind == Kind::Literal && !out.empty() && out.back().kind == Kind::Literal)
            out.back().text += t.text;
        else
            out.push_back(std::move(t));
    }
    s.tokens = std::move(out);
    return s;
}

std::string NumberFormat::format(double v, bool date1904, std::string_view decimalPoint) const {
    if (!std::isfinite(v))
        return "#NUM!";
    if (sections_.empty())
        return generalNumber(v, decimalPoint);
    const Section* s = &sections_[0];
    bool ownSign = false; // the negative section shows the sign itself, if at all
    // The second section gets the number without its sign, so -5 in "#,##0_);(#,##0)" shows as
    // "(5)". With only one section, formatNumber puts a minus in front instead.
    if (v < 0 && sections_.size() >= 2 && !sections_[1].date) {
        s = &sections_[1];
        ownSign = true;
    } else if (v == 0 && sections_.size() >= 3) {
        s = &sections_[2];
    }
    // An empty section hides the value: "0;;" shows only positive numbers.
    if (s->tokens.empty())
        return {};
    if (s->date)
        return formatDate(*s, v, date1904, decimalPoint);
    return formatNumber(*s, ownSign ? -v : v, v < 0 && !ownSign, decimalPoint);
}

// Fills one piece of text for each digit sign first and then walks the tokens in order, so
// literals standing between digits keep their place: 5551234 in "000-0000" gives "555-1234".
std::string NumberFormat::formatNumber(const Section& s, double v, bool negative, std::string_view point) const {
    const std::vector<Token>& t = s.tokens;
    const double x = std::fabs(v);
    auto isDigit = [](Kind k) { return k == Kind::Digit0 || k == Kind::DigitHash || k == Kind::DigitSpace; };

    // The index t.size() means that the section has no such token, which lets the comparisons
    // below work without special cases.
    std::size_t pointAt = t.size(), expAt = t.size();
    for (std::size_t k = 0; k < t.size(); ++k) {
        // Fraction formats are not laid out; 0.5 in "# ?/?" shows as "0.5".
        if (t[k].kind == Kind::Slash)
            return generalNumber(v, point);
        if (t[k].kind == Kind::Point && pointAt == t.size() && expAt == t.size())
            pointAt = k;
        if ((t[k].kind == Kind::ExpPlus || t[k].kind == Kind::ExpMinus) && expAt == t.size())
            expAt = k;
    }
    const std::size_t intEnd = std::min(pointAt, expAt);
    std::vector<std::size_t> intDigits, fracDigits, expDigits;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (!isDigit(t[k].kind))
            continue;
        (k < intEnd ? intDigits : k < expAt ? fracDigits : expDigits).push_back(k);
    }

    // A comma between integer digits groups thousands; one after the last digit of all scales by a thousand.
    bool grouping = false;
    int scaleCommas = 0;
    // Marks tokens whose effect is already in the digits and which must not be printed themselves.
    std::vector<bool> silent(t.size());
    for (std::size_t k = 0; k < expAt; ++k) {
        if (t[k].kind != Kind::Comma)
            continue;
        const bool digitBefore =
            std::any_of(t.begin(), t.begin() + std::ptrdiff_t(k), [&](const Token& tok) { return isDigit(tok.kind); });
        const bool digitAfter = std::any_of(t.begin() + std::ptrdiff_t(k) + 1, t.begin() + std::ptrdiff_t(expAt),
                                            [&](const Token& tok) { return isDigit(tok.kind); });
        // In "#,##0," the first comma groups and the last one scales, so 12345 becomes 12.345 and
        // shows as "12".
        if (digitBefore && k < intEnd && !intDigits.empty() && intDigits.back() > k) {
            grouping = true;
            silent[k] = true;
        } else if (digitBefore && !digitAfter) {
            ++scaleCommas;
            silent[k] = true;
        }
    }
    const int percents =
        int(std::count_if(t.begin(), t.end(), [](const Token& tok) { return tok.kind == Kind::Percent; }));

    // Each percent sign multiplies by a hundred, wherever it stands: 0.25 in "0%" shows as "25%".
    double value = x * std::pow(100.0, percents) / std::pow(1000.0, scaleCommas);
    const int fracCount = int(std::min<std::size_t>(fracDigits.size(), 30));
    int exponent = 0;
    const bool scientific = expAt < t.size();
    if (scientific && value != 0 && std::isfinite(value)) {
        const int k = std::max<int>(1, int(intDigits.size()));
        int e0 = int(std::floor(std::log10(value)));
        // With several integer digits the exponent is rounded down to a multiple of their number,
        // also when it is negative. In "##0.0E+0" k is 3, so 12345 has e0 4 and exponent 3, and
        // shows as "12.3E+3".
        exponent = k > 1 ? e0 - ((e0 % k) + k) % k : e0;
        value /= std::pow(10.0, exponent);
        // Rounding may carry the mantissa over its width (9.999 -> 10.00).
        if (std::round(value * std::pow(10.0, fracCount)) >= std::pow(10.0, k + fracCount)) {
            exponent += k;
            value /= std::pow(10.0, k);
        }
    }
    if (!std::isfinite(value) || value >= 1e300)
        return generalNumber(v, point);

    std::string intStr, fracStr;
    roundedDigits(value, fracCount, intStr, fracStr);
    // Leading zeros go, so that the signs in the format decide about them: 0.5 is "0.50" in "0.00"
    // but ".50" in "#.00".
    intStr.erase(0, std::min(intStr.find_first_not_of('0'), intStr.size()));
    // A value that rounds to nothing gets no minus sign: -0.001 in "0.00" shows as "0.00".
    const bool zero = intStr.empty() && fracStr.find_first_not_of('0') == std::string::npos;

    std::vector<std::string> piece(t.size());
    if (!intDigits.empty()) {
        std::size_t left = intStr.size();
        // Goes from the last digit sign to the first, one digit each; the first sign takes all
        // digits left over, so 1234 in "0" is not cut. Signs without a digit show 0, a blank or
        // nothing.
        for (std::size_t n = intDigits.size(); n-- > 0;) {
            const std::size_t k = intDigits[n];
            if (n == 0 && left > 0) {
                piece[k] = intStr.substr(0, left);
                left = 0;
            } else if (left > 0) {
                piece[k] = intStr.substr(--left, 1);
            } else {
                piece[k] = t[k].kind == Kind::Digit0 ? "0" : t[k].kind == Kind::DigitSpace ? " " : "";
            }
        }
        // The separators depend on the complete number, so the pieces are joined, grouped from the
        // right and put back at the first digit sign. Blanks from '?' stay in front, ungrouped.
        // 1234567 gets a separator where 6 and 3 digits remain: "1,234,567".
        if (grouping) {
            std::string whole;
            for (std::size_t k : intDigits) {
                whole += piece[k];
                piece[k].clear();
            }
            const std::size_t lead = std::min(whole.find_first_not_of(' '), whole.size());
            // Keeps the thousands separator different from a decimal comma.
            const std::string sep = point == "," ? "." : ",";
            std::string grouped;
            const std::string body = whole.substr(lead);
            for (std::size_t n = 0; n < body.size(); ++n) {
                if (n > 0 && (body.size() - n) % 3 == 0)
                    grouped += sep;
                grouped += body[n];
            }
            piece[intDigits.front()] = whole.substr(0, lead) + grouped;
        }
    }
    bool trimming = true;
    for (std::size_t n = fracDigits.size(); n-- > 0;) {
        const std::size_t k = fracDigits[n];
        const char d = n < fracStr.size() ? fracStr[n] : '0';
        if (trimming && d == '0' && t[k].kind != Kind::Digit0) {
            piece[k] = t[k].kind == Kind::DigitSpace ? " " : "";
            continue;
        }
        trimming = false;
        piece[k] = std::string(1, d);
    }
    // The whole exponent goes into the piece of the E token and the digit signs after it are
    // silenced; only their zeros count, as the minimum width. 12345 in "0.00E+00" shows as
    // "1.23E+04".
    if (scientific) {
        std::string e = std::to_string(std::abs(exponent));
        const std::size_t width =
            std::count_if(expDigits.begin(), expDigits.end(), [&](std::size_t k) { return t[k].kind == Kind::Digit0; });
        if (e.size() < width)
            e.insert(0, width - e.size(), '0');
        for (std::size_t k : expDigits)
            silent[k] = true;
        piece[expAt] = std::string("E") + (exponent < 0 ? "-" : t[expAt].kind == Kind::ExpPlus ? "+" : "") + e;
    }

    std::string out;
    // The minus goes before any literal, so -5 in "\"$\"0" shows as "-$5".
    if (negative && !zero)
        out = "-";
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (silent[k])
            continue;
        switch (t[k].kind) {
        case Kind::Literal:
            out += t[k].text;
            break;
        case Kind::Point:
            out += k == pointAt ? std::string(point) : ".";
            break;
        case Kind::Percent:
            out += '%';
            break;
        case Kind::Comma:
            out += ',';
            break;
        case Kind::General:
        case Kind::Text:
            out += generalNumber(x, point);
            break;
        case Kind::ExpPlus:
        case Kind::ExpMinus:
            out += k == expAt ? piece[k] : std::string(t[k].kind == Kind::ExpPlus ? "E+" : "E-");
            break;
        default:
            out += piece[k];
            break;
        }
    }
    return out;
}

std::string NumberFormat::formatDate(const Section& s, double v, bool date1904, std::string_view point) const {
    // Beyond 9999-12-31, or before the start of the date system, the spreadsheet shows no date.
    if (v < 0 || v >= 2958466.0)
        return generalNumber(v, point);
    // The finest fraction in the section sets the unit to which the time is rounded.
    int fracDigits = 0;
    bool twelveHour = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Kind::Fraction)
            fracDigits = std::max(fracDigits, t.count);
        if (t.kind == Kind::AmPm)
            twelveHour = true;
    }
    long long scale = 1;
    for (int n = 0; n < fracDigits; ++n)
        scale *= 10;
    const long long perDay = 86400LL * scale;
    // Rounds once, before splitting, so that a carry reaches minutes, hours and the day alike.
    // 0.999999 in "h:mm:ss" is 86399.9 seconds, becomes 86400 and shows as "0:00:00", never with
    // 60 seconds.
    const long long total = std::llround(v * double(perDay));
    const long long days = total / perDay;
    const long long rem = total % perDay;
    const long long seconds = rem / scale;
    const long long fraction = rem % scale;
    const long long hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
    // Counts across days, unlike hour, which starts again at midnight: 1.5 in "[h]:mm" shows as
    // "36:00".
    const long long totalSeconds = total / scale;

    int y = 0, m = 0, d = 0, weekday = 0;
    if (date1904) {
        civilFromDays(days1904_01_01 + days, y, m, d);
        // 1970-01-01 was a Thursday, hence the 4. The second remainder brings the negative results
        // for days before 1970 into 0 to 6.
        weekday = int(((days1904_01_01 + days + 4) % 7 + 7) % 7);
    } else if (days == 0) {
        y = 1900, m = 1, d = 0; // the spreadsheet's day zero
        weekday = 6;
    } else if (days == 60) {
        y = 1900, m = 2, d = 29; // the leap day 1900 never had, kept for compatibility with old files
        weekday = 3;
    } else {
        // Serials below 60 come before the extra leap day and lie one day off the offset: serial 1
        // gives -25567, which is 1900-01-01, and serial 61 gives 1900-03-01.
        const long long z = days1899_12_30 + days + (days < 60 ? 1 : 0);
        civilFromDays(z, y, m, d);
        // Below 60 the weekday follows the serial number, not the real calendar, so that the days
        // run on without a jump: 59 is a Tuesday, 60 a Wednesday and 61 a Thursday.
        weekday = days < 60 ? int((days + 6) % 7) : int(((z + 4) % 7 + 7) % 7);
    }

    std::string out;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Kind::Literal:
            out += t.text;
            break;
        case Kind::Year:
            out += t.count <= 2 ? padded(y % 100, 2) : padded(y, 4);
            break;
        case Kind::Month:
            if (t.count <= 2)
                out += padded(m, t.count);
            else if (t.count == 3)
                out += std::string(monthNames[m - 1], 3);
            else if (t.count == 5)
                out += monthNames[m - 1][0];
            else
                out += monthNames[m - 1];
            break;
        case Kind::Day:
            if (t.count <= 2)
                out += padded(d, t.count);
            else
                out += t.count == 3 ? std::string(dayNames[weekday], 3) : std::string(dayNames[weekday]);
            break;
        case Kind::Hour: {
            long long h = hour;
            // Midnight and noon are both 12, so half past midnight shows as 12:30.
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            out += padded(h, std::min(t.count, 2));
            break;
        }
        case Kind::Minute:
            out += padded(minute, std::min(t.count, 2));
            break;
        case Kind::Second:
            out += padded(second, std::min(t.count, 2));
            break;
        case Kind::Fraction: {
            // Padding restores leading zeros before the cut: with two digits, 5 hundredths of a
            // second are "05" and not "5".
            std::string f = padded(fraction, fracDigits);
            out += point;
            out += f.substr(0, std::size_t(t.count));
            break;
        }
        case Kind::AmPm: {
            // Uses the 24-hour value, because the hour shown no longer tells morning from
            // afternoon.
            const bool pm = hour >= 12;
            const std::string& w = t.text; // "AM/PM" or "A/P" in the case the code uses
            out += t.count == 2 ? (pm ? w.substr(3, 2) : w.substr(0, 2)) : (pm ? w.substr(2, 1) : w.substr(0, 1));
            break;
        }
        case Kind::ElapsedHours:
            out += padded(totalSeconds / 3600, t.count);
            break;
        case Kind::ElapsedMinutes:
            out += padded(totalSeconds / 60, t.count);
            break;
        case Kind::ElapsedSeconds:
            out += padded(totalSeconds, t.count);
            break;
        case Kind::General:
        case Kind::Text:
            out += generalNumber(v, point);
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace jov::xls
