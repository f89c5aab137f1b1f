/*
 * Reads a zip package whole into memory, finds the end record in its last 22 bytes and walks the
 * central directory from there. workbookProblem() unpacks the listed parts in turn and returns the
 * first problem it meets. setSheetNumbers() takes the same walk but copies parts still packed,
 * except the sheet, which goes through unpack(), withNumbers() and deflated() before the package
 * is written over the old file. Problems travel up as text, empty for none; withNumbers() is the
 * exception, where empty means failure.
 */
#include "query/workbook_check.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace jov::query {

namespace {

constexpr std::uint32_t endOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t directoryEntrySignature = 0x02014b50;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
// The fixed lengths of the three records; names, extra fields and comments come on top of them.
constexpr std::size_t endOfDirectorySize = 22;
constexpr std::size_t directoryEntrySize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::string_view sheetPart = "xl/worksheets/sheet1.xml";

struct Bytes {
    const std::string& data;
    // Must be asked before u16() or u32(), which do not check. Subtracting avoids at + n, which
    // could wrap round: in 100 bytes, at 90 with n 22 compares 22 <= 10 and fails.
    bool has(std::size_t at, std::size_t n) const { return at <= data.size() && n <= data.size() - at; }
    // Low byte first, as zip stores numbers: the bytes 50 4B read as 0x4B50. Going through
    // unsigned char keeps a byte of 0x80 or more from turning negative and filling the upper bits.
    std::uint32_t u16(std::size_t at) const {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

// The part's bytes unpacked, or why they cannot be.
std::string unpack(const Bytes& zip, std::size_t entry, std::string& content) {
    // The caller has already tested that the entry lies within the data. Checksum and sizes come
    // from the directory, as a local header may hold zeros for them when a descriptor follows the
    // data.
    const std::uint32_t method = zip.u16(entry + 10);
    const std::uint32_t crc = zip.u32(entry + 16);
    const std::size_t packed = zip.u32(entry + 20);
    const std::size_t size = zip.u32(entry + 24);
    const std::size_t local = zip.u32(entry + 42);
    if (!zip.has(local, localHeaderSize) || zip.u32(local) != localHeaderSignature)
        return "a part of the package is missing";
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // directory's. With a 24-byte name and no extra field the data starts at local + 54.
    const std::size_t start = local + localHeaderSize + zip.u16(local + 26) + zip.u16(local + 28);
    if (!zip.has(start, packed))
        return "the package ends before its last part";
    content.resize(size);
    if (method == 0) {
        if (packed != size)
            return "a part of the package has the wrong size";
        content.assign(zip.data, start, size);
    } else if (method == Z_DEFLATED) {
        z_stream z{};
        // Negative window bits ask for raw deflate, the form zip uses, without zlib's own header
        // and trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return "the package cannot be unpacked";
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data.data() + start));
        z.avail_in = static_cast<uInt>(packed);
        z.next_out = reinterpret_cast<Bytef*>(content.data());
        z.avail_out = static_cast<uInt>(size);
        // One call is enough, since the output has room for the full recorded size. A stream that
        // holds more does not reach Z_STREAM_END, and one that holds less shows in total_out.
        const int rc = inflate(&z, Z_FINISH);
        const bool whole = rc == Z_STREAM_END && z.total_out == size;
        // Released before the result is judged, so that the failing return leaks nothing.
        inflateEnd(&z);
        if (!whole)
            return "a part of the package does not unpack whole";
    } else {
        return "a part of the package is packed in an unknown way";
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) != crc)
        return "a part of the package does not match its checksum";
    return {};
}

// Trailing line ends and blanks do not count: "</worksheet>\r\n" still ends with "</worksheet>".
// Only the local view is shortened.
bool endsWith(std::string_view text, std::string_view end) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

