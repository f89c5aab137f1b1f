#include "import/xls/xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jov {

namespace {

// What a byte is to the scanner.
enum Class : std::uint8_t {
    Plain,     // stands for itself in text and attribute values
    Lt,        // '<'
    Amp,       // '&'
    Cr,        // '\r': a line end that XML normalises
    Blank,     // '\t' and '\n': themselves in text, a blank in an attribute value
    Bracket,   // ']': itself, unless it begins "]]>"
    Quote,     // '"' and '\'': themselves, unless they close the attribute value
    High,      // 0x80 and up: a UTF-8 sequence to check
    Forbidden, // the control characters XML does not allow
};

constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = c >= 0x80 ? High : c < 0x20 ? Forbidden : Plain;
    t['<'] = Lt;
    t['&'] = Amp;
    t['\r'] = Cr;
    t['\t'] = Blank;
    t['\n'] = Blank;
    t[']'] = Bracket;
    t['"'] = Quote;
    t['\''] = Quote;
    return t;
}();

constexpr std::array<bool, 256> nameStarts = [] {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[std::size_t(c)] = t[std::size_t(c + 32)] = true;
    t['_'] = t[':'] = true;
    return t;
}();

constexpr std::array<bool, 256> nameChars = [] {
    std::array<bool, 256> t = nameStarts;
    for (int c = '0'; c <= '9'; ++c)
        t[std::size_t(c)] = true;
    t['-'] = t['.'] = true;
    return t;
}();

constexpr std::size_t maxAttributes = 32;

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::uint8_t byte(const char* p) {
    return static_cast<std::uint8_t>(*p);
}

