/*
 * Builds a small index database, puts the import window over it and reads back what a run stored.
 * The database is made before the window, and a test then either shows the window with a chosen
 * workbook or previews a csv written by hand.
 */
#include "tests/import/import_fixture.h"

#include "shell/task_window.h"

namespace jov::test {

std::vector<std::string> column(const std::filesystem::path& db, const std::string& sql) {
    return Sql(db).rows(sql);
}

std::string scalarText(const std::filesystem::path& db, const std::string& sql) {
    auto v = column(db, sql);
    // No row gives "", while a null value gives "NULL", so the two stay distinct.
    return v.empty() ? std::string() : v.front();
}

void fillSmallIndex(const std::filesystem::path& db) {
    execSql(db, R"(
insert into authors values (1, 'John Smith', null), (2, 'Ann O''Neil', null);
insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null);
insert into jov_idx values
 (1, 1, 187, 1990, 'May', 3, 1, 1, 'lathe', 'Old article', null),
 (2, 2, 188, 1990, 'June', 5, 2, 2, 'clock', 'Last registered', null);
)");
}

void ImportWindowTest::makeDatabase() {
    createIndexDatabase(databasePath());
    fillSmallIndex(databasePath());
}

void ImportWindowTest::SetUp() {
    makeDatabase();
    main = std::make_unique<QWidget>();
    main->setGeometry(50, 60, 1180, 320);
    setMainWindow(main.get());
    win = std::make_unique<Tjov_import_dbf>(main.get());
    win->FormCreate();
}

void ImportWindowTest::TearDown() {
    // The import window was built on main, so it goes first; the registered pointer is cleared
    // before main is destroyed.
    win.reset();
    setMainWindow(nullptr);
    main.reset();
}

void ImportWindowTest::showWith(const std::string& workbook) {
    // The answer must be queued before the window is shown, because the dialog takes it during the
    // showing.
    desktop.fileAnswers.push_back(QString::fromStdString(workbook));
    win->showWindow();
}

void ImportWindowTest::previewText(const std::string& csv) {
    writeFile(dir.file("fromExcel_JOV2CSV.csv"), csv);
    win->SdfDS_import.close();
    win->SdfDS_import.setFileName(dir.file("fromExcel_JOV2CSV.csv"));
    win->SdfDS_import.open();
}

} // namespace jov::test
