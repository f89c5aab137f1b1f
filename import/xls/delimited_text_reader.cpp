/*
 * Reads a delimited text file into a sheet. The bytes are first brought to UTF-8, then the
 * delimiter is guessed from the first lines, and a single pass cuts the text into fields. Cells
 * are handed to the builder as positions in the text, not as copies, so the text buffer must keep
 * its length and layout until the builder adopts it at the end. Quoted fields are unescaped inside
 * that same buffer. Faults raised on the way are reported with the file's name.
 */
#include "import/xls/delimited_text_reader.h"

#include <array>
#include <cstring>

#include "import/xls/cell_values.h"
#include "import/xls/reader_fault.h"

namespace jov {

namespace {

using xls::Fault;

// Windows-1252's characters for the bytes 0x80 to 0x9F; the five it leaves out keep their own code.
constexpr std::array<char16_t, 32> cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Strict check that decides whether textAsUtf8 keeps the bytes or takes them for Windows-1252, so
// one malformed sequence changes how the whole text is read.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        if (i + 8 <= n) {
            // Copied with memcpy because the position need not be aligned for a 64-bit read. A
            // byte of 0x80 or more has its top bit set, which the mask finds in any of the eight.
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte sequences begin at
        // 0xC2.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses characters written longer than needed, surrogates and codes past U+10FFFF, which
        // the lead byte alone does not rule out.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

std::string fromUtf16(std::string_view s, bool bigEndian) {
    std::string out;
    out.reserve(s.size());
    // A high surrogate waiting for its low half; 0 when none waits.
    char16_t high = 0;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        const char16_t u = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        if (high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                appendCodePoint(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (u - 0xDC00));
                high = 0;
                continue;
            }
            // The waiting half got no partner and becomes U+FFFD. The current unit is still
            // handled below, since it may be an ordinary character or a new high half.
            appendCodePoint(out, 0xFFFD);
            high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            high = u;
        else
            appendCodePoint(out, u);
    }
    // A text cut off after a high half or in the middle of a unit ends in one U+FFFD.
    if (high || s.size() % 2)
        appendCodePoint(out, 0xFFFD);
    return out;
}

// Counts of each candidate delimiter outside quotation marks, line by line, for the first lines.
struct LineCounts {
    // Indexed like candidates.
    std::array<int, 3> n{};
};
constexpr char candidates[3] = {',', ';', '\t'};

} // namespace

namespace {

// Whether the bytes are in another encoding than UTF-8 without a byte-order mark, and must be converted.
bool hasOwnEncoding(std::string_view bytes) {
    // A UTF-8 mark counts too, because textAsUtf8 has to drop it. The full scan comes last, so a
    // marked text skips it.
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
           bytes.substr(0, 2) == "\xFE\xFF" || !validUtf8(bytes);
}

} // namespace

// The marks are tested before the content, and Windows-1252 is the last resort since every byte
// has a meaning there.
std::string textAsUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return fromUtf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return fromUtf16(bytes.substr(2), true);
    if (validUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendCodePoint(out, cp1252High[c - 0x80]);
        else
            appendCodePoint(out, c);
    }
    return out;
}

char findDelimiter(std::string_view text) {
    std::vector<LineCounts> lines;
    LineCounts current;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size() && lines.size() < 20; ++i) {
        const char c = text[i];
        // A doubled mark inside a quoted field flips the state twice and so leaves it as it was.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // Blank lines are left out, as their zero counts would make a good delimiter look
            // unsteady.
            if (any)
                lines.push_back(current);
            current = {};
            any = false;
            continue;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k)
                current.n[std::size_t(k)] += c == candidates[k];
        }
        any = true;
    }
    // The last line may have no line break.
    if (any && lines.size() < 20)
        lines.push_back(current);
    if (lines.empty())
        return ',';
    // The delimiter that splits most of the first lines into as many fields as the first (the title row);
    // then the one that splits the first line most; then comma before semicolon before tab.
    int best = -1, bestSteady = 0, bestCount = 0;
    for (int k = 0; k < 3; ++k) {
        const int first = lines[0].n[std::size_t(k)];
        // A candidate missing from the first line is out, however often it comes later.
        if (first == 0)
            continue;
        int steady = 0;
        for (const LineCounts& l : lines)
            steady += l.n[std::size_t(k)] == first;
        // With "a,b;c;d" above "1;2;3", the comma agrees on one line and the semicolon on both, so
        // the semicolon wins. The strict comparisons leave a full tie to the earlier candidate.
        if (steady > bestSteady || (steady == bestSteady && first > bestCount)) {
            best = k;
            bestSteady = steady;
            bestCount = first;
        }
    }
    return best < 0 ? ',' : candidates[best];
}

