// A sortable grid sorted by a click on a column title, the controls of its data source following
// the rows as shown, and the selected rows copied as tab-separated text.

#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"
#include "dbui/tab_separated.h"
#include "tests/common/grid_clicks.h"
#include "tests/dbui/dbui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

namespace jov::test {
namespace {

using GridSortTest = DbuiTest;

// The grid tests address columns by position, so the order matters: clickTitle(grid, 1) lands on
// article_title and titles() reads column 1. An empty title makes the grid use the field name, as
// the copied header "issue", "Title", "notes" shows.
std::vector<DBGridColumn> indexColumns() {
    return {{"issue", "", 45}, {"article_title", "Title", 200}, {"notes", "", 120}};
}

// Reads the display text through the grid's model, row by row, so the result is the order on
// screen rather than the statement's. It needs article_title in column 1, and an empty grid gives
// an empty list.
QStringList titles(const DBGrid& grid) {
    QStringList t;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        t << grid.model()->data(grid.model()->index(r, 1), Qt::DisplayRole).toString();
    return t;
}

// Ordered by line, the titles start in exact reverse alphabetical order (Steam engines, Lathes,
// Gears, Clocks), so an ascending sort moves every row and cannot pass by accident.
TEST_F(GridSortTest, ATitleClickSortsAndTheFormAndNavigatorFollowTheRowsAsShown) {
    auto ds = table("Sqlite3DS_jov_idx", "jov_idx");
    ds->setSql("select * from jov_idx order by line");
    ds->open();
    DataSource src(ds.get());
    DBGrid grid;
    grid.setSortable(true);
    grid.setColumns(indexColumns());
    bind(grid, src);
    grid.resize(500, 200);
    DBEdit edit;
    bind(edit, src, "article_title");
    DBNavigator nav;
    nav.setDataSource(&src);
    QHeaderView* header = grid.horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    // Qt's -1 means no section: the indicator is switched on, but no column is sorted until a
    // title is clicked.
    EXPECT_EQ(header->sortIndicatorSection(), -1);

    clickRow(grid, 1); // Lathes
    // Lathes moves from row 1 to row 2, behind Clocks and Gears. The dataset's record number, the
    // grid's current index and the edit must all agree on the new place.
    clickTitle(grid, 1);
    EXPECT_EQ(titles(grid), (QStringList{"Clocks", "Gears", "Lathes", "Steam engines"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The current row stays current, where it is shown now.
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(edit.text(), "Lathes");
    // "Next" is the next row as shown.
    QTest::mouseClick(nav.button(DBNavigator::Next), Qt::LeftButton);
    EXPECT_EQ(edit.text(), "Steam engines");
    EXPECT_EQ(grid.currentIndex().row(), 3);
    // Row 3 is the last of four as shown, so there is nothing to move to, although Steam engines
    // comes first in the statement's order.
    EXPECT_FALSE(nav.button(DBNavigator::Next)->isEnabled());

    // A second click on the same title reverses the order. Steam engines stays current and goes
    // from row 3 to row 0, so the next row is Lathes again.
    clickTitle(grid, 1);
    EXPECT_EQ(titles(grid), (QStringList{"Steam engines", "Lathes", "Gears", "Clocks"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(edit.text(), "Steam engines");
    QTest::mouseClick(nav.button(DBNavigator::Next), Qt::LeftButton);
    EXPECT_EQ(edit.text(), "Lathes");

    // A third click goes back to ascending; there is no unsorted step between the two directions.
    clickTitle(grid, 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Another column starts ascending.
    clickTitle(grid, 2);
    clickTitle(grid, 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The second click on issue sorts it descending, 103 down to 100. Issues run opposite to
    // titles, so this gives the same list as titles ascending.
    clickTitle(grid, 0);
    EXPECT_EQ(titles(grid), (QStringList{"Clocks", "Gears", "Lathes", "Steam engines"}));

    // The statement read again comes in its own order, without an indicator.
    ds->close();
    ds->open();
    EXPECT_EQ(titles(grid), (QStringList{"Steam engines", "Lathes", "Gears", "Clocks"}));
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    // The new statement is set while the dataset is open, and the rows are checked after it is
    // closed and opened again.
    ds->setSql("select * from jov_idx order by article_title");
    ds->close();
    ds->open();
    EXPECT_EQ(titles(grid), (QStringList{"Clocks", "Gears", "Lathes", "Steam engines"}));
    // The rows are in title order here, but the statement put them so. ordered() tells of a sort
    // laid over the statement's order, not of an "order by" in it.
    EXPECT_FALSE(ds->ordered());
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// Sorting has to be asked for with setSortable(true). Without it a title click neither moves rows
// nor marks the dataset as ordered.
TEST_F(GridSortTest, AGridThatIsNotSortableKeepsTheStatementsOrder) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    grid.setColumns(indexColumns());
    bind(grid, src);
    clickTitle(grid, 1);
    EXPECT_EQ(titles(grid), (QStringList{"Steam engines", "Lathes", "Gears", "Clocks"}));
    EXPECT_FALSE(ds->ordered());
}

TEST_F(GridSortTest, CtrlCCopiesTheSelectedRowsInTheOrderShown) {
    execSql(file(), "update jov_idx set notes = 'first line' || char(10) || 'second \"quoted\"' where line = 3;");
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBGrid grid;
    grid.setSortable(true);
    grid.setMultiRowSelection(true);
    grid.setReadOnly(true);
    grid.setColumns(indexColumns());
    bind(grid, src);
    grid.resize(500, 200);
    clickTitle(grid, 1); // Clocks, Gears, Lathes, Steam engines
    QApplication::clipboard()->setText("before");

    // The rows are picked in the order 3, 0, 1, but the copy must list them as 0, 1, 3. The row
    // clicked last, Gears, becomes the current one.
    clickRow(grid, 3);
    clickRow(grid, 0, Qt::ControlModifier);
    clickRow(grid, 1, Qt::ControlModifier);
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 3);
    EXPECT_EQ(text(ds->fieldValue("article_title")), "Gears");
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("issue\tTitle\tnotes\n"
                                                                "103\tClocks\tn4\n"
                                                                "102\tGears\t\"first line\nsecond \"\"quoted\"\"\"\n"
                                                                "100\tSteam engines\tn1\n"));

    // Shift extends the selection from the current row.
    clickRow(grid, 1);
    // The plain click on row 1 drops the earlier selection, so Shift gives rows 1 and 2 alone.
    // Lathes has a null note, written as an empty cell after its tab.
    clickRow(grid, 2, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("issue\tTitle\tnotes\n"
                                                                "102\tGears\t\"first line\nsecond \"\"quoted\"\"\"\n"
                                                                "101\tLathes\t\n"));

    // With nothing selected the current row is copied.
    grid.selectionModel()->clearSelection();
    ds->setRecNo(2);
    // Cleared a second time because moving the current row can select it, as the navigator's move
    // below does. The copy has to fall back on the current row, not on a selection.
    grid.selectionModel()->clearSelection();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("issue\tTitle\tnotes\n101\tLathes\t\n"));

    // The navigator's move leaves one row selected.
    DBNavigator nav;
    nav.setDataSource(&src);
    clickRow(grid, 0);
    clickRow(grid, 1, Qt::ControlModifier);
    QTest::mouseClick(nav.button(DBNavigator::Last), Qt::LeftButton);
    // Stops the test here unless one row is selected, since front() on an empty list is undefined.
    ASSERT_EQ(grid.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid.selectionModel()->selectedRows().front().row(), 3);

    // Over no rows nothing is copied.
    ds->close();
    // A marker text shows that the clipboard is left alone: not even the header line may replace
    // it.
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// Every kind of value copied, byte for byte as the grid has always written it: whole numbers to the
// extremes, reals in their shortest form, texts with tabs, line breaks and quotes, accents, bytes
// that are no UTF-8, a NUL, a long text whole, empty texts and nulls, a title that holds a tab, and
// a column that shows no field.
TEST_F(GridSortTest, CtrlCWritesEachKindOfValueAsItAlwaysHas) {
    const std::string longText(2000, 'x');
    // Column b has no declared type, so SQLite stores blobs, texts and nulls in it as given. The
    // empty text in the integer column n cannot be turned into a number and stays a text.
    execSql(file(), "create table kinds (line integer primary key, n integer, r real, t text, b);"
                    "insert into kinds values (1, 0, 0.1, 'plain', X'C328FF'),"
                    "(2, -1, 1e300, 'tab\there', X'41004200'),"
                    "(3, 9223372036854775807, -2.5, 'cr' || char(13) || 'lf' || char(10) || 'end', null),"
                    "(4, -9223372036854775808, 100.0, 'say \"hi\"', ''),"
                    "(5, null, 123456789012.5, 'Zoë – naïve', 'crlf' || char(13, 10)),"
                    "(6, '', 1e-7, '', '" +
                        longText + "');");
    auto ds = table("Sqlite3DS_kinds", "kinds");
    ds->setKeyField("line");
    ds->setSql("select * from kinds order by line");
    ds->open();
    DataSource src(ds.get());
    DBGrid grid;
    grid.setMultiRowSelection(true);
    grid.setReadOnly(true);
    // The field "missing" is not in the table: its title is still written and its cells are empty,
    // so the columns after it keep their place.
    grid.setColumns({{"line", "", 30},
                     {"n", "Number", 60},
                     {"r", "", 60},
                     {"t", "Text\there", 60},
                     {"missing", "Gone", 40},
                     {"b", "", 60}});
    bind(grid, src);
    grid.resize(600, 300);
    struct Line {
        int row;
        QString text;
    };
    // Hides the helper titles() within this test. A title with a tab is quoted just as a cell is.
    const QString titles = "line\tNumber\tr\t\"Text\there\"\tGone\tb\n";
    // In row 0 the bytes C3 and FF are no valid UTF-8 and become U+FFFD each, while 28 between
    // them stays "(". Row 1 is built from QChars because a NUL would end a string literal. In row
    // 3 quotes without a tab or line break stay as they are.
    const Line lines[] = {
        {0, QString::fromUtf8("1\t0\t0.1\tplain\t\t\xEF\xBF\xBD(\xEF\xBF\xBD\n")},
        {1, QString("2\t-1\t1e+300\t\"tab\there\"\t\t") + QChar('A') + QChar(0) + QChar('B') + QChar(0) + "\n"},
        {2, "3\t9223372036854775807\t-2.5\t\"cr\rlf\nend\"\t\t\n"},
        {3, "4\t-9223372036854775808\t100\tsay \"hi\"\t\t\n"},
        {4, QString::fromUtf8("5\t\t123456789012.5\tZoë – naïve\t\t\"crlf\r\n\"\n")},
        {5, "6\t\t1e-07\t\t\t" + QString::fromStdString(longText) + "\n"},
    };
    grid.selectAll();
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QString all = titles;
    for (const Line& l : lines)
        all += l.text;
    // The clipboard and selectedRowsText() must give the same text, including the NULs and the
    // lone CR.
    EXPECT_EQ(QApplication::clipboard()->text(), all);
    EXPECT_EQ(grid.selectedRowsText(), all);

    // Rows picked one by one, and a row taken out of the selection again, in the order shown.
    grid.clearSelection();
    clickRow(grid, 4);
    clickRow(grid, 1, Qt::ControlModifier);
    clickRow(grid, 5, Qt::ControlModifier);
    clickRow(grid, 2, Qt::ControlModifier);
    // Ctrl on row 5 a second time takes it out again, leaving rows 1, 2 and 4.
    clickRow(grid, 5, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRowsText(), titles + lines[1].text + lines[2].text + lines[4].text);
    // Shift extends it from the current row.
    clickRow(grid, 3);
    clickRow(grid, 5, Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowsText(), titles + lines[3].text + lines[4].text + lines[5].text);
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

TEST(TabSeparated, ACellWithATabOrALineBreakIsQuotedWithItsQuotesDoubled) {
    struct Case {
        QString cell, written;
    };
    // A tab, CR or LF causes quoting; a quote by itself does not. So a "quote" alone is unchanged,
    // while the cell with LF and "q" is wrapped and its inner quotes are doubled.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a \"quote\" alone", "a \"quote\" alone"},
        {"tab\there", "\"tab\there\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"lf\nhere \"q\"", "\"lf\nhere \"\"q\"\"\""},
        {"crlf\r\n", "\"crlf\r\n\""},
        {QString::fromUtf8("Zoë – naïve"), QString::fromUtf8("Zoë – naïve")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tabSeparated({{c.cell}}, "\n"), c.written + "\n") << c.cell.toStdString();
        // Between two plain cells the quoting must not spill over to its neighbours. The CR LF row
        // end leaves a line break inside the cell as it was.
        EXPECT_EQ(tabSeparated({{"x", c.cell, "y"}}, "\r\n"), "x\t" + c.written + "\ty\r\n") << c.cell.toStdString();
    }
    // Without a second argument rows end with platformLineEnd, the last row included.
    EXPECT_EQ(tabSeparated({{"a", "b"}, {"1", "2"}}), QString("a\tb") + platformLineEnd + "1\t2" + platformLineEnd);
}

} // namespace
} // namespace jov::test
