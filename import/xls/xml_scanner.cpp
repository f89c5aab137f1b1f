#include "import/xls/xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

void appendUtf8(std::string& out, std::uint32_t c) {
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

class Scanner {
public:
    Scanner(XmlHandler& h, std::string_view piece) : h_(h), p_(piece.data()), end_(piece.data() + piece.size()) {}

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
                scratch_.clear();
                if (!reference(scratch_))
                    return false;
                h_.text(scratch_.data(), int(scratch_.size()));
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

    // The end of the bytes from p on that stand for themselves.
    const char* plainRun(const char* p) const {
        const char* const end = end_;
        while (p < end && classes[byte(p)] == Plain)
            ++p;
        return p;
    }

    void flush(const char* run) {
        if (p_ > run)
            h_.text(run, int(p_ - run));
    }

    // An entity or character reference at p_ ('&'), appended to out.
    bool reference(std::string& out) {
        // The longest that the scanner reads: "&#x10FFFF;".
        const std::size_t most = std::size_t(std::min<std::ptrdiff_t>(end_ - p_, 12));
        const char* semi = static_cast<const char*>(std::memchr(p_, ';', most));
        if (!semi)
            return false;
        const std::string_view name(p_ + 1, std::size_t(semi - p_ - 1));
        p_ = semi + 1;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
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
            appendUtf8(out, v);
        } else {
            return false;
        }
        return true;
    }

    // A name at p_, which it passes.
    bool name(std::string_view& out) {
        const char* start = p_;
        if (p_ == end_ || !nameStarts[byte(p_)])
            return false;
        // Locals, which the compiler keeps in registers: a char may be any object, even this one.
        const char* p = p_ + 1;
        const char* const end = end_;
        while (p < end && nameChars[byte(p)])
            ++p;
        p_ = p;
        // A name that goes on beyond ASCII, or stops at the end of the piece, is expat's.
        if (p_ == end_ || byte(p_) >= 0x80)
            return false;
        out = std::string_view(start, std::size_t(p_ - start));
        return true;
    }

    void skipSpace() {
        const char* p = p_;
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
        std::string_view n;
        if (!name(n))
            return false;
        skipSpace();
        if (p_ == end_ || *p_ != '>' || open_.empty())
            return false;
        ++p_;
        const std::size_t at = open_.back();
        if (std::string_view(names_).substr(at, names_.size() - at - 1) != n)
            return false;
        h_.end(names_.data() + at);
        open_.pop_back();
        names_.resize(at);
        return true;
    }

    bool startTag() {
        std::string_view n;
        if (!name(n))
            return false; // also "<!" and "<?"
        tag_.assign(n);
        tag_ += '\0';
        offsets_.clear();
        for (;;) {
            const char* before = p_;
            skipSpace();
            if (p_ == end_)
                return false;
            if (*p_ == '>' || *p_ == '/')
                break;
            if (p_ == before)
                return false; // attributes are set apart by blanks
            std::string_view attName;
            if (!name(attName))
                return false;
            skipSpace();
            if (p_ == end_ || *p_ != '=')
                return false;
            ++p_;
            skipSpace();
            if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
                return false;
            for (std::size_t i = 0; i < offsets_.size(); i += 2)
                if (std::string_view(tag_.data() + offsets_[i]) == attName)
                    return false; // given twice
            offsets_.push_back(tag_.size());
            tag_.append(attName);
            tag_ += '\0';
            offsets_.push_back(tag_.size());
            if (!value(*p_++))
                return false;
            tag_ += '\0';
        }
        const bool empty = *p_ == '/';
        if (empty && (end_ - p_ < 2 || p_[1] != '>'))
            return false;
        p_ += empty ? 2 : 1;
        atts_.clear();
        for (const std::size_t o : offsets_)
            atts_.push_back(tag_.data() + o);
        atts_.push_back(nullptr);
        if (empty) {
            h_.start(tag_.data(), atts_.data());
            h_.end(tag_.data());
            return true;
        }
        open_.push_back(names_.size());
        names_.append(n);
        names_ += '\0';
        h_.start(tag_.data(), atts_.data());
        return true;
    }

    // An attribute's value up to the closing quote, appended to tag_ as XML normalises it.
    bool value(char quote) {
        for (;;) {
            const char* run = p_;
            p_ = plainRun(p_);
            tag_.append(run, std::size_t(p_ - run));
            if (p_ == end_)
                return false;
            switch (classes[byte(p_)]) {
            case Quote:
                if (*p_ == quote) {
                    ++p_;
                    return true;
                }
                tag_ += *p_++;
                continue;
            case Bracket:
                tag_ += *p_++;
                continue;
            case Blank:
                tag_ += ' ';
                ++p_;
                continue;
            case Cr:
                tag_ += ' ';
                ++p_;
                if (p_ < end_ && *p_ == '\n')
                    ++p_;
                continue;
            case High: {
                const int len = utf8Length(p_, end_);
                if (len == 0)
                    return false;
                tag_.append(p_, std::size_t(len));
                p_ += len;
                continue;
            }
            case Amp:
                if (!reference(tag_))
                    return false;
                continue;
            default: // '<' and the forbidden characters
                return false;
            }
        }
    }

    XmlHandler& h_;
    const char* p_;
    const char* end_;
    std::string names_;             // the open elements' names, each ended by a null
    std::vector<std::size_t> open_; // where each begins in names_
    std::string tag_;               // the start tag being read: its name and attributes, each ended by a null
    std::vector<std::size_t> offsets_;
    std::vector<const char*> atts_;
    std::string scratch_;
};

} // namespace

bool scanXmlPiece(XmlHandler& handler, std::string_view piece) {
    return Scanner(handler, piece).run();
}

} // namespace jov
