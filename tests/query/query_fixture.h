#pragma once
// A small index for the query window's tests, made in a temporary working folder, and a direct
// connection to it for reference counts.

#include "db/db_path.h"
#include "db/schema.h"
#include "dbui/db_edit.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jov::test {

// Ten index lines over three authors and three subjects; issues 1 3 4 10 20 100 150 200 null 250.
void fillFixtureIndex(const std::filesystem::path& db);

class QueryWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual void makeDatabase();

    // Criteria entry, typed texts, and a click on "ExecQr&y", as a user does it.
    void enterCriteria();
    void run();
    std::string count() const { return win->DBE_records_found->text().toStdString(); }
    std::string log() const { return readFile(dir.file("SQL_Queries_JOV.log")); }

    TempWorkdir dir;
    RecordingDesktop desktop;
    std::unique_ptr<QWidget> main;
    std::unique_ptr<Tv_jov_idx_query_g> win;
};

} // namespace jov::test
