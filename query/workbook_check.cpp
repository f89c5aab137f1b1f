/*
 * Reads the whole file into memory and walks the zip package from its end: the end record gives
 * the directory, and each directory entry leads to a part that is unpacked and checked. The first
 * problem found ends the walk and is returned as text; an empty string means success throughout.
 */
#include "query/workbook_check.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace jov::query {

namespace {

constexpr std::uint32_t endOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t directoryEntrySignature = 0x02014b50;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::size_t endOfDirectorySize = 22;
constexpr std::size_t directoryEntrySize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::string_view sheetPart = "xl/worksheets/sheet1.xml";

// A view over the file's bytes that holds only a reference, so the string must outlive it. u16 and
// u32 do not check bounds: the range must be proved first.
struct Bytes {
    const std::string& data;
    // Subtracting from the size, instead of adding at and n, keeps a huge n read from the file
    // from wrapping round and passing.
    bool has(std::size_t at, std::size_t n) const { return at <= data.size() && n <= data.size() - at; }
    std::uint32_t u16(std::size_t at) const {
        // The low byte comes first: 0x50 0x4b reads as 0x4b50. The unsigned casts stop bytes from
        // 0x80 up from spreading their sign.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

// The part's bytes unpacked, or why they cannot be.
std::string unpack(const Bytes& zip, std::size_t entry, std::string& content) {
    const std::uint32_t method = zip.u16(entry + 10);
    const std::uint32_t crc = zip.u32(entry + 16);
    const std::size_t packed = zip.u32(entry + 20);
    const std::size_t size = zip.u32(entry + 24);
    const std::size_t local = zip.u32(entry + 42);
    if (!zip.has(local, localHeaderSize) || zip.u32(local) != localHeaderSignature)
        return "a part of the package is missing";
    // The local header has its own name and extra lengths, which may differ from the directory's.
    // With a header at 0, a 24-byte name and no extra field, the data starts at 30 + 24 = 54.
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
        // Negative window bits ask zlib for raw deflate data, which is how a zip stores it,
        // without the zlib header and trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return "the package cannot be unpacked";
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data.data() + start));
        z.avail_in = static_cast<uInt>(packed);
        z.next_out = reinterpret_cast<Bytef*>(content.data());
        z.avail_out = static_cast<uInt>(size);
        const int rc = inflate(&z, Z_FINISH);
        // The output buffer has exactly the recorded size, so one call must finish: longer data
        // cannot reach the stream's end, and shorter data leaves total_out below size.
        const bool whole = rc == Z_STREAM_END && z.total_out == size;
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

bool endsWith(std::string_view text, std::string_view end) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

std::string workbookProblem(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail())
        return "the workbook cannot be read back";
    const Bytes zip{data};
    // The end record is the last thing in the file; the writer adds no comment after it.
    if (data.size() < endOfDirectorySize)
        return "the workbook is empty";
    // A file of exactly 22 bytes puts the end record at offset 0; it then lists no parts and is
    // reported as having no sheet.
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
        if (name.ends_with(".xml") && !endsWith(content, ">"))
            return "a part of the workbook ends in the middle";
        if (name == sheetPart) {
            sheetFound = true;
            // This is stricter than the test for ">" above, which a sheet cut just after a closing
            // row tag would pass.
            if (!endsWith(content, "</worksheet>"))
                return "the sheet ends before its last row";
        }
        // The next entry follows this one's name, extra field and comment: a 24-byte name with
        // neither of the others moves on by 46 + 24 = 70.
        entry += directoryEntrySize + nameLength + zip.u16(entry + 30) + zip.u16(entry + 32);
    }
    return sheetFound ? std::string() : "the workbook has no sheet";
}

} // namespace jov::query
