#pragma once
// The inputs of the workbook fuzz targets as the files their readers read, shared with the test that reads
// the targets' findings again. An input that begins as a zip archive is the file itself; any other is the XML
// of the parts that the fuzzer mutates, put into a zip archive of stored (not compressed) parts, so that the
// mutations reach the XML rather than break the compression.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

namespace jov::fuzz {

inline std::string storedZip(const std::vector<std::pair<std::string, std::string_view>>& parts) {
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string out, central;
    for (const auto& [name, data] : parts) {
        const std::uint32_t crc =
            std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const std::uint32_t offset = std::uint32_t(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0); // stored
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, std::uint32_t(data.size()));
        u32(out, std::uint32_t(data.size()));
        u16(out, std::uint32_t(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, std::uint32_t(data.size()));
        u32(central, std::uint32_t(data.size()));
        u16(central, std::uint32_t(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    const std::uint32_t centralAt = std::uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, std::uint32_t(parts.size()));
    u16(out, std::uint32_t(parts.size()));
    u32(out, std::uint32_t(central.size()));
    u32(out, centralAt);
    u16(out, 0);
    return out;
}

// The input's pieces between NUL bytes: the first, second ... part of a workbook.
inline std::vector<std::string_view> pieces(std::string_view bytes, std::size_t most) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < most) {
        const std::size_t nul = bytes.find('\0');
        if (nul == std::string_view::npos)
            break;
        out.push_back(bytes.substr(0, nul));
        bytes.remove_prefix(nul + 1);
    }
    out.push_back(bytes);
    return out;
}

namespace inputs {
const char contentTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
const char workbook[] =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr date1904=\"1\"/>"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char rels[] =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats"
    ".org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";
} // namespace inputs

// .xlsx: the worksheet's XML, then after a NUL byte the shared strings', then the styles'.
inline std::string xlsxInput(std::string_view bytes) {
    if (bytes.substr(0, 2) == "PK")
        return std::string(bytes);
    const auto p = pieces(bytes, 3);
    return storedZip({
        {"[Content_Types].xml", inputs::contentTypes},
        {"xl/workbook.xml", inputs::workbook},
        {"xl/_rels/workbook.xml.rels", inputs::rels},
        {"xl/worksheets/sheet1.xml", p[0]},
        {"xl/sharedStrings.xml", p.size() > 1 ? p[1] : std::string_view("<sst/>")},
        {"xl/styles.xml", p.size() > 2 ? p[2] : std::string_view("<styleSheet/>")},
    });
}

// .ods: content.xml, then after a NUL byte styles.xml.
inline std::string odsInput(std::string_view bytes) {
    if (bytes.substr(0, 2) == "PK")
        return std::string(bytes);
    const auto p = pieces(bytes, 2);
    std::vector<std::pair<std::string, std::string_view>> parts = {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"content.xml", p[0]},
    };
    if (p.size() > 1)
        parts.emplace_back("styles.xml", p[1]);
    return storedZip(parts);
}

// Reads every line of a sheet as the conversion does, and some cells beyond.
template <class Sheet> std::size_t readAll(const Sheet& s, std::size_t (*line)(const Sheet&, std::uint32_t)) {
    std::size_t total = 0;
    if (!s.hasRows())
        return 0;
    for (std::uint32_t r = 0; r <= s.lastRow(); ++r) {
        if (!s.rowHasCells(r))
            continue;
        total += line(s, r);
        total += s.cellText(r, 255).size() + s.cellText(r, 16383).size();
    }
    return total;
}

} // namespace jov::fuzz
