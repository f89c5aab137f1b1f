/*
 * Turns the text that spreadsheet XML holds for numbers, dates, durations and escaped characters
 * into doubles, serial days and UTF-8. The parsers share no state and depend on no locale, and
 * each gives nullopt for a malformed value, so a caller can tell that from a real zero. Dates go
 * through a day count from 1970 that is then shifted to the epoch of the workbook's date system,
 * and duration parts go through the plain number parser. Escapes are decoded in one pass whose
 * results are not scanned again.
 */
#include "import/xls/cell_values.h"

#include <charconv>
#include <cmath>

namespace jov {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the year before, so that a leap day falls at the end
    // of the shifted year and needs no case of its own.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since the 1st of March: the 1st of January has shifted month 10 and gives (153 * 10 +
    // 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + (long long)doe - 719468;
}

// Reads exactly n digits at a fixed place. On failure value may hold a partial number, so callers
// use it only after true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
    if (at + n > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of an "_xHHHH_" at i, or -1.
int escapeAt(const std::string& s, std::size_t i) {
    // The length test comes first, so an index at or past the end gives -1 before a character is
    // read; decodeXmlEscapes relies on this when it looks for a second half.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return -1;
    int v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexDigit(s[k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

} // namespace

void appendCodePoint(std::string& out, char32_t c) {
    // Surrogate halves have no UTF-8 form, so they are replaced before the length of the sequence
    // is chosen.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::optional<double> xmlNumber(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number has to use up the whole text: "12abc" stops early and gives nullopt, as does a
    // value out of a double's range.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

std::optional<double> isoDateSerial(std::string_view s, bool date1904) {
    int y = 0, m = 0, d = 0;
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, m) || s[7] != '-' ||
        !digits(s, 8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31 || negative)
        return std::nullopt;
    double fraction = 0;
    if (s.size() > 10 && s[10] == 'T') {
        int h = 0, mi = 0, sec = 0;
        // Hour 24 and second 60 are let through, for midnight at the day's end and for a leap
        // second.
        if (!digits(s, 11, 2, h) || s.size() < 19 || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
            !digits(s, 17, 2, sec) || h > 24 || mi > 59 || sec > 60)
            return std::nullopt;
        double frac = 0;
        std::size_t i = 19;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            double scale = 0.1;
            for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
                frac += (s[i] - '0') * scale;
        }
        // 10:30:00 is 37800 seconds, and 37800 / 86400 = 0.4375 of a day.
        fraction = (h * 3600.0 + mi * 60.0 + sec + frac) / 86400.0;
    }
    const long long days = daysFromCivil(y, unsigned(m), unsigned(d));
    if (date1904)
        return double(days - daysFromCivil(1904, 1, 1)) + fraction;
    // 1900-03-01 gives 61 and stays so, 1900-02-28 gives 60 and becomes 59, and 1900-01-01 gives 2
    // and becomes 1.
    long long serial = days - daysFromCivil(1899, 12, 30);
    // Before the 1st of March 1900 the 1900 system counts one day less, having counted a 29th of February.
    if (serial < 61)
        --serial;
    return double(serial) + fraction;
}

std::optional<double> isoDurationDays(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.size() < 2 || s[0] != 'P')
        return std::nullopt;
    std::size_t i = 1;
    double days = 0;
    bool inTime = false, any = false;
    while (i < s.size()) {
        // The T changes what M means: months before it, which are refused, and minutes after it.
        if (s[i] == 'T') {
            inTime = true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == ','))
            ++i;
        // A unit without a number and a number without a unit are both refused.
        if (i == start || i == s.size())
            return std::nullopt;
        std::string number(s.substr(start, i - start));
        for (char& c : number)
            if (c == ',')
                c = '.';
        const auto v = xmlNumber(number);
        if (!v)
            return std::nullopt;
        const char unit = s[i++];
        any = true;
        if (!inTime && unit == 'D')
            days += *v;
        else if (!inTime && unit == 'W')
            days += *v * 7;
        else if (inTime && unit == 'H')
            days += *v / 24;
        else if (inTime && unit == 'M')
            days += *v / 1440;
        else if (inTime && unit == 'S')
            days += *v / 86400;
        else
            return std::nullopt; // years and months have no fixed length
    }
    // "P" followed by no amount, as in "PT", is no duration, and very large amounts may add up to
    // infinity.
    if (!any || !std::isfinite(days))
        return std::nullopt;
    return negative ? -days : days;
}

void decodeXmlEscapes(std::string& text) {
    if (text.find("_x") == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // "_x005F_x000D_" becomes the literal text "_x000D_": the first escape gives the
        // underscore, and the scan goes on behind it at the "x".
        const int unit = escapeAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        i += 7;
        char32_t c = char32_t(unit);
        // Two escapes may hold one character: D83D and DE00 join to U+1F600. A half without its
        // partner reaches appendCodePoint alone and becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                i += 7;
            }
        }
        appendCodePoint(out, c);
    }
    text = std::move(out);
}

} // namespace jov
