/*
 * Sets up what a QueryWindowTest works on: a database file first, then a main window, then the
 * query window, whose FormCreate needs that file to be there. enterCriteria and run press the real
 * buttons, so a disabled one does nothing. Teardown goes the other way round.
 */
#include "query_fixture.h"

namespace jov::test {

// Authors 1, 2 and 3 have 4, 4 and 2 lines, subjects 1, 2 and 3 have 4, 3 and 3; expected counts
// in the tests rest on this.
void fillFixtureIndex(const std::filesystem::path& db) {
    execSql(db, R"(
insert into authors values (1, 'John Smith', null), (2, 'Ann O''Neil', null), (3, 'Bob  Lathe', 'two blanks');
insert into subjects values (1, 'Lathe work', null), (2, 'Milling', null), (3, 'Clocks', null);
insert into jov_idx values
 (1, 1, 1, 1990, 'May', 10, 1, 1, 'lathe; chuck', 'A simple lathe', null),
 (2, 2, 3, 1990, 'July', 12, 2, 2, 'mill', 'Milling it''s easy', 'note one'),
 (3, 3, 4, 1991, 'Jan', 5, 1, 3, 'clock', 'Clock  gears', 'two' || char(10) || 'lines'),
 (4, 4, 10, 1992, 'Feb', 5, 3, 1, 'lathe', 'Lathe 100%', 'C:\dir\file'),
 (5, 5, 20, 1993, 'Mar', 7, 2, 2, 'tool_post', 'Tool post', 'a -- b; c'),
 (6, 6, 100, 2000, 'Apr', 8, 1, 1, 'x', 'Big', 'Müller Ærø'),
 (7, 7, 150, 2005, 'May', 9, 3, 3, 'y', 'Mid', null),
 (8, 8, 200, 2010, 'Jun', 10, 2, 1, 'z', 'Top', null),
 (9, 9, null, 2011, 'Jul', 11, 1, 2, 'w', 'No issue', null),
 (10, 10, 250, 2012, 'Aug', 12, 2, 3, 'v', 'Last', null);
)");
}

void QueryWindowTest::makeDatabase() {
    createIndexDatabase(databasePath());
    fillFixtureIndex(databasePath());
}

void QueryWindowTest::SetUp() {
    makeDatabase();
    main = std::make_unique<QWidget>();
    main->setGeometry(50, 60, 1180, 320);
    setMainWindow(main.get());
    win = std::make_unique<Tv_jov_idx_query_g>(main.get());
    win->FormCreate();
    win->showWindow();
}

// win goes before its parent main, whose destructor would otherwise delete it a first time.
void QueryWindowTest::TearDown() {
    win.reset();
    setMainWindow(nullptr);
    main.reset();
}

void QueryWindowTest::enterCriteria() {
    QTest::mouseClick(win->Btn_EntQry, Qt::LeftButton);
}

void QueryWindowTest::run() {
    QTest::mouseClick(win->Btn_ExecQry, Qt::LeftButton);
}

} // namespace jov::test