constexpr std::uint32_t dataDescriptorFlag = 0x0008;

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so that u32() reads back what this writes: 0x04034b50 becomes the bytes 50 4B 03
// 04.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The sheet's XML with the numbers of the cells given set to their texts; empty when a cell is not
// found as a number.
std::string withNumbers(const std::string& sheet, const std::vector<SheetNumber>& numbers) {
    std::string out;
    out.reserve(sheet.size() + numbers.size() * 4);
    std::size_t at = 0;
    // Each search starts where the last number ended, so the numbers must come in sheet order; one
    // that lies further back is not found and fails the whole call.
    for (const SheetNumber& n : numbers) {
        // The closing quote keeps "B3" from matching "B30".
        const std::size_t cell = sheet.find("<c r=\"" + cellReference(n.row, n.column) + "\"", at);
        // The cell's closing tag bounds the search: a <v> beyond it belongs to a later cell.
        const std::size_t end = cell == std::string::npos ? cell : sheet.find("</c>", cell);
        const std::size_t value = cell == std::string::npos ? cell : sheet.find("<v>", cell);
        // A number's cell has no type: a text's says t="inlineStr".
        const std::size_t typed = cell == std::string::npos ? cell : sheet.find(" t=\"", cell);
        if (value == std::string::npos || value > end || typed < value)
            return {};
        const std::size_t first = value + 3;
        const std::size_t last = sheet.find("</v>", first);
        if (last == std::string::npos || last > end)
            return {};
        // Copies up to and including "<v>", then puts the new text in unescaped; at stays on
        // "</v>", which the next copy takes along. So <v>0.3</v> becomes
        // <v>0.30000000000000004</v>.
        out.append(sheet, at, first - at);
        out += n.text;
        at = last;
    }
    out.append(sheet, at, std::string::npos);
    return out;
}

std::string deflated(const std::string& content, std::string& packed) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "the sheet cannot be packed";
    // deflateBound() gives the most this stream can need, so a single deflate() with Z_FINISH can
    // complete; the buffer is cut to the real length afterwards.
    packed.resize(deflateBound(&z, static_cast<uLong>(content.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? std::string() : "the sheet cannot be packed";
}

} // namespace

std::string cellReference(std::uint32_t row, std::uint16_t column) {
    std::string letters;
    // Letters count from 1 with no zero digit, hence the c - 1. Column 27 starts as c = 28: 27 %
    // 26 gives B, then c = 27 / 26 = 1 gives A, so "AB".
    for (std::uint32_t c = column + 1u; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The new package is built whole in memory before the file is touched, so a problem found on the
// way leaves the old workbook as it was.
std::string setSheetNumbers(const std::filesystem::path& path, const std::vector<SheetNumber>& numbers) {
    if (numbers.empty())
        return {};
    std::string data;
    {
        // The block closes the file before the same path is opened again for writing.
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail())
            return "the workbook cannot be read back";
    }
    const Bytes zip{data};
    // The size is tested first, as the subtraction would wrap round on a shorter file.
    if (data.size() < endOfDirectorySize || zip.u32(data.size() - endOfDirectorySize) != endOfDirectorySignature)
        return "the workbook's package has no end";
    const std::size_t end = data.size() - endOfDirectorySize;
    const std::size_t entries = zip.u16(end + 10);
    std::size_t entry = zip.u32(end + 16);
    std::string parts, directory;
    bool sheetFound = false;
    for (std::size_t i = 0; i < entries; ++i) {
        if (!zip.has(entry, directoryEntrySize) || zip.u32(entry) != directoryEntrySignature)
            return "the workbook's package lists its parts wrongly";
        const std::size_t nameLength = zip.u16(entry + 28);
        const std::size_t local = zip.u32(entry + 42);
        if (!zip.has(entry + directoryEntrySize, nameLength) || !zip.has(local, localHeaderSize))
            return "the workbook's package lists its parts wrongly";
        const std::string name(data, entry + directoryEntrySize, nameLength);
        std::uint32_t method = zip.u16(entry + 10);
        std::uint32_t crc = zip.u32(entry + 16);
        std::size_t packedSize = zip.u32(entry + 20);
        std::size_t size = zip.u32(entry + 24);
        const std::size_t start = local + localHeaderSize + zip.u16(local + 26) + zip.u16(local + 28);
        if (!zip.has(start, packedSize))
            return "the package ends before its last part";
        // Other parts keep these packed bytes, with their method, checksum and sizes, and are
        // never unpacked here.
        std::string packed(data, start, packedSize);
        if (name == sheetPart) {
            sheetFound = true;
            std::string sheet;
            if (std::string problem = unpack(zip, entry, sheet); !problem.empty())
                return problem;
            sheet = withNumbers(sheet, numbers);
            if (sheet.empty())
                return "a number's cell is not in the sheet";
            if (std::string problem = deflated(sheet, packed); !problem.empty())
                return problem;
            // deflated() always yields this method, even if the part was stored before. The
            // checksum is that of the unpacked XML, while packedSize counts the new packed bytes.
            method = Z_DEFLATED;
            crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(sheet.data()), static_cast<uInt>(sheet.size())));
            packedSize = packed.size();
            size = sheet.size();
            // Zip's size fields have 32 bits, and 0xFFFFFFFF in them is reserved to mean that the
            // size stands in a zip64 record.
            if (size > 0xFFFFFFFEu || packedSize > 0xFFFFFFFEu)
                return "the sheet is too large to be written anew";
        }
        // Each part anew, with its sizes in its header rather than in a descriptor after it.
        const std::uint32_t flags = zip.u16(entry + 8) & ~dataDescriptorFlag;
        // Taken before the header is added, because the directory must point at the header and not
        // at the data.
        const std::size_t offset = parts.size();
        put32(parts, localHeaderSignature);
        put16(parts, zip.u16(entry + 6));
        put16(parts, flags);
        put16(parts, method);
        put32(parts, zip.u32(entry + 12)); // time and date
        put32(parts, crc);
        put32(parts, static_cast<std::uint32_t>(packedSize));
        put32(parts, static_cast<std::uint32_t>(size));
        put16(parts, static_cast<std::uint32_t>(nameLength));
        // The extra field is dropped, so its length must be 0 or a reader would skip into the
        // data.
        put16(parts, 0);
        parts += name;
        parts += packed;

        put32(directory, directoryEntrySignature);
        put32(directory, zip.u32(entry + 4)); // the versions made by and needed
        put16(directory, flags);
        put16(directory, method);
        put32(directory, zip.u32(entry + 12));
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(packedSize));
        put32(directory, static_cast<std::uint32_t>(size));
        put16(directory, static_cast<std::uint32_t>(nameLength));
        put32(directory, 0); // no extra field, no comment
        put32(directory, 0); // disk 0, internal attributes
        put32(directory, zip.u32(entry + 38));
        put32(directory, static_cast<std::uint32_t>(offset));
        directory += name;
        if (offset > 0xFFFFFFFEu)
            return "the workbook is too large to be written anew";
        // The lengths of the old entry's extra field and comment still count here, although
        // neither is copied.
        entry += directoryEntrySize + nameLength + zip.u16(entry + 30) + zip.u16(entry + 32);
    }
    if (!sheetFound)
        return "the workbook has no sheet";
    std::string out = std::move(parts);
    const std::size_t directoryAt = out.size();
    out += directory;
    put32(out, endOfDirectorySignature);
    put32(out, 0); // this disk, the directory's disk
    put16(out, static_cast<std::uint32_t>(entries));
    put16(out, static_cast<std::uint32_t>(entries));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, static_cast<std::uint32_t>(directoryAt));
    put16(out, 0);
    // Cleared so that an error left from earlier calls is not reported as this one's.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // tested after it.
    file.close();
    if (!file)
        return errno != 0 ? std::strerror(errno) : "the workbook could not be written";
    return {};
}