// The length of the well-formed UTF-8 sequence of an XML character at p, or 0: no overlong form, surrogate,
// code past U+10FFFF, nor U+FFFE and U+FFFF, which expat refuses too.
int utf8Length(const char* p, const char* end) {
    const std::uint8_t c = byte(p);
    auto trail = [&](int i, std::uint8_t lo, std::uint8_t hi) {
        return p + i < end && byte(p + i) >= lo && byte(p + i) <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return trail(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const std::uint8_t lo = c == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t hi = c == 0xED ? 0x9F : 0xBF;
        if (!trail(1, lo, hi) || !trail(2, 0x80, 0xBF))
            return 0;
        return c == 0xEF && byte(p + 1) == 0xBF && byte(p + 2) >= 0xBE ? 0 : 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const std::uint8_t lo = c == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t hi = c == 0xF4 ? 0x8F : 0xBF;
        return trail(1, lo, hi) && trail(2, 0x80, 0xBF) && trail(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Writes the character c in UTF-8 at w; returns the place after it.
char* putUtf8(char* w, std::uint32_t c) {
    if (c < 0x80) {
        *w++ = char(c);
    } else if (c < 0x800) {
        *w++ = char(0xC0 | (c >> 6));
        *w++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = char(0xE0 | (c >> 12));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    } else {
        *w++ = char(0xF0 | (c >> 18));
        *w++ = char(0x80 | ((c >> 12) & 0x3F));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    }
    return w;
}

// Reads the piece in place: names and attribute values are ended by a null written over the byte after them,
// and values are decoded where they lie (a reference or a line end is never shorter decoded than written).
class Scanner {
public:
    Scanner(XmlHandler& h, char* piece, std::size_t size) : h_(h), p_(piece), end_(piece + size) {}

    bool run() {
        while (p_ < end_) {
            if (*p_ == '<') {
                if (!markup())
                    return false;
            } else if (!text()) {
                return false;
            }
        }
        return open_.empty();
    }

private:
    // Text up to the next '<'.
    bool text() {
        const char* run = p_;
        for (;;) {
            p_ = plainRun(p_);
            if (p_ == end_)
                break;
            switch (classes[byte(p_)]) {
            case Lt:
                flush(run);
                return true;
            case Blank:
            case Quote:
                ++p_;
                continue;
            case Bracket:
                if (end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>')
                    return false;
                ++p_;
                continue;
            case High: {
                const int n = utf8Length(p_, end_);
                if (n == 0)
                    return false;
                p_ += n;
                continue;
            }
            case Cr:
                // "\r\n" and a lone "\r" are each one "\n".
                flush(run);
                h_.text("\n", 1);
                ++p_;
                if (p_ < end_ && *p_ == '\n')
                    ++p_;
                run = p_;
                continue;
            case Amp: {
                flush(run);
                char decoded[4];
                char* w = decoded;
                if (!reference(w))
                    return false;
                h_.text(decoded, int(w - decoded));
                run = p_;
                continue;
            }
            default:
                return false;
            }
        }
        flush(run);
        return true;
    }

    // The end of the bytes from p on that stand for themselves. The runs work on locals, which the compiler
    // keeps in registers: a char may be any object, even this one.
    char* plainRun(char* p) const {
        const char* const end = end_;
#if defined(__SSE2__)
        // 16 bytes at a time: a control character or a byte of 0x80 and up (below 0x20 as signed bytes), or one
        // of the five that the scanner looks at.
        const __m128i below = _mm_set1_epi8(0x20), lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'),
                      bracket = _mm_set1_epi8(']'), quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\'');
        while (end - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, below), _mm_cmpeq_epi8(x, lt)),
                                          _mm_or_si128(_mm_cmpeq_epi8(x, amp), _mm_cmpeq_epi8(x, bracket))),
                             _mm_or_si128(_mm_cmpeq_epi8(x, quot), _mm_cmpeq_epi8(x, apos)));
            if (const int mask = _mm_movemask_epi8(stop))
                return p + __builtin_ctz(unsigned(mask));
            p += 16;
        }
#endif
        while (p < end && classes[byte(p)] == Plain)
            ++p;
        return p;
    }

    // The end of the name characters from p on.
    static char* nameRun(char* p, const char* end) {
#if defined(__SSE2__)
        // 16 bytes at a time: letters (folded to small ones), digits and the four signs; a byte of 0x80 and up
        // is negative as a signed byte, and none of them.
        const __m128i fold = _mm_set1_epi8(0x20), a = _mm_set1_epi8('a' - 1), z = _mm_set1_epi8('z' + 1),
                      zero = _mm_set1_epi8('0' - 1), nine = _mm_set1_epi8('9' + 1), underscore = _mm_set1_epi8('_'),
                      colon = _mm_set1_epi8(':'), dash = _mm_set1_epi8('-'), dot = _mm_set1_epi8('.');
        while (end - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i small = _mm_or_si128(x, fold);
            const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(small, a), _mm_cmplt_epi8(small, z));
            const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, nine));
            const __m128i sign = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, underscore), _mm_cmpeq_epi8(x, colon)),
                                              _mm_or_si128(_mm_cmpeq_epi8(x, dash), _mm_cmpeq_epi8(x, dot)));
            const __m128i in = _mm_or_si128(_mm_or_si128(letter, digit), sign);
            if (const int mask = _mm_movemask_epi8(in) ^ 0xFFFF)
                return p + __builtin_ctz(unsigned(mask));
            p += 16;
        }
