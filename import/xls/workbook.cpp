/*
 * Turns the Workbook stream of a compound file into worksheets whose cells can be looked up and
 * shown as text. RecordReader cuts the stream into records, and Continued reads one logical body
 * across the CONTINUE records behind it. WorkbookLoader first gathers the workbook-wide records
 * into a Globals, then lets a SheetLoader seek to each wanted worksheet on the same reader,
 * collect its cells in stream order, and sort and index them at the end. Lookups rely on that last
 * step: Sheet::find uses the row index, and cellText resolves string and format indexes against
 * the Globals that the workbook and its sheets share.
 */
#include "import/xls/workbook.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "import/xls/cfb.h"
#include "import/xls/number_format.h"

namespace jov::xls {

namespace {

// A type without a case in the globals loop or in SheetLoader::record is passed over, so a new
// entry here has no effect until one of them handles it.
enum Record : std::uint16_t {
    rFormula = 0x0006,
    rEof = 0x000A,
    rDateMode = 0x0022,
    rFilePass = 0x002F,
    rContinue = 0x003C,
    rBoundSheet = 0x0085,
    rMulRk = 0x00BD,
    rMulBlank = 0x00BE,
    rRString = 0x00D6,
    rXf = 0x00E0,
    rSst = 0x00FC,
    rLabelSst = 0x00FD,
    rBlank = 0x0201,
    rNumber = 0x0203,
    rLabel = 0x0204,
    rBoolErr = 0x0205,
    rString = 0x0207,
    rRow = 0x0208,
    rArray = 0x0221,
    rTable = 0x0236,
    rRk = 0x027E,
    rFormat = 0x041E,
    rShrFmla = 0x04BC,
    rBof = 0x0809,
};

// Puts the value together from bytes, lowest first, so neither the host's byte order nor the
// alignment of p matters: 0x34 0x12 gives 0x1234. The caller must have checked that the bytes are
// there.
std::uint16_t u16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char* p) {
    return std::uint32_t(u16(p)) | (std::uint32_t(u16(p + 2)) << 16);
}
// The bits are copied with memcpy because reading them through a pointer to double would break the
// aliasing rules.
double f64(const unsigned char* p) {
    std::uint64_t bits = std::uint64_t(u32(p)) | (std::uint64_t(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An RK number packs a value into 30 bits and two flags: bit 1 says integer rather than double,
// bit 0 says divide by 100. So 49383 is 12345 * 4 + 3 and gives 123.45.
double rkValue(std::uint32_t rk) {
    double v;
    if (rk & 2) {
        // The cast to a signed type comes before the shift so that negative values keep their
        // sign: 0xFFFFFFFE gives -1.
        v = double(std::int32_t(rk) >> 2);
    } else {
        // The 30 bits are the top of a double whose other 34 bits are zero: 0x3FF00000 gives 1.0.
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// UTF-16 code units (or the 8-bit "compressed" form, which holds U+0000 to U+00FF) to UTF-8.
class Utf8Builder {
public:
    // Appends to out and keeps a reference to it, so the string must outlive the builder.
    explicit Utf8Builder(std::string& out) : out_(out) {}
    // Covers a reader that gives up in the middle of a text: a high surrogate still waiting for
    // its partner then shows up as U+FFFD.
    ~Utf8Builder() { flush(); }
    // Holds a high surrogate back until the next unit arrives, since the two may come from
    // different calls. 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    void unit(char16_t c) {
        if (high_) {
            if (c >= 0xDC00 && c <= 0xDFFF) {
                put(0x10000 + ((char32_t(high_) - 0xD800) << 10) + (c - 0xDC00));
                high_ = 0;
                return;
            }
            // The held surrogate has no partner, so it becomes U+FFFD, and c is then handled as a
            // unit of its own, possibly a new high surrogate.
            flush();
        }
        if (c >= 0xD800 && c <= 0xDBFF)
            high_ = c;
        else
            put(c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : char32_t(c));
    }
    // Here n counts characters, not bytes: with wide set, 2 * n bytes are read from p.
    void bytes(const unsigned char* p, std::size_t n, bool wide) {
        // 8-bit characters can't be surrogates, so they go straight to put, unless a high
        // surrogate is waiting and has to be settled by unit first.
        if (!wide && !high_) {
            for (std::size_t i = 0; i < n; ++i)
                put(p[i]);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            unit(wide ? char16_t(u16(p + 2 * i)) : char16_t(p[i]));
    }
    void flush() {
        if (high_)
            put(0xFFFD);
        high_ = 0;
    }

private:
    // Expects a code point that is not a surrogate, which unit sees to. U+00E9 takes the second
    // branch and gives 0xC3 0xA9.
    void put(char32_t c) {
        if (c < 0x80) {
            out_ += char(c);
        } else if (c < 0x800) {
            out_ += char(0xC0 | (c >> 6));
            out_ += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out_ += char(0xE0 | (c >> 12));
            out_ += char(0x80 | ((c >> 6) & 0x3F));
            out_ += char(0x80 | (c & 0x3F));
        } else {
            out_ += char(0xF0 | (c >> 18));
            out_ += char(0x80 | ((c >> 12) & 0x3F));
            out_ += char(0x80 | ((c >> 6) & 0x3F));
            out_ += char(0x80 | (c & 0x3F));
        }
    }
    std::string& out_;
    char16_t high_ = 0;
};

// The records of a stream, read through a buffer.
class RecordReader {
public:
    // The buffer is no larger than the stream, up to 64 KiB, so a small stream costs little
    // memory.
    explicit RecordReader(StreamReader& s)
        : stream_(s), buffer_(std::size_t(std::min<std::uint64_t>(s.size(), 1 << 16))) {}

    // Buffered bytes and a peeked header belong to the old place, so both must go, or the next
    // record would be read from there.
    void seek(std::uint64_t pos) {
        stream_.seek(pos);
        begin_ = end_ = 0;
        peeked_.reset();
    }

    // The next record; false at the end of the stream.
    bool next() {
        if (!peek())
            return false;
        type = peeked_->first;
        const std::uint16_t len = peeked_->second;
        peeked_.reset();
        // The body is reused for each record, so pointers into it are good only until the next
        // call of next. Continued keeps a reference to the vector itself and so sees the new
        // content.
        body.resize(len);
        if (!fill(body.data(), len))
            damaged("a record is cut short");
        return true;
    }

    // Reads the header but not the body, so a caller can decide whether the following record
    // belongs to the current one. The header is kept for next.
    std::optional<std::uint16_t> peekType() {
        if (!peek())
            return std::nullopt;
        return peeked_->first;
    }

    // Where the record after the current one begins.
    std::uint64_t position() const { return stream_.tell() - (end_ - begin_) - (peeked_ ? 4 : 0); }

    std::uint16_t type = 0;
    std::vector<unsigned char> body;

private:
    // A header is four bytes, the type and then the length of the body. Once read, it stays in
    // peeked_ until next or seek clears it.
    bool peek() {
        if (peeked_)
            return true;
        unsigned char h[4];
        // Only a stream that ends exactly between two records counts as a proper end; one to three
        // bytes left over make fill fail below.
        if (begin_ == end_ && stream_.tell() >= stream_.size())
            return false;
        if (!fill(h, 4))
            damaged("a record is cut short");
        peeked_.emplace(u16(h), u16(h + 2));
        return true;
    }

    // Copies n bytes, refilling the buffer as often as needed, so a record may straddle two
    // buffers or be split over several reads. Returns false if the stream runs out first, with
    // part of dst already written.
    bool fill(unsigned char* dst, std::size_t n) {
        while (n > 0) {
            if (begin_ == end_) {
                begin_ = 0;
                end_ = stream_.read(buffer_.data(), buffer_.size());
                if (end_ == 0)
                    return false;
            }
            const std::size_t take = std::min(n, end_ - begin_);
            std::memcpy(dst, buffer_.data() + begin_, take);
            begin_ += take;
            dst += take;
            n -= take;
        }
        return true;
    }

    StreamReader& stream_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> peeked_;
};

// A record's body followed by the bodies of the CONTINUE records after it, read as one. Where text
// characters run on into a CONTINUE record, that record starts with a new flag byte that says whether
// the characters go on in 8-bit or in 16-bit form.
class Continued {
public:
    // Starts at the first byte of the reader's current record. Reading on moves the reader itself,
    // so afterwards its current record may be the last CONTINUE used.
    explicit Continued(RecordReader& r) : r_(r), data_(r.body) {}

    bool byte(std::uint8_t& b) {
        // A loop rather than a test, because a CONTINUE record may be empty.
        while (pos_ == data_.size())
            if (!advance())
                return false;
        b = data_[pos_++];
        return true;
    }
    // Goes byte by byte so that a number split between two records is still read whole.
    bool word(std::uint16_t& v) {
        std::uint8_t a, b;
        if (!byte(a) || !byte(b))
            return false;
        v = std::uint16_t(a | (b << 8));
        return true;
    }
    bool dword(std::uint32_t& v) {
        std::uint16_t a, b;
        if (!word(a) || !word(b))
            return false;
        v = a | (std::uint32_t(b) << 16);
        return true;
    }
    bool skip(std::uint64_t n) {
        while (n > 0) {
            while (pos_ == data_.size())
                if (!advance())
                    return false;
            const std::size_t take = std::size_t(std::min<std::uint64_t>(n, data_.size() - pos_));
            pos_ += take;
            n -= take;
        }
        return true;
    }
    // An XLUnicodeRichExtendedString (the shared-string form), or with rich = false the plain
    // XLUnicodeString of a formula's text result.
    bool string(std::string& out, bool rich) {
        // Cleared first so that a caller who gets false can tell by a non-empty out that some of
        // the text was read.
        out.clear();
        std::uint16_t cch;
        std::uint8_t flags;
        if (!word(cch) || !byte(flags))
            return false;
        bool wide = flags & 1;
        std::uint16_t runs = 0;
        std::uint32_t ext = 0;
        // The order is fixed by the layout: the count of formatting runs, then the size of the
        // extra data, both ahead of the characters. What they count lies after the text and is
        // skipped at the end.
        if (rich && (flags & 8) && !word(runs))
            return false;
        if (rich && (flags & 4) && !dword(ext))
            return false;
        Utf8Builder utf8(out);
        std::size_t left = cch;
        while (left > 0) {
            // This also covers a text whose header ends exactly with its record: the characters
            // then begin in the CONTINUE record, behind its flag byte. Header fields read through
            // byte get no such flag byte.
            if (pos_ == data_.size()) {
                if (!advance())
                    return false;
                if (data_.empty())
                    continue;
                // The form can change in mid-text, so it is taken anew from each record while the
                // count of characters left runs on.
                wide = data_[0] & 1;
                pos_ = 1;
                continue;
            }
            const std::size_t unit = wide ? 2 : 1;
            const std::size_t fits = std::min((data_.size() - pos_) / unit, left);
            if (fits == 0) { // half a character at the end of a record
                pos_ = data_.size();
                continue;
            }
            utf8.bytes(data_.data() + pos_, fits, wide);
            pos_ += fits * unit;
            left -= fits;
        }
        // The text is complete here, so an unpaired surrogate is written out now.
        utf8.flush();
        // Each formatting run takes 4 bytes, so 2 runs skip 8. Without this the next shared string
        // would be read from the middle of this one's data. A false result here still leaves the
        // full text in out.
        return skip(std::uint64_t(runs) * 4) && skip(ext);
    }

private:
    // Moves on only if the next record is a CONTINUE; any other record stays unread for the main
    // loop.
    bool advance() {
        if (r_.peekType() != rContinue)
            return false;
        r_.next();
        pos_ = 0;
        return true;
    }
    RecordReader& r_;
    const std::vector<unsigned char>& data_;
    std::size_t pos_ = 0;
};

// A short string inside one record: a character count of countBytes bytes, a flag byte, the characters.
std::string inlineString(const std::vector<unsigned char>& b, std::size_t at, int countBytes) {
    std::string out;
    // The count and the flag byte must fit; a shorter record gives an empty string.
    if (at + countBytes + 1 > b.size())
        return out;
    const std::size_t cch = countBytes == 1 ? b[at] : u16(b.data() + at);
    const bool wide = b[at + countBytes] & 1;
    at += countBytes + 1;
    // The stated count is cut to what the record holds: 10 characters in 16-bit form with 12 bytes
    // left give 6.
    const std::size_t n = std::min(cch, (b.size() - at) / (wide ? 2 : 1));
    Utf8Builder(out).bytes(b.data() + at, n, wide);
    return out;
}

// A code outside the list is shown as #N/A, so an error cell is not left blank.
std::string errorText(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#N/A";
    }
}

} // namespace

// What all sheets of a workbook need to show their cells. It is filled while loading and held as
// const by the workbook and the sheets afterwards.
struct Globals {
    bool date1904 = false;
    // The shared strings, packed into large blocks; refs_ holds each one's offset and length.
    static constexpr std::size_t blockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    // Starting at a full block makes the first non-empty string allocate one, with no special case
    // for an empty list.
    std::size_t blockUsed = blockSize;
    // One entry per shared string, the length in the low 24 bits and the offset above them. A text
    // of 2 bytes at offset 3 is 3 << 24 | 2.
    std::vector<std::uint64_t> refs;
    std::vector<NumberFormat> formats;
    // Indexed by a cell's xf; the value is an index into formats, which several styles may share.
    std::vector<std::uint32_t> xfFormat;

    void addShared(const std::string& s) {
        if (s.empty()) {
            // An empty string still takes an entry, because cells refer to shared strings by
            // position.
            refs.push_back(0);
            return;
        }
        // A string isn't split over blocks; the rest of the old block stays unused. With at most
        // 65,535 UTF-16 units of up to 3 bytes each, a string fits into a fresh block.
        if (blockSize - blockUsed < s.size()) {
            blocks.push_back(std::make_unique<char[]>(blockSize));
            blockUsed = 0;
        }
        // Offsets count through all blocks as if they lay end to end: byte 10 of the second block
        // is 1048586, which shared divides back into block 1, place 10.
        const std::uint64_t offset = (blocks.size() - 1) * blockSize + blockUsed;
        std::memcpy(blocks.back().get() + blockUsed, s.data(), s.size());
        blockUsed += s.size();
        refs.push_back(offset << 24 | s.size());
    }
    // An index past the table gives an empty text. The view points into the blocks, so it lives as
    // long as this Globals.
    std::string_view shared(std::uint32_t i) const {
        if (i >= refs.size() || (refs[i] & 0xFFFFFF) == 0)
            return {};
        const std::uint64_t offset = refs[i] >> 24;
        return {blocks[offset / blockSize].get() + offset % blockSize, std::size_t(refs[i] & 0xFFFFFF)};
    }
    // A style index the workbook doesn't define falls back to a default-constructed format.
    const NumberFormat& format(std::uint16_t xf) const {
        static const NumberFormat general;
        return xf < xfFormat.size() ? formats[xfFormat[xf]] : general;
    }
};

class SheetLoader {
public:
    SheetLoader(RecordReader& r, Sheet& s) : r_(r), s_(s) {}

    // Reads the worksheet whose records lie from offset up to end, where the next sheet begins.
    void load(std::uint64_t offset, std::uint64_t end) {
        r_.seek(offset);
        if (!r_.next() || r_.type != rBof)
            damaged("a worksheet is not where the workbook says");
        // Most cell records take 14 bytes; a guess that saves most regrowing of the cell list.
        s_.cells_.reserve(std::size_t(std::min<std::uint64_t>((end - offset) / 14, 1 << 22)));
        // The BOF just read counts as 1; nested BOF and EOF pairs raise and lower it, so the loop
        // ends at the sheet's own EOF.
        int depth = 1;
        while (depth > 0) {
            if (!r_.next())
                damaged("a worksheet ends early");
            // The position is the end of the current record, so a record that ends exactly at end
            // is still accepted.
            if (r_.position() > end)
                damaged("a worksheet runs into the next one");
            const std::uint16_t type = r_.type;
            if (type == rBof) {
                ++depth;
                continue;
            }
            if (type == rEof) {
                --depth;
                continue;
            }
            // Charts embedded in the sheet bring their own records.
            if (depth == 1)
                record(type, r_.body);
        }
        finish();
    }

private:
    using Cell = Sheet::Cell;
    using Kind = Sheet::Kind;

    // Keeps lastRow_ at or above the row of each stored cell, which finish needs to size the row
    // index. Rows without a value may raise it too.
    void markRow(std::uint32_t row) {
        s_.hasRows_ = true;
        s_.lastRow_ = std::max(s_.lastRow_, row);
    }
    // Row, column and style are the first six bytes of the cell records passed in here; the caller
    // has checked the length and sets the value. The reference is good until the next cell is
    // added.
    Cell& add(const unsigned char* p, Kind kind) {
        const std::uint16_t row = u16(p);
        markRow(row);
        Cell c{};
        c.row = row;
        c.col = u16(p + 2);
        c.xf = u16(p + 4);
        c.kind = kind;
        s_.cells_.push_back(c);
        return s_.cells_.back();
    }

    void record(std::uint16_t type, const std::vector<unsigned char>& b) {
        const unsigned char* p = b.data();
        const std::size_t n = b.size();
        // The range record of a shared, array or table formula stands between the formula and its text.
        if (type != rString && type != rShrFmla && type != rArray && type != rTable)
            pendingString_ = false;
        // Each case checks the length before it reads, and a record that is too short is passed
        // over rather than treated as an error.
        switch (type) {
        case rRow:
            // Bit 6 of the option flags: the row's height was set by hand.
            if (n >= 16 && (u16(p + 12) & 0x40))
                markRow(u16(p));
            break;
        case rLabelSst:
            if (n >= 10)
                add(p, Kind::SharedText).index = u32(p + 6);
            break;
        case rLabel:
        case rRString:
            if (n >= 9) {
                s_.ownTexts_.push_back(inlineString(b, 6, 2));
                add(p, Kind::OwnText).index = std::uint32_t(s_.ownTexts_.size() - 1);
            }
            break;
        case rNumber:
            if (n >= 14)
                add(p, Kind::Number).number = f64(p + 6);
            break;
        case rRk:
            if (n >= 10)
                add(p, Kind::Number).number = rkValue(u32(p + 6));
            break;
        case rMulRk:
            if (n >= 6) {
                const std::uint16_t row = u16(p);
                const std::uint16_t first = u16(p + 2);
                // Row and first column take 4 bytes, the last column at the end 2, and each cell 6
                // between them: a body of 24 bytes holds 3 cells.
                const std::size_t count = (n - 6) / 6;
                if (count > 0)
                    markRow(row);
                for (std::size_t i = 0; i < count; ++i) {
                    Cell c{};
                    c.row = row;
                    c.col = std::uint16_t(first + i);
                    c.xf = u16(p + 4 + 6 * i);
                    c.kind = Kind::Number;
                    c.number = rkValue(u32(p + 6 + 6 * i));
                    s_.cells_.push_back(c);
                }
            }
            break;
        case rBoolErr:
            if (n >= 8)
                add(p, p[7] ? Kind::Error : Kind::Bool).code = p[6];
            break;
        // Blank cells carry only a style. They count towards the last row but are not stored, so
        // rowHasCells doesn't see them.
        case rBlank:
            if (n >= 6)
                markRow(u16(p));
            break;
        case rMulBlank:
            if (n >= 8)
                markRow(u16(p));
            break;
        case rFormula:
            if (n >= 14) {
                // These are the top 16 bits of the result. As part of a double, 0xFFFF would make
                // it a NaN, so that value marks a result that isn't a number, and byte 6 then
                // tells its kind.
                if (u16(p + 12) != 0xFFFF) {
                    add(p, Kind::Number).number = f64(p + 6);
                } else if (p[6] == 0) { // a text result, in the STRING record that follows
                    // The empty text is put in place first, so the cell has a valid index even if
                    // no STRING record follows.
                    s_.ownTexts_.emplace_back();
                    add(p, Kind::OwnText).index = std::uint32_t(s_.ownTexts_.size() - 1);
                    pendingString_ = true;
                } else if (p[6] == 1 || p[6] == 2) {
                    add(p, p[6] == 1 ? Kind::Bool : Kind::Error).code = p[8];
                } else {
                    markRow(u16(p)); // an empty text result
                }
            }
            break;
        case rString:
            if (pendingString_) {
                pendingString_ = false;
                Continued c(r_);
                // The target is the last own text: a further cell record would have cleared
                // pendingString_, so none can have been added since. If the text is cut short, the
                // part that was read stays.
                c.string(s_.ownTexts_.back(), false);
            }
            break;
        default:
            break;
        }
    }

    // Must run after the last cell is added, since find needs the sorted cells and the row index
    // built here.
    void finish() {
        auto& cells = s_.cells_;
        auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
        // Cells usually need no sorting, so that is checked first. The sort must be stable, or the
        // later of two cells at one place could come out first and lose.
        if (!std::is_sorted(cells.begin(), cells.end(), before))
            std::stable_sort(cells.begin(), cells.end(), before);
        // A cell written twice keeps its last value.
        std::size_t out = 0;
        // Compacts in place: out is never ahead of i, so no unread cell is overwritten.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col)
                cells[out - 1] = cells[i];
            else
                cells[out++] = cells[i];
        }
        cells.resize(out);
        // Giving back a small surplus would cost a second copy of the whole list.
        if (cells.capacity() > cells.size() + cells.size() / 4)
            cells.shrink_to_fit();
        // Two entries more than the last row's index, so that rowStart_[row + 1] exists for the
        // last row as well. Cells in rows 0, 0 and 2 give 0, 2, 2, 3; row 1 is empty because its
        // entry equals the next.
        s_.rowStart_.assign(std::size_t(s_.lastRow_) + 2, 0);
        std::size_t i = 0;
        for (std::uint32_t row = 0; row <= s_.lastRow_ + 1; ++row) {
            while (i < cells.size() && cells[i].row < row)
                ++i;
            s_.rowStart_[row] = std::uint32_t(i);
        }
    }

    RecordReader& r_;
    Sheet& s_;
    bool pendingString_ = false;
};

class WorkbookLoader {
public:
    // Turns a Fault from the parsing code into an exception that names the file; other exceptions
    // pass through unchanged.
    static Workbook load(ByteSource& source, const std::string& name, Workbook::Options options) {
        try {
            return loadOrThrow(source, name, options);
        } catch (const Fault& f) {
            const std::string quoted = "\"" + name + "\"";
            switch (f.kind()) {
            case Fault::Kind::NotWorkbook:
                throw WorkbookFormatError("The file " + quoted + " is not an Excel 97-2003 workbook (.xls).");
            case Fault::Kind::Encrypted:
                throw WorkbookEncryptedError("The workbook " + quoted +
                                             " is password-protected. Save it without a password and try again.");
            case Fault::Kind::OldFormat:
                throw WorkbookFormatError("The workbook " + quoted +
                                          " is in an Excel format older than 97-2003 and cannot be read.");
            case Fault::Kind::Damaged:
            default:
                throw WorkbookFormatError("The workbook " + quoted + " is damaged or truncated: " + f.what() + ".");
            }
        }
    }

private:
    struct SheetEntry {
        std::uint32_t offset;
        std::string name;
    };

    static Workbook loadOrThrow(ByteSource& source, const std::string& name, Workbook::Options options) {
        CompoundFile file(source);
        std::unique_ptr<StreamReader> stream = file.openStream(u"Workbook");
        if (!stream) {
            // Without a Workbook stream, the other streams tell why: an encrypted package, an
            // older format, or no workbook at all.
            if (file.hasStream(u"EncryptedPackage"))
                throw Fault(Fault::Kind::Encrypted, "");
            if (file.hasStream(u"Book"))
                throw Fault(Fault::Kind::OldFormat, "");
            throw Fault(Fault::Kind::NotWorkbook, "");
        }
        RecordReader r(*stream);
        if (!r.next() || r.type != rBof || r.body.size() < 4)
            damaged("its workbook stream does not begin with a workbook");
        const std::uint16_t version = u16(r.body.data());
        // A lower version is reported as an older format, a higher one as damage.
        if (version != 0x0600)
            throw Fault(version < 0x0600 ? Fault::Kind::OldFormat : Fault::Kind::Damaged, "unknown version");

        auto globals = std::make_shared<Globals>();
        std::vector<std::pair<std::uint16_t, std::string>> formatCodes;
        std::vector<std::uint16_t> xfFormats;
        std::vector<SheetEntry> sheets;
        for (;;) {
            if (!r.next())
                damaged("its workbook stream ends early");
            // Refers to the reader's own body, which readSharedStrings replaces as it reads on, so
            // b must not be used after that call.
            const auto& b = r.body;
            if (r.type == rEof)
                break;
            switch (r.type) {
            case rFilePass:
                throw Fault(Fault::Kind::Encrypted, "");
            case rDateMode:
                if (b.size() >= 2)
                    globals->date1904 = u16(b.data()) & 1;
                break;
            case rFormat:
                if (b.size() >= 2)
                    formatCodes.emplace_back(u16(b.data()), inlineString(b, 2, 2));
                break;
            case rXf:
                // Kept in the order of the records, as a cell names its style by position.
                if (b.size() >= 4)
                    xfFormats.push_back(u16(b.data() + 2));
                break;
            // Sheets are kept in the order of these records, which need not be their order in the
            // stream.
            case rBoundSheet:
                // Only worksheets (type 0) hold cells; charts and macro sheets are passed over.
                if (b.size() >= 8 && b[5] == 0)
                    sheets.push_back({u32(b.data()), inlineString(b, 6, 1)});
                break;
            case rSst:
                readSharedStrings(r, *globals);
                break;
            default:
                break;
            }
        }
        // Waits for the end of the globals so that all format codes and styles are known, whatever
        // order they came in.
        buildFormats(*globals, formatCodes, xfFormats);

        Workbook wb;
        wb.name_ = name;
        wb.globals_ = globals;
        // Sheets lie one after another in the stream; each one's records end where the next begins.
        std::vector<std::uint64_t> starts;
        for (const SheetEntry& e : sheets)
            starts.push_back(e.offset);
        // Sorted apart from the sheets, which keep their own order. The starts of unread sheets
        // count too, as they mark where a sheet that is read must end.
        std::sort(starts.begin(), starts.end());
        if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
            damaged("two sheets share their place");
        for (const SheetEntry& e : sheets) {
            if (options.firstWorksheetOnly && !wb.sheets_.empty())
                break;
            // Finds the first start beyond this sheet's own; the last sheet in the stream runs to
            // the stream's end.
            const auto next = std::upper_bound(starts.begin(), starts.end(), e.offset);
            const std::uint64_t end = next == starts.end() ? stream->size() : *next;
            Sheet sheet;
            sheet.name_ = e.name;
            sheet.globals_ = globals;
            // The larger value keeps end from falling below the offset when that lies past the
            // stream's end; load subtracts the two as unsigned numbers.
            SheetLoader(r, sheet).load(e.offset, std::max<std::uint64_t>(end, e.offset));
            wb.sheets_.push_back(std::move(sheet));
        }
        return wb;
    }

    static void readSharedStrings(RecordReader& r, Globals& g) {
        if (r.body.size() < 8)
            return;
        const std::uint32_t unique = u32(r.body.data() + 4);
        Continued c(r);
        // Skips the two counts at the front; the second, the number of distinct strings, was read
        // above.
        c.skip(8);
        std::string text;
        for (std::uint32_t i = 0; i < unique; ++i) {
            const bool whole = c.string(text, true);
            // A table cut short keeps what was read, including the beginning of its last string.
            // Later indexes then give empty texts.
            if (whole || !text.empty())
                g.addShared(text);
            if (!whole)
                break;
        }
    }

    static void buildFormats(Globals& g, const std::vector<std::pair<std::uint16_t, std::string>>& codes,
                             const std::vector<std::uint16_t>& xfFormats) {
        // Each format index used by a cell style is parsed once; a workbook's own code for an index
        // replaces the built-in one.
        std::unordered_map<std::uint16_t, std::size_t> own;
        // If an index is defined twice, the later code wins.
        for (std::size_t i = 0; i < codes.size(); ++i)
            own[codes[i].first] = i;
        std::unordered_map<std::uint16_t, std::uint32_t> parsed;
        for (std::uint16_t id : xfFormats) {
            // The new index is the size of formats before the format is added below, so the two
            // must stay in step.
            const auto [it, fresh] = parsed.try_emplace(id, std::uint32_t(g.formats.size()));
            if (fresh) {
                const auto code = own.find(id);
                g.formats.emplace_back(code != own.end() ? std::string_view(codes[code->second].second)
                                                         : builtinFormatCode(id));
            }
            g.xfFormat.push_back(it->second);
        }
    }
};

// Returns null for a place without a stored value, blank cells included. The pointer refers into
// cells_.
const Sheet::Cell* Sheet::find(std::uint32_t row, std::uint32_t col) const {
    // Guards the index: a sheet that was not loaded has an empty rowStart_, and a row past the
    // last has no entries.
    if (!hasRows_ || row > lastRow_)
        return nullptr;
    const auto first = cells_.begin() + rowStart_[row];
    const auto last = cells_.begin() + rowStart_[row + 1];
    // Works because finish left the row's cells sorted by column with no duplicates.
    const auto it = std::lower_bound(first, last, col, [](const Cell& c, std::uint32_t k) { return c.col < k; });
    return it != last && it->col == col ? &*it : nullptr;
}

std::string Sheet::cellText(std::uint32_t row, std::uint32_t col) const {
    const Cell* c = find(row, col);
    if (!c)
        return {};
    switch (c->kind) {
    case Kind::SharedText:
        return std::string(globals_->shared(c->index));
    case Kind::OwnText:
        return ownTexts_[c->index];
    case Kind::Bool:
        return c->code ? "TRUE" : "FALSE";
    case Kind::Error:
        return errorText(c->code);
    case Kind::Number:
    default:
        // The number is formatted on each call, so the text follows the decimal separator in force
        // at that time.
        return globals_->format(c->xf).format(c->number, globals_->date1904, localeDecimalPoint());
    }
}

// Failing to open the file and failing to read its content give different exceptions, which is why
// the loading stands outside the try block.
Workbook Workbook::open(const std::string& path, Options options) {
    if (path.empty())
        throw WorkbookOpenError("Cannot open the workbook: no file name was given.");
    std::optional<FileSource> source;
    try {
        source.emplace(path);
    } catch (const std::runtime_error& e) {
        throw WorkbookOpenError("Cannot open the workbook \"" + path + "\": " + e.what() + ".");
    }
    return WorkbookLoader::load(*source, path, options);
}

Workbook Workbook::fromBytes(std::string_view bytes, const std::string& name, Options options) {
    MemorySource source(bytes);
    return WorkbookLoader::load(source, name, options);
}

// A file whose sheets are all charts or macro sheets loads without error and fails only here.
const Sheet& Workbook::firstWorksheet() const& {
    if (sheets_.empty())
        throw WorkbookFormatError("The workbook \"" + name_ + "\" has no worksheet.");
    return sheets_.front();
}

// The pointer is null in a workbook that has been moved from; the answer is then false.
bool Workbook::dates1904() const {
    return globals_ && globals_->date1904;
}

} // namespace jov::xls
