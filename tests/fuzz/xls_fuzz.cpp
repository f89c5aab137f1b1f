// Any bytes through the workbook reader and the line building of the conversion; then, through a file,
// the whole conversion. A crash, a sanitizer report, a leak, a hang or an oversized allocation is a finding;
// a WorkbookError is the expected answer to a broken file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "import/xls/excel2csv.h"
#include "import/xls/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const jov::xls::Workbook wb = jov::xls::Workbook::fromBytes(bytes, "fuzz.xls");
        std::size_t total = 0;
        for (const jov::xls::Sheet& s : wb.worksheets()) {
            if (!s.hasRows())
                continue;
            for (std::uint32_t r = 0; r <= s.lastRow(); ++r) {
                if (!s.rowHasCells(r))
                    continue;
                total += jov::csvLine(s, r).size();
                total += s.cellText(r, 255).size();
            }
        }
        if (total == std::size_t(-1))
            std::abort();
    } catch (const jov::WorkbookError&) {
    }

    // The conversion reads from a file: an anonymous in-memory one, reached through /proc.
    static const int fd = memfd_create("xls_fuzz", 0);
    if (fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == ssize_t(size)) {
        try {
            jov::excelToCsv("/proc/self/fd/" + std::to_string(fd), "/dev/null");
        } catch (const jov::WorkbookError&) {
        }
    }
    return 0;
}
