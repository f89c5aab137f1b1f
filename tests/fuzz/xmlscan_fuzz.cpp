// The scanner of plain XML that reads the rows of big workbook parts, against expat (tests/fuzz/xmlscan_check.h):
// any piece the scanner reads must give what expat gives, and the .xlsx and .ods readers the same cells in
// pieces as in one go. A disagreement, a crash, a sanitizer report, a leak or a hang is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/xmlscan_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& wrong : {jov::fuzz::scannerDisagrees(bytes), jov::fuzz::piecesDisagree(bytes)})
        if (!wrong.empty()) {
            std::fprintf(stderr, "%s\n", wrong.c_str());
            std::abort();
        }
    return 0;
}
