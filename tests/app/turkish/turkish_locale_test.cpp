// The program under the Turkish locale, which QCoreApplication takes from the environment: in
// Turkish the capital of "i" is the dotted capital I, so that a declared type folded through the
// locale, "bigint" or "smallint", loses its "INT". This test program sets LC_ALL before its
// application object is made, as the user's session does.
#include "db/schema.h"
#include "dbui/db_edit.h"
#include "dbui/db_navigator.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "shell/task_window.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using jov::test::querySql;

const char* const turkish = "tr_TR.UTF-8";

TEST(TurkishLocale, IsTheProgramsLocale) {
    const char* now = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now, turkish) << "the locale " << turkish << " is not installed";
    EXPECT_NE(std::toupper('i'), 'I') << "the case rule this program guards against";
}

// A file made by hand, whose whole-number columns are declared in the lower case that the locale
// folds wrongly.
TEST(TurkishLocale, AFractionTypedIntoABigintPageIsRefusedAndTheFileUnchanged) {
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    jov::test::execSql(
        db, "create table authors (pk_authors bigint primary key, author_name varchar(40), notes text);"
            "create table subjects (pk_subjects smallint primary key, subject varchar(40), notes text);"
            "create table jov_idx (pk_jov_idx bigint primary key, line bigint, issue smallint, year smallint, "
            "month varchar(9), page bigint, cod_author bigint, cod_subject smallint, key_word varchar(20), "
            "article_title varchar(30), notes text);"
            "create view v_jov_idx as select line, issue, year, month, page, author_name, subject, key_word, "
            "article_title, jov_idx.notes from jov_idx join authors on pk_authors = cod_author "
            "join subjects on pk_subjects = cod_subject;"
            "insert into authors values (1, 'Ilse Ipek', null);"
            "insert into subjects values (1, 'Irrigation', null);"
            "insert into jov_idx values (1, 1, 11, 2001, 'June', 3, 1, 1, 'pipes', 'Irrigation', null);");
    const std::string table = "select pk_jov_idx, line, issue, year, month, page, typeof(page), notes from jov_idx";
    const std::string before = querySql(db, table);

    jov::test::RecordingDesktop desktop;
    QWidget main;
    main.setGeometry(50, 60, 1180, 320);
    jov::setMainWindow(&main);
    {
        auto authors = std::make_unique<Tauthors>(&main);
        authors->FormCreate();
        auto subjects = std::make_unique<Tsubjects>(&main);
        subjects->FormCreate();
        auto jov_idx = std::make_unique<Tjov_idx>(&main);
        jov_idx->FormCreate();
        jov_idx->showWindow();
        ASSERT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();

        jov_idx->DBE_page->setFocus();
        jov_idx->DBE_page->selectAll();
        QTest::keyClicks(jov_idx->DBE_page, "12.5");
        jov_idx->DBN_jov_idx->button(jov::DBNavigator::Post)->click();
        ASSERT_EQ(desktop.errors.size() + desktop.messages.size(), 1)
            << (desktop.errors + desktop.messages).join("\n").toStdString();
        const QString said = (desktop.errors + desktop.messages).first();
        EXPECT_TRUE(said.contains("12.5")) << said.toStdString();
        EXPECT_TRUE(said.contains("page")) << said.toStdString();
        EXPECT_EQ(querySql(db, table), before);

        // Nor is it written at the program's end.
        jov_idx->Sqlite3DS_jov_idx.cancel();
        jov_idx->closeDatasets();
        jov_idx->allowClose();
        subjects->allowClose();
        authors->allowClose();
    }
    jov::setMainWindow(nullptr);
    EXPECT_EQ(querySql(db, table), before);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QCoreApplication sets the C library's locale from the environment when it is made.
    setenv("LC_ALL", turkish, 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
