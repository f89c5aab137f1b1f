// A notes value of millions of characters without a blank, in the first row: the query window
// still opens at once, in form view and in grid view, and shows the value whole in its memo.

#include "tests/common/window_fixture.h"

#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "tests/common/open_time.h"

#include <cstdio>

namespace jov::test {
namespace {

TEST_F(QueryWindowTest, ALongValueWithoutBlanksOpensAtOnceInBothViews) {
    struct Case {
        int length;
        double seconds;
    };
    for (const Case c : {Case{1'000'000, 0.3}, Case{10'000'000, 2.0}}) {
        SCOPED_TRACE(c.length);
        execSql(databasePath(), "update jov_idx set notes = replace(hex(zeroblob(" + std::to_string(c.length / 2) +
                                    ")), '0', 'x') where line = 1");
        win.reset();
        const double form = secondsToOpen(
            [&] {
                win = std::make_unique<Tv_jov_idx_query_g>(main.get());
                win->FormCreate();
                win->showWindow();
            },
            [&] { return win.get(); });
        EXPECT_LT(form, openBound(c.seconds));
        EXPECT_TRUE(win->DBM_notes->isVisible());
        EXPECT_TRUE(win->DBM_notes->text() == QString(c.length, QLatin1Char('x')));

        const double grid = secondsToOpen([&] { win->Btn_BrowseClick(); }, [&] { return win.get(); });
        EXPECT_LT(grid, openBound(c.seconds));
        ASSERT_TRUE(win->DBG_manyrows->isVisible());
        const QModelIndex cell = win->DBG_manyrows->model()->index(0, 8);
        EXPECT_EQ(win->DBG_manyrows->model()->headerData(8, Qt::Horizontal).toString(), "notes");
        EXPECT_TRUE(cell.data().toString() == QString(DBGridModel::cellTextLimit, QLatin1Char('x')) + QChar(0x2026));
        win->Btn_BrowseClick();
        std::printf("  %d characters: form view %.3f s, grid view %.3f s\n", c.length, form, grid);
    }
    EXPECT_EQ(desktop.errors.join("\n").toStdString(), "");
}

} // namespace
} // namespace jov::test