// Copies the bytes, because the other overload writes into its buffer.
TextSheet readDelimitedText(std::string_view bytes, const std::string& name) {
    return readDelimitedText(std::string(bytes), name);
}

TextSheet readDelimitedText(std::string&& bytes, const std::string& name) {
    try {
        // The text is read where it lies: a cell is a piece of it, and a quoted field is written over itself
        // without its quotation marks (it only ever gets shorter).
        std::string text = hasOwnEncoding(bytes) ? textAsUtf8(bytes) : std::move(bytes);
        const char delimiter = findDelimiter(text);
        // One lookup per character tells whether an unquoted stretch ends there.
        bool stops[256] = {};
        stops[static_cast<unsigned char>(delimiter)] = stops[unsigned('\n')] = stops[unsigned('\r')] = true;
        TextSheetBuilder builder;
        {
            // The fields of the first 64 KB tell how many the whole text holds, near enough.
            const std::string_view head = std::string_view(text).substr(0, 1 << 16);
            std::size_t fields = 1;
            for (char c : head)
                fields += c == delimiter || c == '\n';
            // The count from the head is scaled to the whole length with 5 percent to spare; the +
            // 1 keeps an empty text from dividing by zero.
            builder.expectCells(std::size_t(double(fields) * double(text.size()) / double(head.size() + 1) * 1.05));
        }
        std::uint32_t row = 0, col = 0;
        bool rowOpen = false;
        char* const t = text.data();
        const std::size_t n = text.size();
        std::size_t i = 0;
        // An empty field makes no cell, and a row is begun only at its first non-empty field, so
        // blank lines leave gaps in the row numbers. For the same reason the row limit is tested
        // only for rows that hold something.
        auto add = [&](std::size_t at, std::size_t size) {
            if (size == 0)
                return;
            if (!rowOpen) {
                if (row >= maxSheetRows)
                    throw Fault(Fault::Kind::Unsafe, "it has more rows than a worksheet holds (1,048,576)");
                builder.beginRow(row);
                rowOpen = true;
            }
            builder.addCell(col, TextSheetBuilder::TextRef{at, std::uint32_t(size)});
        };
        while (i < n) {
            const std::size_t begin = i;
            // A quotation mark opens a quoted field only as the field's first character; further
            // in, it is ordinary text.
            if (t[i] == '"') {
                // w writes and r reads, with w always behind r, so unread text is never
                // overwritten. "a""b" in quotation marks is six characters and shrinks to the
                // three of a"b at the field's start.
                std::size_t w = i, r = i + 1;
                for (;;) {
                    const void* q = r < n ? std::memchr(t + r, '"', n - r) : nullptr;
                    const std::size_t end = q ? std::size_t(static_cast<const char*>(q) - t) : n;
                    // Source and target may overlap, which memcpy does not allow.
                    std::memmove(t + w, t + r, end - r);
                    w += end - r;
                    // Without a closing mark this is n + 1, which the min below brings back to n.
                    r = end + 1;
                    if (!q) // no closing mark: the rest of the file
                        break;
                    if (r < n && t[r] == '"') {
                        t[w++] = '"';
                        ++r;
                        continue;
                    }
                    break;
                }
                // Anything between the closing mark and the delimiter belongs to the field as written.
                i = std::min(r, n);
                while (i < n && !stops[static_cast<unsigned char>(t[i])])
                    t[w++] = t[i++];
                // The length is narrowed to 32 bits in add, so a longer field has to be refused
                // before that.
                if (w - begin > 0xFFFFFFF0u)
                    throw Fault(Fault::Kind::Unsafe, "a field of it is longer than four gigabytes");
                add(begin, w - begin);
            } else {
                while (i < n && !stops[static_cast<unsigned char>(t[i])])
                    ++i;
                if (i - begin > 0xFFFFFFF0u)
                    throw Fault(Fault::Kind::Unsafe, "a field of it is longer than four gigabytes");
                add(begin, i - begin);
            }
            if (i >= n)
                break;
            // The column moves on even when the field was empty, so later cells keep their place.
            if (t[i] == delimiter) {
                ++i;
                ++col;
                continue;
            }
            // A line break: CR LF, LF or CR alone.
            if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n')
                ++i;
            // Line breaks inside quotation marks were consumed with their field, so row counts
            // records, not lines of the file.
            ++i;
            ++row;
            col = 0;
            rowOpen = false;
        }
        // Handed over only after the last field, since the loop still reads and writes the buffer
        // through t.
        builder.adoptText(std::move(text));
        return builder.finish();
    } catch (const Fault& f) {
        throwWorkbookError(f, name);
    }
}

} // namespace jov
