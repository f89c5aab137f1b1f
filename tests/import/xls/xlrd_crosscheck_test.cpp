// The reader against an independent one (xlrd) on a big generated workbook whose shared strings run
// over some 1,800 CONTINUE records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "import/xls/workbook.h"
#include "tests/common/numeric_locale.h"
#include "tests/common/temp_workdir.h"

namespace {

// Generates a workbook with one Python script, dumps it with another, then compares the reader's
// cell texts with that dump. The dump is one string: 0x1E stands between rows and 0x1F between
// cells. The scripts and open() use relative names while the dump is read through dir, so the test
// depends on dir being the working folder.
class XlsCrossCheck : public jov::test::WithDecimalPoint {};

// Keeps empty pieces, so n separators give n + 1 pieces and an empty cell still holds its column.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        // At the last piece the count is huge, and substr cuts it to the end of the string.
        out.push_back(s.substr(start, at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

TEST_F(XlsCrossCheck, BigWorkbookReadsAsXlrdReadsIt) {
    jov::test::TempWorkdir dir;
    const std::string src = JOV_SOURCE_DIR;
    const std::string make = "/usr/bin/python3 " + src + "/bench/import/make_big_workbook.py big.xls 50000";
    const std::string dump = "/usr/bin/python3 " + src + "/tests/import/xls/xlrd_dump.py big.xls > xlrd.txt";
    if (std::system(make.c_str()) != 0 || std::system(dump.c_str()) != 0)
        GTEST_SKIP() << "python3-xlwt or python3-xlrd is not installed";

    const jov::xls::Workbook wb = jov::xls::Workbook::open("big.xls");
    const jov::xls::Sheet& sheet = wb.firstWorksheet();
    const std::vector<std::string> rows = split(jov::test::readFile(dir.file("xlrd.txt")), '\x1e');
    // Rows count from 0, so 50001 rows end at row 50000.
    ASSERT_EQ(rows.size(), 50001u);
    EXPECT_EQ(sheet.lastRow(), 50000u);
    int mismatches = 0;
    // The limit is tested between rows, so 9 mismatches and a wholly wrong row can still give 18
    // reports.
    for (std::uint32_t r = 0; r < rows.size() && mismatches < 10; ++r) {
        const std::vector<std::string> cells = split(rows[r], '\x1f');
        ASSERT_EQ(cells.size(), 9u);
        for (std::uint32_t c = 0; c < 9; ++c)
            if (sheet.cellText(r, c) != cells[c]) {
                ADD_FAILURE() << "row " << r << " col " << c << ": " << sheet.cellText(r, c) << " vs " << cells[c];
                ++mismatches;
            }
    }
}

} // namespace
