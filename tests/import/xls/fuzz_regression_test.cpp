// Every input that once made the fuzzer fail, through the reader and the conversion: each must give
// its cells or a WorkbookError, nothing else; those whose answer is known must give that answer. The
// fuzzer's seeds from other writers are whole workbooks: each must be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "import/xls/excel2csv.h"
#include "import/xls/workbook.h"
#include "tests/common/temp_workdir.h"

namespace {

// Inputs whose directory declares a stream far larger than its sector chain covers.
const std::map<std::string, std::string> knownRefusals = {
    {"crash-165be50f31ea69e426850bfb8fca802a4c023bd0", "is damaged or truncated: a stream is larger than the file"},
    {"crash-69eb83ebd956ee2fe4d46e0ac287cab95601b4cf", "is damaged or truncated: a stream is larger than the file"},
    {"crash-e81bb53e21c3400182d2e4e0f956aa627e3e6ed4", "is damaged or truncated: a stream is larger than the file"},
};

// Builds the text of each row in each sheet and drops it; what matters is that nothing but a
// WorkbookError comes out. hasRows is asked before lastRow, so a sheet without rows is skipped,
// and the last row itself is included.
void readEveryLine(const jov::xls::Workbook& wb) {
    for (const jov::xls::Sheet& s : wb.worksheets())
        for (std::uint32_t r = 0; s.hasRows() && r <= s.lastRow(); ++r)
            jov::csvLine(s, r);
}

TEST(XlsFuzzRegressions, EveryKeptInputIsReadOrRefused) {
    const std::filesystem::path folder = std::filesystem::path(JOV_FIXTURES_DIR) / "fuzz-regressions";
    jov::test::TempWorkdir dir;
    int seen = 0;
    std::size_t known = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Notes in .md files and subfolders are not inputs.
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        ++seen;
        const std::string name = entry.path().filename().string();
        const std::string bytes = jov::test::readFile(entry.path());
        const auto answer = knownRefusals.find(name);
        // Adds 1 for an input listed in knownRefusals. The total is compared with the size of the
        // map after the loop, so a listed file that was renamed or removed fails the test instead
        // of going unchecked.
        known += answer != knownRefusals.end();
        try {
            readEveryLine(jov::xls::Workbook::fromBytes(bytes, name));
            // Reached only when nothing was thrown. For an input without a known answer both sides
            // are end() and the check passes; for a listed one, being read is the failure.
            EXPECT_EQ(answer, knownRefusals.end()) << name << " was read";
        } catch (const jov::WorkbookError& e) {
            if (answer != knownRefusals.end()) {
                // A listed input must be refused with the narrower WorkbookFormatError, not just
                // with some WorkbookError.
                EXPECT_NE(dynamic_cast<const jov::WorkbookFormatError*>(&e), nullptr) << e.what();
                EXPECT_NE(std::string(e.what()).find(answer->second), std::string::npos) << e.what();
            }
        }
        // The same input again, now from its path through the whole conversion. A refusal must
        // name the file and leave the output empty, even if an earlier input in the loop had
        // filled it.
        try {
            jov::excelToCsv(entry.path().string());
            EXPECT_EQ(answer, knownRefusals.end()) << name << " was converted";
        } catch (const jov::WorkbookError& e) {
            EXPECT_EQ(jov::test::readFile(dir.file("fromExcel_JOV2CSV.csv")), "") << name;
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            if (answer != knownRefusals.end()) {
                EXPECT_NE(std::string(e.what()).find(answer->second), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_EQ(known, knownRefusals.size()) << "an input with a known answer is missing from " << folder;
    // Goes into the test report for information; the number itself is not checked.
    RecordProperty("inputs", seen);
}

TEST(XlsFuzzRegressions, EverySeedFromAnotherWriterIsRead) {
    const std::filesystem::path folder = std::filesystem::path(JOV_FIXTURES_DIR) / "fuzz-seeds";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xls")
            continue;
        const std::string name = entry.path().filename().string();
        try {
            const jov::xls::Workbook wb = jov::xls::Workbook::open(entry.path().string());
            // ASSERT leaves the whole test, so firstWorksheet is not asked of a workbook that has
            // none; the remaining seeds are then not tried.
            ASSERT_FALSE(wb.worksheets().empty()) << name;
            EXPECT_TRUE(wb.firstWorksheet().hasRows()) << name;
            EXPECT_NE(wb.firstWorksheet().cellText(0, 0), "") << name;
            readEveryLine(wb);
        } catch (const jov::WorkbookError& e) {
            // Caught inside the loop, so one refused seed is reported by name and the others are
            // still read.
            ADD_FAILURE() << name << ": " << e.what();
        }
    }
}

} // namespace
