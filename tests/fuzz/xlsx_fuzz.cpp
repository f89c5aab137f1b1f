// The .xlsx reader and the conversion's line building. An input that begins as a zip archive is read as the
// workbook file itself; any other input is the worksheet's XML, then (after a NUL byte) the shared strings'
// and the styles', put into a workbook of stored parts. A crash, a sanitizer report, a leak, a hang or an
// oversized allocation is a finding; a WorkbookError is the answer to a broken file.
#include <cstdint>
#include <string>

#include "import/xls/excel2csv.h"
#include "import/xls/xlsx_reader.h"
#include "tests/fuzz/stored_zip.h"

namespace {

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

std::size_t line(const jov::TextSheet& s, std::uint32_t r) {
    return jov::csvLine(s, r).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string file;
    std::string_view input = bytes;
    if (bytes.substr(0, 2) != "PK") {
        const auto p = jov::fuzz::pieces(bytes, 3);
        std::vector<std::pair<std::string, std::string_view>> parts = {
            {"[Content_Types].xml", contentTypes},
            {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", rels},
            {"xl/worksheets/sheet1.xml", p[0]},
            {"xl/sharedStrings.xml", p.size() > 1 ? p[1] : std::string_view("<sst/>")},
            {"xl/styles.xml", p.size() > 2 ? p[2] : std::string_view("<styleSheet/>")},
        };
        file = jov::fuzz::storedZip(parts);
        input = file;
    }
    try {
        const jov::TextSheet sheet = jov::readXlsx(input, "fuzz.xlsx");
        if (jov::fuzz::readAll(sheet, line) == std::size_t(-1))
            std::abort();
    } catch (const jov::WorkbookError&) {
    }
    return 0;
}
