// Start-up and the end of the program: the nine windows in their order, a creation error
// reported without stopping start-up, and the datasets closed while the main window closes.
#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "db/schema.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_find.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using jov::test::execSql;
using jov::test::querySql;

const char* const windowOrder[] = {"JOV_menu",       "authors",           "subjects",   "jov_idx", "jov_about",
                                   "jov_import_dbf", "v_jov_idx_query_g", "duplicates", "find"};

void fillIndex(const std::filesystem::path& db) {
    execSql(db, "insert into authors values (1, 'Ann Carver', null), (2, 'Bo Lindqvist', 'turning');"
                "insert into subjects values (1, 'Lathes', null), (2, 'Clocks', null);"
                "insert into jov_idx values (1, 1, 10, 1999, 'May', 12, 1, 1, 'chuck', 'A better chuck', null),"
                "(2, 2, 10, 1999, 'May', 20, 2, 2, 'escapement', 'A simple clock', null);");
}

TEST(StartUp, WindowsAreMadeInTheirOrderAndGoInTheReverseOrder) {
    jov::test::TempWorkdir dir;
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    fillIndex(dir.file("JOV_idx.db"));
    jov::test::RecordingDesktop desktop;
    std::vector<std::string> destroyed;
    {
        jov::Windows windows;
        ASSERT_EQ(windows.all().size(), 9u);
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(windows.all()[i]->objectName().toStdString(), windowOrder[i]);
            const std::string name = windowOrder[i];
            QObject::connect(windows.all()[i].get(), &QObject::destroyed,
                             [&destroyed, name] { destroyed.push_back(name); });
        }
        EXPECT_EQ(jov::mainWindow(), windows.JOV_menu);
        EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
        EXPECT_EQ(windows.authors->Sqlite3DS_authors.recordCount(), 2);
        EXPECT_EQ(windows.subjects->Sqlite3DS_subjects.recordCount(), 2);
        EXPECT_EQ(windows.jov_idx->Sqlite3DS_jov_idx.recordCount(), 2);
        EXPECT_EQ(jov::displayText(windows.jov_idx->Sqlite3DS_jov_idx_count.fieldValue("linhas")), "2");
        EXPECT_TRUE(windows.jov_idx->Sqlite3DS_subjects.active());
        for (std::size_t i = 1; i < 9; ++i)
            EXPECT_FALSE(windows.all()[i]->isVisible()) << windowOrder[i] << " stays hidden until its menu item";
        EXPECT_EQ(windows.authors->parentWidget(), windows.JOV_menu);
        EXPECT_EQ(windows.jov_about->parentWidget(), nullptr);
    }
    const std::vector<std::string> reverse(std::rbegin(windowOrder), std::rend(windowOrder));
    EXPECT_EQ(destroyed, reverse);
}

TEST(StartUp, WithoutADatabaseEachWindowReportsItsErrorAndTheProgramGoesOn) {
    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;

    // One error for the first dataset of each window that opens one at creation.
    ASSERT_EQ(desktop.errors.size(), 4) << desktop.errors.join("\n").toStdString();
    const char* firstDatasets[] = {
        "Sqlite3DS_authors: ", "Sqlite3DS_subjects: ", "Sqlite3DS_jov_idx: ", "Sqlite3DS_v_jov_idx: "};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(desktop.errors[i].startsWith(firstDatasets[i])) << desktop.errors[i].toStdString();
        EXPECT_TRUE(desktop.errors[i].contains("jov_new_db")) << desktop.errors[i].toStdString();
    }
    EXPECT_FALSE(windows.jov_idx->Sqlite3DS_jov_idx_count.active()) << "the datasets after the failed one stay closed";
    EXPECT_FALSE(windows.jov_idx->Sqlite3DS_subjects.active());

    // No empty database file is left behind in the wrong folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("JOV_idx.db")));

    // Every window still exists and can be shown from the menu.
    windows.JOV_menu->setGeometry(50, 50, 1180, 320);
    for (QAction* item : jov::test::taskWindowItems(*windows.JOV_menu))
        item->trigger();
    for (std::size_t i = 1; i < 7; ++i)
        EXPECT_TRUE(windows.all()[i]->isVisible()) << windowOrder[i];
    EXPECT_TRUE(windows.find->isVisible());
    EXPECT_EQ(windows.authors->geometry().topLeft(),
              QPoint(590 - 407 + 50, 50 + windows.JOV_menu->MainMenu->sizeHint().height() + 50));

    // Close buttons hide.
    windows.authors->Btn_Close->click();
    windows.subjects->Btn_Close->click();
    windows.jov_idx->Btn_Close->click();
    windows.jov_import_dbf->Btn_Close->click();
    EXPECT_FALSE(windows.authors->isVisible());
    EXPECT_FALSE(windows.subjects->isVisible());
    EXPECT_FALSE(windows.jov_idx->isVisible());
    EXPECT_FALSE(windows.jov_import_dbf->isVisible());

    desktop.errors.clear();
    windows.JOV_menu->close();
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST(StartUp, ClosingTheMainWindowWritesWhatTheAuthorsWindowHolds) {
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    jov::createIndexDatabase(db);
    fillIndex(db);
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    bool closedSignal = false;
    QObject::connect(windows.JOV_menu, &TJOV_menu::closed, [&] { closedSignal = true; });

    jov::TableDataset& authors = windows.authors->Sqlite3DS_authors;
    authors.insert();
    authors.setFieldValue("author_name", std::string("Cleo Marsh"));
    authors.post();
    jov::TableDataset& subjects = windows.subjects->Sqlite3DS_subjects;
    subjects.first();
    subjects.edit();
    subjects.setFieldValue("subject", std::string("Lathes and mills"));
    // Left in edit mode: closing posts it, since it was modified.
    EXPECT_EQ(querySql(db, "select count(*) from authors"), "2");

    windows.JOV_menu->Btn_Exit->click();
    EXPECT_TRUE(closedSignal);
    EXPECT_FALSE(windows.JOV_menu->isVisible());
    EXPECT_EQ(querySql(db, "select author_name from authors where pk_authors = 3"), "Cleo Marsh");
    EXPECT_EQ(querySql(db, "select subject from subjects where pk_subjects = 1"), "Lathes and mills");
    EXPECT_FALSE(authors.active());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();

    // A second close, as when the session ends the program, writes nothing twice.
    windows.closeDatasets();
    EXPECT_EQ(querySql(db, "select count(*) from authors"), "3");
}

