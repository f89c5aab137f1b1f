// The delimited-text reader, the choice of a reader by content, and the conversion's line building, on any
// bytes. A crash, a sanitizer report, a leak, a hang or an oversized allocation is a finding; a WorkbookError
// is the answer to a file that cannot be read.
#include <cstdint>
#include <memory>
#include <string>

#include "import/xls/delimited_text_reader.h"
#include "import/xls/excel2csv.h"
#include "import/xls/workbook_kind.h"
#include "tests/fuzz/workbook_inputs.h"

namespace {

std::size_t line(const jov::TextSheet& s, std::uint32_t r) {
    return jov::csvLine(s, r).size();
}

std::size_t anyLine(const jov::CellSheet& s, std::uint32_t r) {
    return jov::csvLine(s, r).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const jov::TextSheet sheet = jov::readDelimitedText(bytes, "fuzz.csv");
        if (jov::fuzz::readAll(sheet, line) == std::size_t(-1))
            std::abort();
    } catch (const jov::WorkbookError&) {
    }
    try {
        const std::unique_ptr<jov::CellSheet> sheet = jov::readFirstSheetFromBytes(bytes, "fuzz");
        if (jov::fuzz::readAll(*sheet, anyLine) == std::size_t(-1))
            std::abort();
    } catch (const jov::WorkbookError&) {
    }
    return 0;
}
