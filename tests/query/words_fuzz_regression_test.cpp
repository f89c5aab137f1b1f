// Every seed of the Words criterion's fuzz corpus, and every text that once made its target fail,
// through the target's own check: no condition, or an expression of quoted phrases that the word
// index accepts.
#include "tests/fuzz/words_check.h"

#include "tests/common/temp_workdir.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(WordsFuzzRegressions, EveryKeptTextGivesAnAcceptedExpressionOrNone) {
    const std::filesystem::path fixtures(JOV_FIXTURES_DIR);
    int seen = 0;
    for (const auto& folder : {fixtures / "fuzz-regressions" / "words", fixtures / "fuzz-seeds" / "words"}) {
        if (!std::filesystem::exists(folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md")
                continue;
            ++seen;
            EXPECT_EQ(jov::fuzz::wordsFault(jov::test::readFile(entry.path())), "") << entry.path();
        }
    }
    EXPECT_GT(seen, 0);
}
