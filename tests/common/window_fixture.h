#pragma once
// The program's windows over a small index in a temporary working folder, under a stand-in for the
// main window, with the recording desktop and reads of the file through a connection of the test's own;
// and the eight task windows in the order of the menu.

#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "db/db_path.h"
#include "db/schema.h"
#include "dbui/db_edit.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_check.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_find.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "shell/pending_writes.h"
#include "shell/task_window.h"
#include "tests/common/numeric_locale.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jov::test {

inline std::string fixture(const char* name) {
    return std::string(JOV_FIXTURES_DIR) + "/" + name;
}

// The first column of every row of a statement, as text ("NULL" for a null).
std::vector<std::string> column(const std::filesystem::path& db, const std::string& sql);
// The single value of a statement, as text; "" when it gives no row.
std::string scalarText(const std::filesystem::path& db, const std::string& sql);
// The first column of every row of a statement, joined with "|"; "NULL" for a null.
std::string queryColumn(const std::filesystem::path& file, const std::string& sql);
// One value: the first column of the first row; "<none>" without a row, which the maintenance
// tests tell apart from an empty value.
std::string queryValue(const std::filesystem::path& file, const std::string& sql);

// Each window's tests have an index of their own, since their cases count its rows and name its keys.
// Import: two authors, two subjects and index lines of issues 187 and 188.
void fillSmallIndex(const std::filesystem::path& db);
// Query: ten index lines over three authors and three subjects; issues 1 3 4 10 20 100 150 200 null 250.
void fillFixtureIndex(const std::filesystem::path& db);
// Maintenance: four authors, three subjects and six index lines, the keys out of order in the file.
void fillIndex(const std::filesystem::path& file);
// A file made by hand, filled with fillIndex: the same columns with other declared types, no index
// beyond the keys (two of which are not row ids), and a view that is an inner join.
void makeHandMadeIndex(const std::filesystem::path& file);
// The hand-made file's tables and view, without rows.
void makeHandMadeTables(const std::filesystem::path& file);

// The eight task windows, in the order of the menu, under the given main window; About has no parent,
// as at start-up.
inline std::vector<std::unique_ptr<TaskWindow>> makeTaskWindows(QWidget* main) {
    std::vector<std::unique_ptr<TaskWindow>> windows;
    windows.push_back(std::make_unique<Tauthors>(main));
    windows.push_back(std::make_unique<Tsubjects>(main));
    windows.push_back(std::make_unique<Tjov_idx>(main));
    windows.push_back(std::make_unique<Tjov_about>());
    windows.push_back(std::make_unique<Tjov_import_dbf>(main));
    windows.push_back(std::make_unique<Tv_jov_idx_query_g>(main));
    windows.push_back(std::make_unique<Tfind>(main));
    windows.push_back(std::make_unique<Tcheck>(main));
    return windows;
}

// The menu items that show the eight task windows, in the same order.
inline std::vector<QAction*> taskWindowItems(const TJOV_menu& menu) {
    return {menu.maintain_Authors, menu.maintain_subjects, menu.maintain_jov_idx, menu.about,
            menu.Import,           menu.query_JOV_Index,   menu.find_articles,    menu.check_index};
}

// The windows of a test over the index file in a fresh working folder: SetUp makes the database,
// then a main window at the design's bounds, then the windows; TearDown destroys them first.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The index the windows find; by default our schema filled by fillDatabase.
    virtual void makeDatabase();
    virtual void fillDatabase(const std::filesystem::path& file) = 0;
    virtual void createWindows() = 0;
    virtual void destroyWindows() = 0;

    std::filesystem::path db() const { return dir.file("JOV_idx.db"); }
    std::string errors() const { return desktop.errors.join("\n").toStdString(); }

    TempWorkdir dir;
    RecordingDesktop desktop;
    std::unique_ptr<QWidget> main;
};

class ImportWindowTest : public WindowFixture {
protected:
    void fillDatabase(const std::filesystem::path& file) override { fillSmallIndex(file); }
    void createWindows() override {
        win = std::make_unique<Tjov_import_dbf>(main.get());
        win->FormCreate();
    }
    void destroyWindows() override { win.reset(); }

