// Every file that once made the import preview's fuzz target fail, and every seed of its corpus,
// through the target's own check: rows in proportion to the file, or a clear error.
#include "tests/fuzz/preview_check.h"

#include "tests/common/temp_workdir.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(PreviewFuzzRegressions, EveryKeptFileGivesRowsOrAClearError) {
    const std::filesystem::path fixtures(JOV_FIXTURES_DIR);
    int seen = 0;
    for (const auto& folder : {fixtures / "fuzz-regressions" / "preview", fixtures / "fuzz-seeds" / "preview"})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md")
                continue;
            ++seen;
            EXPECT_EQ(jov::fuzz::previewFault(entry.path(), jov::test::readFile(entry.path())), "") << entry.path();
        }
    EXPECT_GT(seen, 0);
}
