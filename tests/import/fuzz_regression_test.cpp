// Every input that once made the fuzzer fail, through the reader and the conversion: each must give
// its cells or a WorkbookError, nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import/xls/excel2csv.h"
#include "import/xls/workbook.h"
#include "tests/common/temp_workdir.h"

namespace {

TEST(XlsFuzzRegressions, EveryKeptInputIsReadOrRefused) {
    const std::filesystem::path folder = std::filesystem::path(JOV_FIXTURES_DIR) / "fuzz-regressions";
    // All inputs share this folder, where the conversion's csv is read back after a refusal.
    jov::test::TempWorkdir dir;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        ++seen;
        const std::string name = entry.path().filename().string();
        const std::string bytes = jov::test::readFile(entry.path());
        // Only WorkbookError is caught, so an exception of another type escapes and fails the
        // test.
        try {
            const jov::xls::Workbook wb = jov::xls::Workbook::fromBytes(bytes, name);
            // lastRow is inclusive, so without the hasRows test a sheet with no rows would still
            // have row 0 read.
            for (const jov::xls::Sheet& s : wb.worksheets())
                for (std::uint32_t r = 0; s.hasRows() && r <= s.lastRow(); ++r)
                    jov::csvLine(s, r);
        } catch (const jov::WorkbookError&) {
        }
        // Runs even when the reader refused the bytes, because the conversion takes the path, not
        // the workbook.
        try {
            jov::excelToCsv(entry.path().string());
        } catch (const jov::WorkbookError& e) {
            // An earlier input may have filled this csv, so a refusal must leave it empty.
            EXPECT_EQ(jov::test::readFile(dir.file("fromExcel_JOV2CSV.csv")), "") << name;
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    RecordProperty("inputs", seen);
}

} // namespace
