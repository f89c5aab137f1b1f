// A notes value of millions of characters without a blank, in the first row of each table: each
// maintenance window still opens at once, shows the value whole, and writes it back unchanged.

#include "tests/common/window_fixture.h"

#include "dbui/db_memo.h"
#include "tests/common/open_time.h"

#include <cstdio>

namespace jov::test {
namespace {

TEST_F(MaintainTest, ALongValueWithoutBlanksOpensEachWindowAtOnce) {
    struct Case {
        int length;
        double seconds;
    };
    for (const Case c : {Case{1'000'000, 0.3}, Case{10'000'000, 2.0}}) {
        SCOPED_TRACE(c.length);
        jov_idx.reset();
        subjects.reset();
        authors.reset();
        for (const char* table : {"authors", "subjects", "jov_idx"})
            execSql(db(), std::string("update ") + table + " set notes = replace(hex(zeroblob(" +
                              std::to_string(c.length / 2) + ")), '0', 'x') where rowid = (select min(rowid) from " +
                              table + ")");
        const QString value(c.length, QLatin1Char('x'));
        const auto open = [&](auto& window) {
            return secondsToOpen(
                [&] {
                    window = std::make_unique<typename std::decay_t<decltype(window)>::element_type>(main.get());
                    window->FormCreate();
                    window->showWindow();
                },
                [&] { return window.get(); });
        };
        const double a = open(authors), s = open(subjects), j = open(jov_idx);
        EXPECT_LT(a, openBound(c.seconds));
        EXPECT_LT(s, openBound(c.seconds));
        EXPECT_LT(j, openBound(c.seconds));
        EXPECT_TRUE(authors->DBM_notes->text() == value);
        EXPECT_TRUE(subjects->DBM_notes->text() == value);
        EXPECT_TRUE(jov_idx->DBM_notes->text() == value);
        std::printf("  %d characters: authors %.3f s, subjects %.3f s, index entry %.3f s\n", c.length, a, s, j);
    }
    // Nothing typed: the program's end writes nothing over the value.
    endProgram();
    for (const char* table : {"authors", "subjects", "jov_idx"})
        EXPECT_EQ(queryValue(db(), std::string("select count(*) from ") + table +
                                       " where notes = replace(hex(zeroblob(5000000)), '0', 'x')"),
                  "1")
            << table;
    EXPECT_EQ(reported(), "");
}

} // namespace
} // namespace jov::test