    // The menu's show with the dialog answering the workbook (empty: cancelled).
    void showWith(const std::string& workbook) {
        desktop.fileAnswers.push_back(QString::fromStdString(workbook));
        win->showWindow();
    }
    void hideWindow() { win->Btn_Close->click(); }
    // Writes the intermediate file by hand and previews it, as step 7 of a showing does.
    void previewText(const std::string& csv) {
        writeFile(dir.file("fromExcel_JOV2CSV.csv"), csv);
        win->SdfDS_import.close();
        win->SdfDS_import.setFileName(dir.file("fromExcel_JOV2CSV.csv"));
        win->SdfDS_import.open();
    }
    // A click on "Start &Import", as a user does it.
    void run() { QTest::mouseClick(win->Btn_analyze, Qt::LeftButton); }
    void setThreshold(const QString& text) { win->E_jov_last_issue->setText(text); }

    std::string log() const { return readFile(dir.file("ins_xls_JOV_idx.log")); }
    std::vector<std::string> logLines() const { return crlfLines(log()); }
    std::vector<std::string> stagedIssues() const { return column(db(), "select issue from csv_index order by rowid"); }

    // The run's numbers are written and read with a decimal point, whatever the environment's locale.
    NumericLocale pointLocale{"C"};
    std::unique_ptr<Tjov_import_dbf> win;
};

class QueryWindowTest : public WindowFixture {
protected:
    void fillDatabase(const std::filesystem::path& file) override { fillFixtureIndex(file); }
    // Shown at once: every case starts from the window as the menu leaves it.
    void createWindows() override {
        win = std::make_unique<Tv_jov_idx_query_g>(main.get());
        win->FormCreate();
        win->showWindow();
    }
    void destroyWindows() override { win.reset(); }

    // Criteria entry, typed texts, and a click on "ExecQr&y", as a user does it.
    void enterCriteria() { QTest::mouseClick(win->Btn_EntQry, Qt::LeftButton); }
    void run() { QTest::mouseClick(win->Btn_ExecQry, Qt::LeftButton); }
    std::string count() const { return win->DBE_records_found->text().toStdString(); }
    std::string log() const { return readFile(dir.file("SQL_Queries_JOV.log")); }

    std::unique_ptr<Tv_jov_idx_query_g> win;
};

// The three maintenance windows, which share the program's pending changes, created in the order of
// start-up and destroyed last first.
class MaintainTest : public WindowFixture {
protected:
    void fillDatabase(const std::filesystem::path& file) override { fillIndex(file); }
    // Creates the three windows as start-up does, each running FormCreate.
    void createWindows() override {
        authors = std::make_unique<Tauthors>(main.get());
        authors->FormCreate();
        subjects = std::make_unique<Tsubjects>(main.get());
        subjects->FormCreate();
        jov_idx = std::make_unique<Tjov_idx>(main.get());
        jov_idx->FormCreate();
    }
    void destroyWindows() override {
        jov_idx.reset();
        subjects.reset();
        authors.reset();
    }
    // The program's end: every pending change written, then the windows destroyed.
    void endProgram() {
        for (const auto& u : writeAllPendingChanges())
            ADD_FAILURE() << u.dataset << ": " << u.reason;
        destroyWindows();
    }

    // The texts of the error report and of the message boxes, one per line.
    std::string reported() const { return (desktop.errors + desktop.messages).join("\n").toStdString(); }

    std::unique_ptr<Tauthors> authors;
    std::unique_ptr<Tsubjects> subjects;
    std::unique_ptr<Tjov_idx> jov_idx;
};

// A maintenance test run twice: on a file our schema made (false) and on one made by hand with no
// index beyond its keys (true), as a user's file may be.
class MaintainOnBothFiles : public MaintainTest, public ::testing::WithParamInterface<bool> {
protected:
    void makeDatabase() override {
        if (GetParam())
            makeHandMadeIndex(db());
        else
            MaintainTest::makeDatabase();
    }
};

} // namespace jov::test
