/*
 * Drives a database navigator bar with simulated mouse clicks and keys, and checks its buttons,
 * the dataset behind it and the file on disk. Control runs from a button or key through the
 * navigator and a shared data source to the dataset, and bound edits show the result. Clicks that
 * the navigator reports are gathered in a vector, so a test can tell an operation that went
 * through from one that was stopped. Within a test the steps build on each other: the row, state
 * and pending count left by one step are where the next one starts.
 */
#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "tests/dbui/dbui_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace jov::test {
namespace {

using Nav = DBNavigator;
using NavigatorTest = DbuiTest;

// The buttons enabled, as a set, for a compact comparison.
Nav::Buttons enabledButtons(const Nav& n) {
    // Reads the ten buttons as bits 1 to 512 (1 << 0 up to 1 << 9). An eleventh button would need
    // this bound raised, and also the two loops in VisibleButtonsCanBeSet.
    Nav::Buttons on;
    for (int i = 0; i < 10; ++i)
        if (n.button(Nav::Button(1 << i))->isEnabled())
            on |= Nav::Button(1 << i);
    return on;
}

// Every button that n tells its click handler of goes into told, in order.
void recordClicks(Nav& n, std::vector<Nav::Button>& told) {
    // The connection keeps a reference to told, so the vector must still exist whenever n can emit
    // a click.
    QObject::connect(&n, &Nav::buttonClicked, [&told](Nav::Button b) { told.push_back(b); });
}

void clickButton(Nav& n, Nav::Button b) {
    QTest::mouseClick(n.button(b), Qt::LeftButton);
}

// A shown navigator over the authors, whose clicks are recorded in told.
class NavigatorOverAuthors : public DbuiTest {
protected:
    void SetUp() override {
        DbuiTest::SetUp();
        ds = opened("Sqlite3DS_authors", "authors");
        src.setDataset(ds.get());
        bind(nav, src);
        recordClicks(nav, told);
    }