std::string workbookProblem(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail())
        return "the workbook cannot be read back";
    const Bytes zip{data};
    // The end record is the last thing in the file; the writer adds no comment after it.
    if (data.size() < endOfDirectorySize)
        return "the workbook is empty";
    const std::size_t end = data.size() - endOfDirectorySize;
    if (zip.u32(end) != endOfDirectorySignature)
        return "the workbook's package has no end";
    const std::size_t entries = zip.u16(end + 10);
    std::size_t entry = zip.u32(end + 16);
    bool sheetFound = false;
    std::string content;
    for (std::size_t i = 0; i < entries; ++i) {
        if (!zip.has(entry, directoryEntrySize) || zip.u32(entry) != directoryEntrySignature)
            return "the workbook's package lists its parts wrongly";
        const std::size_t nameLength = zip.u16(entry + 28);
        if (!zip.has(entry + directoryEntrySize, nameLength))
            return "the workbook's package lists its parts wrongly";
        const std::string_view name(data.data() + entry + directoryEntrySize, nameLength);
        if (std::string problem = unpack(zip, entry, content); !problem.empty())
            return problem;
        // The checksum cannot show this: a part cut short before it was packed matches its own
        // checksum. Parts with other endings, such as ".rels", are only unpacked.
        if (name.ends_with(".xml") && !endsWith(content, ">"))
            return "a part of the workbook ends in the middle";
        if (name == sheetPart) {
            sheetFound = true;
            // Stricter than the test above: a sheet cut just after "</row>" ends in ">" but fails
            // here.
            if (!endsWith(content, "</worksheet>"))
                return "the sheet ends before its last row";
        }
        // On to the next entry: the sheet's 24-byte name with no extra field or comment makes 46 +
        // 24 = 70 bytes.
        entry += directoryEntrySize + nameLength + zip.u16(entry + 30) + zip.u16(entry + 32);
    }
    return sheetFound ? std::string() : "the workbook has no sheet";
}

} // namespace jov::query
