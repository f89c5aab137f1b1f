// The .ods reader and the conversion's line building. An input that begins as a zip archive is read as the
// spreadsheet file itself; any other input is its content.xml, then (after a NUL byte) its styles.xml, put
// into a spreadsheet of stored parts. A crash, a sanitizer report, a leak, a hang or an oversized allocation
// is a finding; a WorkbookError is the answer to a broken file.
#include <cstdint>
#include <string>

#include "import/xls/excel2csv.h"
#include "import/xls/ods_reader.h"
#include "tests/fuzz/stored_zip.h"

namespace {

std::size_t line(const jov::TextSheet& s, std::uint32_t r) {
    return jov::csvLine(s, r).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string file;
    std::string_view input = bytes;
    if (bytes.substr(0, 2) != "PK") {
        const auto p = jov::fuzz::pieces(bytes, 2);
        std::vector<std::pair<std::string, std::string_view>> parts = {
            {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml", p[0]},
        };
        if (p.size() > 1)
            parts.emplace_back("styles.xml", p[1]);
        file = jov::fuzz::storedZip(parts);
        input = file;
    }
    try {
        const jov::TextSheet sheet = jov::readOds(input, "fuzz.ods");
        if (jov::fuzz::readAll(sheet, line) == std::size_t(-1))
            std::abort();
    } catch (const jov::WorkbookError&) {
    }
    return 0;
}