    // The order matters: members are destroyed from the last to the first, so the navigator goes
    // before the data source, and the source before the dataset whose raw pointer it was given.
    std::unique_ptr<TableDataset> ds;
    DataSource src;
    Nav nav;
    std::vector<Nav::Button> told;
};

TEST_F(NavigatorTest, ButtonsAreEnabledByState) {
    // The table gets no rows, so once opened it offers only Insert and Refresh: there is no row to
    // move from, edit or delete.
    execSql(file(), "create table empty_t (pk integer primary key, name text);");
    auto ds = table("Sqlite3DS_authors", "authors");
    auto empty = table("Sqlite3DS_empty", "empty_t");
    DataSource src(ds.get());
    DataSource emptySrc(empty.get());
    Nav nav;
    nav.setDataSource(&src);
    nav.show();

    const Nav::Buttons moveUp = Nav::First | Nav::Prior, moveDown = Nav::Next | Nav::Last;
    const Nav::Buttons browse = Nav::Insert | Nav::Delete | Nav::Edit | Nav::Refresh;
    // Against browse, Edit gives way to Post and Cancel, while Insert, Delete and Refresh stay
    // enabled during an edit.
    const Nav::Buttons editing = Nav::Insert | Nav::Delete | Nav::Post | Nav::Cancel | Nav::Refresh;

    struct Case {
        const char* what;
        std::function<void()> step;
        Nav::Buttons expected;
    };
    // The cases share one dataset and run in order, so they can't be moved about freely. "editing
    // the last row" expects moveUp without moveDown only because the case before it called last().
    const Case cases[] = {
        {"closed", [] {}, {}},
        {"opened on the first row", [&] { ds->open(); }, moveDown | browse},
        {"on the middle row", [&] { ds->next(); }, moveUp | moveDown | browse},
        {"on the last row", [&] { ds->last(); }, moveUp | browse},
        {"editing the last row", [&] { ds->edit(); }, moveUp | editing},
        {"after cancel", [&] { ds->cancel(); }, moveUp | browse},
        {"inserting after the last row", [&] { ds->insert(); }, moveUp | editing},
        {"closed again",
         [&] {
             // Ends the insert begun by the case before, so that no unposted row is left when the
             // dataset closes.
             ds->cancel();
             ds->close();
         },
         {}},
        {"an empty dataset",
         [&] {
             nav.setDataSource(&emptySrc);
             empty->open();
         },
         Nav::Insert | Nav::Refresh},
        {"no data source", [&] { nav.setDataSource(nullptr); }, {}},
    };
    for (const auto& c : cases) {
        c.step();
        // Compared as integers, so a failure prints the two bit masks next to the case's name.
        EXPECT_EQ(int(enabledButtons(nav)), int(c.expected)) << c.what;
    }
}

TEST_F(NavigatorOverAuthors, ButtonsCallTheirOperationAndTellTheClickHandler) {

    // The dataset starts on row 0 of 3, and every move lands on another row (2, 1, 0, 1), so a
    // button that did nothing would fail its check.
    clickButton(nav, Nav::Last);
    EXPECT_EQ(ds->recNo(), 2);
    clickButton(nav, Nav::Prior);
    EXPECT_EQ(ds->recNo(), 1);
    clickButton(nav, Nav::First);
    EXPECT_EQ(ds->recNo(), 0);
    clickButton(nav, Nav::Next);
    EXPECT_EQ(ds->recNo(), 1);
    clickButton(nav, Nav::Edit);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    ds->setFieldValue("author_name", std::string("Bo Marshall"));
    clickButton(nav, Nav::Post);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(text(ds->fieldValue("author_name")), "Bo Marshall");
    clickButton(nav, Nav::Insert);
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    clickButton(nav, Nav::Cancel);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    // The cancelled insert leaves no row behind.
    EXPECT_EQ(ds->recordCount(), 3);

    std::vector<Nav::Button> expected = {Nav::Last, Nav::Prior, Nav::First,  Nav::Next,
                                         Nav::Edit, Nav::Post,  Nav::Insert, Nav::Cancel};
    EXPECT_EQ(told, expected);
    // A disabled button does nothing and tells nobody.
    clickButton(nav, Nav::Cancel);
    // The Cancel before it returned the dataset to browsing, which disabled the button, so the
    // count stays at 8.
    EXPECT_EQ(told.size(), expected.size());
    EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(NavigatorOverAuthors, DeleteAsksFirst) {

    // Sets the answer to the coming question: no here, so the row stays and nothing becomes
    // pending.
    desktop.confirmAnswers = {false};
    clickButton(nav, Nav::Delete);
    EXPECT_EQ(desktop.confirmations, QStringList{"Delete record?"});
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->pendingCount(), 0u);

    desktop.confirmAnswers = {true};
    clickButton(nav, Nav::Delete);
    EXPECT_EQ(desktop.confirmations.size(), 2);
    EXPECT_EQ(ds->recordCount(), 2);
    // After the first row is deleted, the row that followed it is the current one.
    EXPECT_EQ(text(ds->fieldValue("author_name")), "Bo Marsh");
    EXPECT_EQ(ds->pendingCount(), 1u);
    // The refused delete is reported too: the click handler hears of both clicks, though only the
    // second removed a row.
    EXPECT_EQ((std::vector<Nav::Button>{Nav::Delete, Nav::Delete}), told);

    // A new row not yet posted is dropped, not deleted.
    clickButton(nav, Nav::Insert);
    clickButton(nav, Nav::Delete);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->pendingCount(), 1u);
    // A row being edited is deleted with its typed change, which is never posted.
    ds->edit();
    ds->setFieldValue("author_name", Value{std::string("Typed")});
    clickButton(nav, Nav::Delete);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_NE(text(ds->fieldValue("author_name")), "Typed");
    EXPECT_EQ(ds->pendingCount(), 2u);
    // Nothing reached the file.
    EXPECT_EQ(querySql(file(), "select count(*) from authors"), "3");
}

TEST_F(NavigatorOverAuthors, RefreshPostsAndRedisplaysWithoutReadingOrWritingTheFile) {
    DBEdit edit;
    bind(edit, src, "author_name");

    // Another program changes the file after the rows were read.
    execSql(file(), "update authors set author_name = 'Changed outside' where pk_authors = 1;"
                    "insert into authors values (4, 'Dee Oak', null, null);");

    // Typing replaces the whole name, and the keys themselves put the dataset into Edit. Without
    // that state Refresh would have nothing to post, hence the ASSERT.
    edit.selectAll();
    QTest::keyClicks(&edit, "Ada Lane-Smith");
    ASSERT_EQ(ds->state(), DatasetState::Edit);
    clickButton(nav, Nav::Refresh);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    // The file now holds four authors; a count of 3 shows that the rows were not read again.
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(edit.text(), "Ada Lane-Smith");
    // Leaving the row and coming back makes the edit show the dataset's value, not merely the text
    // left in it from typing.
    ds->next();
    ds->first();
    EXPECT_EQ(edit.text(), "Ada Lane-Smith");
    // The posted edit is pending, not written.
    EXPECT_EQ(ds->pendingCount(), 1u);
    EXPECT_EQ(querySql(file(), "select author_name from authors where pk_authors = 1"), "Changed outside");

    // Refresh in browse mode only redisplays.
    clickButton(nav, Nav::Refresh);
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(edit.text(), "Ada Lane-Smith");
}