#endif
        while (p < end && nameChars[byte(p)])
            ++p;
        return p;
    }

    void flush(const char* run) {
        if (p_ > run)
            h_.text(run, int(p_ - run));
    }

    // An entity or character reference at p_ ('&'), which it passes; its character is written at w, which it
    // moves on.
    bool reference(char*& w) {
        // The longest that the scanner reads: "&#x10FFFF;".
        const std::size_t most = std::size_t(std::min<std::ptrdiff_t>(end_ - p_, 12));
        char* semi = static_cast<char*>(std::memchr(p_, ';', most));
        if (!semi)
            return false;
        const std::string_view name(p_ + 1, std::size_t(semi - p_ - 1));
        p_ = semi + 1;
        if (name == "amp")
            *w++ = '&';
        else if (name == "lt")
            *w++ = '<';
        else if (name == "gt")
            *w++ = '>';
        else if (name == "quot")
            *w++ = '"';
        else if (name == "apos")
            *w++ = '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            std::uint32_t v = 0;
            for (const char d : digits) {
                int k = -1;
                if (d >= '0' && d <= '9')
                    k = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    k = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    k = d - 'A' + 10;
                if (k < 0)
                    return false;
                v = v * (hex ? 16 : 10) + std::uint32_t(k);
                if (v > 0x10FFFF)
                    return false;
            }
            const bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                                 (v >= 0xE000 && v <= 0xFFFD) || v >= 0x10000;
            if (!allowed)
                return false;
            w = putUtf8(w, v);
        } else {
            return false;
        }
        return true;
    }

    // A name at p_, which it passes; p_ then points at the byte after it, which is within the piece.
    bool name() {
        if (p_ == end_ || !nameStarts[byte(p_)])
            return false;
        p_ = nameRun(p_ + 1, end_);
        // A name that goes on beyond ASCII, or stops at the end of the piece, is expat's.
        return p_ != end_ && byte(p_) < 0x80;
    }

    void skipSpace() {
        char* p = p_;
        const char* const end = end_;
        while (p < end && space(*p))
            ++p;
        p_ = p;
    }

    bool markup() {
        ++p_; // '<'
        if (p_ < end_ && *p_ == '/')
            return endTag();
        return startTag();
    }

    bool endTag() {
        ++p_;
        const char* n = p_;
        if (!name())
            return false;
        const std::size_t size = std::size_t(p_ - n);
        skipSpace();
        if (p_ == end_ || *p_ != '>' || open_.empty())
            return false;
        ++p_;
        const char* open = open_.back();
        std::size_t same = 0;
        while (same < size && open[same] == n[same])
            ++same;
        if (same < size || open[size] != '\0')
            return false;
        open_.pop_back();
        h_.end(open);
        return true;
    }

    bool startTag() {
        char* n = p_;
        if (!name())
            return false; // also "<!" and "<?"
        atts_.clear();
        // c is the byte after what was read, which p_ has passed: here the one after the name, which the null
        // takes.
        char c = *p_;
        *p_++ = '\0';
        for (;;) {
            bool apart = false;
            while (space(c)) {
                apart = true;
                if (p_ == end_)
                    return false;
                c = *p_++;
            }
            if (c == '>' || c == '/')
                break;
            if (!apart)
                return false; // attributes are set apart by blanks
            char* attName = --p_;
            if (!name())
                return false;
            c = *p_;
            *p_++ = '\0';
            while (space(c)) {
                if (p_ == end_)
                    return false;
                c = *p_++;
            }
            if (c != '=')
                return false;
            skipSpace();
            if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
                return false;
            // Each is compared with those before it: a tag of many attributes, which no row has, is expat's.
            if (atts_.size() >= 2 * maxAttributes)
                return false;
            for (std::size_t i = 0; i < atts_.size(); i += 2)
                if (std::strcmp(atts_[i], attName) == 0)
                    return false; // given twice
            const char quote = *p_++;
            char* v = p_;
            if (!value(quote) || p_ == end_)
                return false;
            atts_.push_back(attName);
            atts_.push_back(v);
            c = *p_++;
        }
        const bool empty = c == '/';
        if (empty) {
            if (p_ == end_ || *p_ != '>')
                return false;
            ++p_;
        }
        atts_.push_back(nullptr);
        h_.start(n, atts_.data());
        if (empty)
            h_.end(n);
        else
            open_.push_back(n);
        return true;
    }

    // An attribute's value up to the closing quote, decoded in place as XML normalises it and ended by a null.
    bool value(char quote) {
        char* w = p_;
        for (;;) {
            char* run = p_;
            p_ = plainRun(p_);
            if (w != run)
                std::memmove(w, run, std::size_t(p_ - run));
            w += p_ - run;
            if (p_ == end_)
                return false;
            switch (classes[byte(p_)]) {
            case Quote:
                if (*p_ == quote) {
                    *w = '\0';
                    ++p_;
                    return true;
                }
                *w++ = *p_++;
                continue;
            case Bracket:
                *w++ = *p_++;
                continue;
            case Blank:
                *w++ = ' ';
                ++p_;
                continue;
            case Cr:
                *w++ = ' ';
                ++p_;
                if (p_ < end_ && *p_ == '\n')
                    ++p_;
                continue;
            case High: {
                const int len = utf8Length(p_, end_);
                if (len == 0)
                    return false;
                std::memmove(w, p_, std::size_t(len));
                w += len;
                p_ += len;
                continue;
            }
            case Amp:
                if (!reference(w))
                    return false;
                continue;
            default: // '<' and the forbidden characters
                return false;
            }
        }
    }

    XmlHandler& h_;
    char* p_;
    char* end_;
    std::vector<const char*> open_; // the open elements' names, each ended by a null in the piece
    std::vector<const char*> atts_;
};

} // namespace

bool scanXmlPiece(XmlHandler& handler, char* piece, std::size_t size) {
    return Scanner(handler, piece, size).run();
}

} // namespace jov
