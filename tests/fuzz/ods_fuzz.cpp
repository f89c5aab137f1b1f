// The .ods reader and the conversion's line building, on a spreadsheet file or on its content.xml and
// styles.xml (tests/fuzz/workbook_inputs.h). A crash, a sanitizer report, a leak, a hang or an
// oversized allocation is a finding; a WorkbookError is the answer to a broken file.
#include <cstdint>
#include <string>

#include "import/xls/excel2csv.h"
#include "import/xls/ods_reader.h"
#include "import/xls/xml_parser.h"
#include "tests/fuzz/workbook_inputs.h"

namespace {

std::size_t line(const jov::TextSheet& s, std::uint32_t r) {
    return jov::csvLine(s, r).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every other input is read in pieces of a few rows, on threads, as a big one is.
    jov::setXmlPieces(size % 2 ? 0 : std::size_t(4) << 20, size % 4 == 1 ? 16 : 512);
    const std::string file = jov::fuzz::odsInput(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const jov::TextSheet sheet = jov::readOds(file, "fuzz.ods");
        if (jov::fuzz::readAll(sheet, line) == std::size_t(-1))
            std::abort();
    } catch (const jov::WorkbookError&) {
    }
    return 0;
}
