#pragma once
// The import window over a small index in a temporary working folder, with a direct connection to
// the file for what the run left there, and the fixture workbooks of tests/fixtures.

#include "db/db_path.h"
#include "db/schema.h"
#include "import/frm_jov_import_dbf.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <clocale>
#include <memory>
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

// The C library's numeric locale for the lifetime of the object.
class NumericLocaleGuard {
public:
    explicit NumericLocaleGuard(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

// Two authors, two subjects and index lines of issues 187 and 188.
void fillSmallIndex(const std::filesystem::path& db);

class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The index the window finds; by default our schema with fillSmallIndex.
    virtual void makeDatabase();

    // The menu's show with the dialog answering the workbook (empty: cancelled).
    void showWith(const std::string& workbook);
    void hideWindow() { win->Btn_Close->click(); }
    // Writes the intermediate file by hand and previews it, as step 7 of a showing does.
    void previewText(const std::string& csv);
    // A click on "Start &Import", as a user does it.
    void run() { QTest::mouseClick(win->Btn_analyze, Qt::LeftButton); }
    void setThreshold(const QString& text) { win->E_jov_last_issue->setText(text); }

    std::filesystem::path db() const { return dir.file("JOV_idx.db"); }
    std::string log() const { return readFile(dir.file("ins_xls_JOV_idx.log")); }
    std::vector<std::string> logLines() const { return crlfLines(log()); }
    std::vector<std::string> stagedIssues() const { return column(db(), "select issue from csv_index order by rowid"); }
    std::string errors() const { return desktop.errors.join("\n").toStdString(); }

    TempWorkdir dir;
    RecordingDesktop desktop;
    NumericLocaleGuard pointLocale{"C"};
    std::unique_ptr<QWidget> main;
    std::unique_ptr<Tjov_import_dbf> win;
};

} // namespace jov::test
