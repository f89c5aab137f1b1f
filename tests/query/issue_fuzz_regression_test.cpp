// Every text that once made the Issue condition language's fuzz target fail, and every seed of its
// corpus, through the target's own check: no condition, a condition of fixed fragments and the text's
// digits, or "incomplete".
#include "tests/fuzz/issue_check.h"

#include "tests/common/temp_workdir.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(IssueFuzzRegressions, EveryKeptTextGivesFixedFragmentsOrIncomplete) {
    const std::filesystem::path fixtures(JOV_FIXTURES_DIR);
    int seen = 0;
    for (const auto& folder : {fixtures / "fuzz-regressions" / "issue", fixtures / "fuzz-seeds" / "issue"})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md")
                continue;
            ++seen;
            EXPECT_EQ(jov::fuzz::issueFault(jov::test::readFile(entry.path())), "") << entry.path();
        }
    EXPECT_GT(seen, 0);
}
