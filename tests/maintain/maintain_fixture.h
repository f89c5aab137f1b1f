#pragma once
// The three maintenance windows over a real index file in a temporary working folder, created in
// the order of start-up, a second connection that can hold the file locked, and reads of the file.

#include "db/db_path.h"
#include "db/schema.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace jov::test {

// The first column of every row of a statement, joined with "|"; "NULL" for a null.
std::string queryColumn(const std::filesystem::path& file, const std::string& sql);
// One value: the first column of the first row, "<none>" without a row.
std::string queryValue(const std::filesystem::path& file, const std::string& sql);

// Three authors, three subjects and six index lines.
void fillIndex(const std::filesystem::path& file);
// A file made by hand, filled with fillIndex: the same columns with other declared types, no index
// beyond the keys (two of which are not row ids), and a view that is an inner join.
void makeHandMadeIndex(const std::filesystem::path& file);

class MaintainTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The database the windows open; by default the schema's, filled with fillIndex.
    virtual void makeDatabase();

    // Creates the three windows as start-up does, each running FormCreate.
    void createWindows();
    // The program's end: every pending change written, then the windows destroyed last first.
    void endProgram();

    std::filesystem::path db() const { return dir.file("JOV_idx.db"); }
    // The texts of the error report and of the message boxes, one per line.
    std::string reported() const { return (desktop.errors + desktop.messages).join("\n").toStdString(); }

    TempWorkdir dir;
    RecordingDesktop desktop;
    std::unique_ptr<QWidget> main;
    std::unique_ptr<Tauthors> authors;
    std::unique_ptr<Tsubjects> subjects;
    std::unique_ptr<Tjov_idx> jov_idx;
};

} // namespace jov::test