TEST_F(NavigatorOverAuthors, VisibleButtonsCanBeSet) {
    nav.resize(230, 33);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(nav.button(Nav::Button(1 << i))->isVisible());

    // Cancel is in the set although it is disabled while browsing: being shown and being enabled
    // are separate.
    const Nav::Buttons query = Nav::First | Nav::Prior | Nav::Next | Nav::Last | Nav::Cancel | Nav::Refresh;
    nav.setVisibleButtons(query);
    EXPECT_EQ(int(nav.visibleButtons()), int(query));
    // Delivers waiting events first, so that a layout change still in the queue is done before the
    // widths are read.
    QApplication::processEvents();
    int shownWidth = 0;
    for (int i = 0; i < 10; ++i) {
        auto b = Nav::Button(1 << i);
        EXPECT_EQ(nav.button(b)->isVisible(), query.testFlag(b)) << i;
        if (nav.button(b)->isVisible())
            shownWidth += nav.button(b)->width();
    }
    // The shown buttons share the navigator's width.
    EXPECT_GE(shownWidth, 220);
}

TEST_F(NavigatorTest, AFailedPostIsReportedAndTheEditStays) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    Nav nav;
    DBEdit edit;
    bind(nav, src);
    bind(edit, src, "line");
    std::vector<Nav::Button> told;
    recordClicks(nav, told);

    edit.selectAll();
    QTest::keyClicks(&edit, "x1");
    clickButton(nav, Nav::Post);
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    // The click handler is not told of a post that failed.
    EXPECT_TRUE(told.empty());
    // Moving on tries to post too, and stays on the row.
    clickButton(nav, Nav::Next);
    EXPECT_EQ(desktop.errors.size(), 2);
    EXPECT_EQ(ds->recNo(), 0);
}

// A window that holds a navigator over the index lines, an edit and a read-only memo, shown and
// active, so that the navigator's keys reach it.
class NavigatorKeys : public DbuiTest {
protected:
    void SetUp() override {
        DbuiTest::SetUp();
        ds = opened("Sqlite3DS_jov_idx", "jov_idx");
        src.setDataset(ds.get());
        nav = new Nav(&window);
        nav->setDataSource(&src);
        nav->setGeometry(0, 0, 305, 33);
        edit = new DBEdit(&window);
        edit->setDataSource(&src);
        edit->setDataField("line");
        edit->move(0, 40);
        memo = new DBMemo(&window);
        memo->setDataSource(&src);
        memo->setDataField("article_title");
        memo->setDataReadOnly(true);
        memo->move(0, 80);
        recordClicks(*nav, told);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. If the wait fails, the ASSERT ends the set-up and
        // the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // QTest sends the key to from whichever widget has the focus, so the tests set the focus first
    // to make the two agree.
    void press(QWidget* from, Qt::Key key) { QTest::keyClick(from, key, Qt::ControlModifier); }

    std::unique_ptr<TableDataset> ds;
    DataSource src;
    // Owns the three controls below as their parent and deletes them. Declared after src and ds,
    // it is destroyed before them.
    QWidget window;
    Nav* nav = nullptr;
    DBEdit* edit = nullptr;
    DBMemo* memo = nullptr;
    std::vector<Nav::Button> told;
};

TEST_F(NavigatorKeys, AKeyDoesWhatAClickDoesWithItsErrorReport) {
    edit->setFocus();
    press(edit, Qt::Key_PageDown);
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(told, std::vector<Nav::Button>{Nav::Next});

    // An edit that cannot be posted stops the move, and the error is reported as for a click.
    edit->selectAll();
    QTest::keyClicks(edit, "x1");
    press(edit, Qt::Key_PageUp);
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(ds->recNo(), 1);
    // Still the one Next from the first key; the stopped Prior added nothing.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(NavigatorKeys, OnlyTheKeyOfAShownButtonActs) {
    nav->setVisibleButtons(Nav::allButtons() & ~Nav::Buttons(Nav::Next));
    edit->setFocus();
    press(edit, Qt::Key_PageDown);
    EXPECT_EQ(ds->recNo(), 0);
    memo->setFocus();
    press(memo, Qt::Key_PageDown);
    EXPECT_EQ(ds->recNo(), 0);
    EXPECT_TRUE(told.empty());
}

TEST_F(NavigatorKeys, AReadOnlyMemoKeepsCtrlHomeAndEndForItsText) {
    // Starts on row 1 of 4, neither first nor last, so a Ctrl+End or Ctrl+Home that reached the
    // navigator would change recNo to 3 or 0.
    ds->next();
    memo->setFocus();
    press(memo, Qt::Key_End);
    EXPECT_EQ(ds->recNo(), 1);
    // The cursor stands behind the last letter of this row's title, at position 6.
    EXPECT_EQ(memo->textCursor().position(), QString("Lathes").size());
    press(memo, Qt::Key_Home);
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(memo->textCursor().position(), 0);
    EXPECT_TRUE(told.empty());

    // Out of the memo the keys are the navigator's again.
    nav->button(Nav::Refresh)->setFocus();
    press(nav->button(Nav::Refresh), Qt::Key_End);
    EXPECT_EQ(ds->recNo(), 3);
    press(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(ds->recNo(), 0);
}

} // namespace
} // namespace jov::test
