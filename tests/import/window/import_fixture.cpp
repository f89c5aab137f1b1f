/*
 * Helpers and base fixture for the tests of the import window. The SQL helpers open a connection
 * of their own for each call, so they read and change the database file beside the window and not
 * through it. The fixture makes the database, then a main window, then the import window on it,
 * and takes the windows down in reverse. Tests feed the window through a queued dialog answer or
 * by rewriting the intermediate file.
 */
#include "import_fixture.h"

#include "shell/task_window.h"

namespace jov::test {

// Opens the file, making it if it is missing, and runs all the statements. The result is asserted
// last, after the message is copied and the connection closed.
void execSql(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(c);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first column of each row as text, with a null given as NULL. It opens read-only, so it does
// not create a missing file. A statement that does not compile fails the test and gives an empty
// list.
std::vector<std::string> column(const std::filesystem::path& db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* c = nullptr;
    sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.push_back(sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t));
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(c) << ": " << sql;
    }
    sqlite3_finalize(st);
    sqlite3_close(c);
    return out;
}

// The first row's value, or an empty text when there is no row.
std::string scalarText(const std::filesystem::path& db, const std::string& sql) {
    auto v = column(db, sql);
    return v.empty() ? std::string() : v.front();
}

// Splits at CR LF only. "a\r\nb\r\n" gives a and b with no empty line after them, and a lone LF
// stays inside its line.
std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The tables must exist. The highest issue is 188, which the window then shows as the last
// registered one.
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

// The import window goes before its parent, which would otherwise delete it as a child and leave
// the pointer to delete it again.
void ImportWindowTest::TearDown() {
    win.reset();
    setMainWindow(nullptr);
    main.reset();
}

// The answer must be queued before the showing asks for it. If the showing stops earlier, the
// answer stays in the queue for the next dialog.
void ImportWindowTest::showWith(const std::string& workbook) {
    desktop.fileAnswers.push_back(QString::fromStdString(workbook));
    win->showWindow();
}

// The dataset is closed first, so opening it reads the new text instead of keeping the old rows.
void ImportWindowTest::previewText(const std::string& csv) {
    writeFile(dir.file("fromExcel_JOV2CSV.csv"), csv);
    win->SdfDS_import.close();
    win->SdfDS_import.setFileName(dir.file("fromExcel_JOV2CSV.csv"));
    win->SdfDS_import.open();
}

} // namespace jov::test
