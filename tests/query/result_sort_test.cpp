// The query window's result sorted by a click on a grid column title and copied with Ctrl+C, as a
// user does it: the form view and the navigator follow the rows as shown, and a new query starts
// in its statement's order.
#include "tests/common/grid_clicks.h"
#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

using namespace jov::test;

namespace {

using ResultSortTest = QueryWindowTest;

// The lines of the result as it stands.
std::vector<int> shownLines(const jov::TableDataset& ds) {
    std::vector<int> lines;
    const int line = ds.fieldIndex("line");
    for (int r = 0; r < ds.recordCount(); ++r)
        lines.push_back(int(std::get<std::int64_t>(ds.value(r, line))));
    return lines;
}

} // namespace

TEST_F(ResultSortTest, TheResultSortsByATitleAndTheFormViewFollowsTheRowsAsShown) {
    jov::DBGrid& grid = *win->DBG_manyrows;
    jov::TableDataset& ds = win->Sqlite3DS_v_jov_idx;
    win->DBN_jov_idx_query->click(jov::DBNavigator::Next);
    win->DBN_jov_idx_query->click(jov::DBNavigator::Next); // line 3
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    ASSERT_TRUE(grid.isVisible());
    const std::string logBefore = log();

    // author_name: Ann O'Neil, Bob  Lathe, John Smith, each in line order.
    clickTitle(grid, 4);
    EXPECT_EQ(shownLines(ds), (std::vector<int>{2, 5, 8, 10, 4, 7, 1, 3, 6, 9}));
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 4);
    EXPECT_EQ(ds.recNo(), 7);
    EXPECT_EQ(grid.currentIndex().row(), 7);
    clickTitle(grid, 4);
    EXPECT_EQ(shownLines(ds), (std::vector<int>{1, 3, 6, 9, 4, 7, 2, 5, 8, 10}));
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(grid.currentIndex().row(), 1);

    // The form view shows the same row, and "next" is the next row as shown.
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    EXPECT_EQ(win->DBE_line->text(), "3");
    win->DBN_jov_idx_query->click(jov::DBNavigator::Next);
    EXPECT_EQ(win->DBE_line->text(), "6");
    win->DBN_jov_idx_query->click(jov::DBNavigator::Last);
    EXPECT_EQ(win->DBE_line->text(), "10");

    // issue: line 9 has none, and stays last in both directions.
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    clickTitle(grid, 0);
    EXPECT_EQ(shownLines(ds), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 9}));
    clickTitle(grid, 0);
    EXPECT_EQ(shownLines(ds), (std::vector<int>{10, 8, 7, 6, 5, 4, 3, 2, 1, 9}));
    EXPECT_EQ(win->DBE_line->text(), "10");

    // Sorting ran no statement and logged none.
    EXPECT_EQ(log(), logBefore);
    EXPECT_EQ(count(), "10");

    // A new query comes in its statement's order.
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    enterCriteria();
    run();
    EXPECT_FALSE(ds.ordered());
    std::vector<int> statementLines;
    for (const std::string& l : Sql(dir.file("JOV_idx.db")).rows("Select line from v_jov_idx where 1 = 1"))
        statementLines.push_back(std::stoi(l));
    EXPECT_EQ(shownLines(ds), statementLines);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(errors(), "");
}

TEST_F(ResultSortTest, CtrlCCopiesTheSelectedRowsUnderTheGridsTitles) {
    jov::DBGrid& grid = *win->DBG_manyrows;
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    clickTitle(grid, 1); // year, in line order within a year: lines 1 2 3 4 ...
    clickRow(grid, 0);
    clickRow(grid, 2, Qt::ControlModifier);
    clickRow(grid, 5, Qt::ControlModifier);
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromUtf8("issue\tyear\tmonth\tpage\tauthor_name\tsubject\tkey_word\tarticle_title\tnotes\n"
                                "1\t1990\tMay\t10\tJohn Smith\tLathe work\tlathe; chuck\tA simple lathe\t\n"
                                "4\t1991\tJan\t5\tJohn Smith\tClocks\tclock\tClock  gears\t\"two\nlines\"\n"
                                "100\t2000\tApr\t8\tJohn Smith\tLathe work\tx\tBig\tMüller Ærø\n"));
}