TEST(StartUp, AWriteThatFailsAtTheEndIsReportedWithWhatWasNotWritten) {
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    jov::createIndexDatabase(db);
    fillIndex(db);
    execSql(db, "create trigger no_anonymous before insert on authors when new.author_name = 'Anonymous' "
                "begin select raise(abort, 'authors need a name'); end;");
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    jov::TableDataset& authors = windows.authors->Sqlite3DS_authors;
    authors.insert();
    authors.setFieldValue("author_name", std::string("Anonymous"));
    authors.post();
    jov::TableDataset& subjects = windows.subjects->Sqlite3DS_subjects;
    subjects.insert();
    subjects.setFieldValue("subject", std::string("Gears"));
    subjects.post();

    // A window that lists its dataset for the writes before the end has the user asked, and here
    // told to end and lose the change; one that writes it only as it closes reports the failure.
    // Either way the user hears once of the change, its dataset and the reason.
    desktop.choiceAnswers = {1};
    windows.JOV_menu->file_exit->trigger();
    const QStringList told = desktop.errors + desktop.choiceQuestions;
    ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
    const QString error = told[0];
    EXPECT_TRUE(error.contains("Sqlite3DS_authors: 1 change")) << error.toStdString();
    EXPECT_TRUE(error.contains("authors need a name")) << error.toStdString();
    // The other windows' datasets are still closed and written.
    EXPECT_EQ(querySql(db, "select subject from subjects where pk_subjects = 3"), "Gears");
    EXPECT_EQ(querySql(db, "select count(*) from authors"), "2");
}

TEST(StartUp, WorksOnAnIndexMadeByHand) {
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    // Other declared types, extra columns, an inner join, and names in another case.
    execSql(db, "create table AUTHORS (PK_AUTHORS INTEGER PRIMARY KEY, Author_Name VARCHAR(40), Notes CLOB, "
                "born DATE);"
                "create table subjects (pk_subjects int primary key, subject, notes, colour text);"
                "create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, "
                "month char(9), page int, cod_author bigint, cod_subject int, key_word varchar(20), "
                "article_title varchar(30), notes memo, checked boolean);"
                "create view v_jov_idx as select line, issue, year, month, page, author_name, subject, key_word, "
                "article_title, j.notes from jov_idx j join authors on pk_authors = cod_author "
                "join subjects on pk_subjects = cod_subject;"
                "create table csv_index (line, issue, year, month, page, subject, cod_subject, author, cod_author, "
                "key_word, article_title);"
                "insert into authors values (7, 'Dee Frost', null, '1950-01-01');"
                "insert into subjects values (3, 'Engines', null, 'red');"
                "insert into jov_idx values (5, 1, 11, 2001, 'June', 3, 7, 3, 'steam', "
                "'A very long title that is longer than its declared size of thirty', null, 1);");
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    EXPECT_EQ(windows.authors->Sqlite3DS_authors.recordCount(), 1);
    EXPECT_EQ(windows.jov_idx->Sqlite3DS_jov_idx.recordCount(), 1);
    EXPECT_EQ(jov::displayText(windows.jov_idx->Sqlite3DS_jov_idx_count.fieldValue("linhas")), "1");

    jov::TableDataset& authors = windows.authors->Sqlite3DS_authors;
    authors.insert();
    authors.setFieldValue("author_name", std::string("Eli Stone"));
    authors.post();
    windows.JOV_menu->close();
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    EXPECT_EQ(querySql(db, "select author_name from authors where pk_authors = 8"), "Eli Stone");
}

} // namespace
