// Start-up and the end of the program: the nine windows in their order, a creation error
// reported without stopping start-up, and the datasets closed while the main window closes.
#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "db/schema.h"
#include "dbui/db_lookup_combo_box.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_check.h"
#include "maintain/frm_duplicates.h"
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using jov::test::execSql;
using jov::test::querySql;

const char* const windowOrder[] = {"JOV_menu",       "authors",           "subjects",   "jov_idx", "jov_about",
                                   "jov_import_dbf", "v_jov_idx_query_g", "duplicates", "find",    "check"};

// The rows are given by position, so their values must follow the column order of the created
// schema. Authors and subjects both use keys 1 and 2, which the index rows refer to, and later
// tests count on 3 as the next key in either table.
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
        ASSERT_EQ(windows.all().size(), 10u);
        for (std::size_t i = 0; i < 10; ++i) {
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
    EXPECT_TRUE(windows.check->isVisible());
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
    // post() keeps the new author in the dataset. The file still counts two authors afterwards and
    // gets the third when the main window closes.
    authors.insert();
    authors.setFieldValue("author_name", std::string("Cleo Marsh"));
    authors.post();
    jov::TableDataset& subjects = windows.subjects->Sqlite3DS_subjects;
    subjects.first();
    // A second kind of pending change, an edit of an existing row that is not posted here, so
    // closing has to finish it before writing.
    subjects.edit();
    subjects.setFieldValue("subject", std::string("Lathes and mills"));
    // Left in edit mode: closing posts it, since it was modified.
    EXPECT_EQ(querySql(db, "select count(*) from authors"), "2");

    windows.JOV_menu->Btn_Exit->click();
    EXPECT_TRUE(closedSignal);
    EXPECT_FALSE(windows.JOV_menu->isVisible());
    // The new author was given no key; with 1 and 2 taken it is stored under 3.
    EXPECT_EQ(querySql(db, "select author_name from authors where pk_authors = 3"), "Cleo Marsh");
    EXPECT_EQ(querySql(db, "select subject from subjects where pk_subjects = 1"), "Lathes and mills");
    EXPECT_FALSE(authors.active());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();

    // A second close, as when the session ends the program, writes nothing twice.
    windows.closeDatasets();
    // Two authors from fillIndex() and one added make 3. A repeated insert would show here as a
    // fourth row.
    EXPECT_EQ(querySql(db, "select count(*) from authors"), "3");
}

TEST(StartUp, AWriteThatFailsAtTheEndIsReportedWithWhatWasNotWritten) {
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    jov::createIndexDatabase(db);
    fillIndex(db);
    // The trigger makes SQLite itself refuse the row, so post() goes through and the failure comes
    // when the change is written. It looks at one name only, and is added after fillIndex(), so
    // the other rows are not affected.
    execSql(db, "create trigger no_anonymous before insert on authors when new.author_name = 'Anonymous' "
                "begin select raise(abort, 'authors need a name'); end;");
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    jov::TableDataset& authors = windows.authors->Sqlite3DS_authors;
    authors.insert();
    authors.setFieldValue("author_name", std::string("Anonymous"));
    authors.post();
    // A good change in a window created after the authors window, to show that the failed write
    // does not keep later datasets from being written.
    jov::TableDataset& subjects = windows.subjects->Sqlite3DS_subjects;
    subjects.insert();
    subjects.setFieldValue("subject", std::string("Gears"));
    subjects.post();

    // A window that lists its dataset for the writes before the end has the user asked, and here
    // told to end and lose the change; one that writes it only as it closes reports the failure.
    // Either way the user hears once of the change, its dataset and the reason.
    desktop.choiceAnswers = {1};
    windows.JOV_menu->file_exit->trigger();
    // The two lists are joined so that the test holds whichever way the failure is told. Exactly
    // one entry also rules out that it is both asked and reported.
    const QStringList told = desktop.errors + desktop.choiceQuestions;
    // Has to stop the test on an empty list, since told[0] is read next.
    ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
    const QString error = told[0];
    EXPECT_TRUE(error.contains("Sqlite3DS_authors: 1 change")) << error.toStdString();
    EXPECT_TRUE(error.contains("authors need a name")) << error.toStdString();
    // The other windows' datasets are still closed and written.
    EXPECT_EQ(querySql(db, "select subject from subjects where pk_subjects = 3"), "Gears");
    // The refused author is not in the file, which still has the two from fillIndex().
    EXPECT_EQ(querySql(db, "select count(*) from authors"), "2");
}

// The tables are made here and not by createIndexDatabase(). SQLite matches table and column names
// without regard to case and does not enforce declared lengths, so AUTHORS is found as authors and
// the title may exceed varchar(30). The index row refers to author 7 and subject 3, both present,
// so the view's inner joins keep it.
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
    // Opening happens while windows is created, so a column type or name the datasets could not
    // take would already be reported here.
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
    // The highest author key in the table is 7, so the added row is stored under 8.
    EXPECT_EQ(querySql(db, "select author_name from authors where pk_authors = 8"), "Eli Stone");
}

// Before any query, the index entry window counts the view's rows, and the query window shows them
// with their count: on an inner-join view that leaves a line out, the count is not the table's.
TEST(StartUp, TheCountsAtStartAreOfTheViewsRows) {
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    jov::test::makeHandMadeIndex(db);
    execSql(db, "insert into jov_idx values (7, 7, 6, 1995, 'June', 9, 99, 5, 'lost', 'A line of no author', null);");
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    EXPECT_EQ(windows.jov_idx->Sqlite3DS_jov_idx.recordCount(), 7);
    EXPECT_EQ(windows.jov_idx->DBE_records_found->text(), "6");
    EXPECT_EQ(windows.v_jov_idx_query_g->Sqlite3DS_v_jov_idx.recordCount(), 6);
    EXPECT_EQ(windows.v_jov_idx_query_g->DBE_records_found->text(), "6");
    // The count datasets keep the statements they count with when they are read again.
    EXPECT_EQ(windows.jov_idx->Sqlite3DS_jov_idx_count.sql(), "Select count(*) as linhas from v_jov_idx");
    EXPECT_EQ(windows.v_jov_idx_query_g->Sqlite3DS_v_jov_idx_count.sql(), "select count(*) as linhas from v_jov_idx");
    // Read again after a change to the whole file, the count counts the view.
    execSql(db, "delete from jov_idx where pk_jov_idx = 1;");
    windows.jov_idx->reopenDatasets();
    EXPECT_EQ(windows.jov_idx->DBE_records_found->text(), "5");
}

// What a start-up leaves to be seen: every message in its order, and each dataset's rows, counts
// and lookups.
struct Seen {
    QStringList told;
    std::vector<std::string> windows;
    bool operator==(const Seen&) const = default;
};

std::string datasetState(const char* name, const jov::TableDataset& ds) {
    return std::string(name) + (ds.active() ? " open, " + std::to_string(ds.recordCount()) + " rows" : " closed");
}

Seen seen(const jov::test::RecordingDesktop& desktop, Tauthors& authors, Tsubjects& subjects, Tjov_idx& jov_idx,
          Tv_jov_idx_query_g& query) {
    return {desktop.errors + desktop.messages,
            {datasetState("authors", authors.Sqlite3DS_authors), datasetState("subjects", subjects.Sqlite3DS_subjects),
             datasetState("jov_idx", jov_idx.Sqlite3DS_jov_idx),
             datasetState("jov_idx count", jov_idx.Sqlite3DS_jov_idx_count),
             datasetState("jov_idx subjects", jov_idx.Sqlite3DS_subjects),
             datasetState("query", query.Sqlite3DS_v_jov_idx),
             datasetState("query count", query.Sqlite3DS_v_jov_idx_count),
             "counts " + jov_idx.DBE_records_found->text().toStdString() + " " +
                 query.DBE_records_found->text().toStdString(),
             "lookups " + std::to_string(jov_idx.DBLCB_author_name->count()) + " " +
                 std::to_string(jov_idx.DBLCB_subjects->count())}};
}

// The start-up that the program's is to look like: the windows made one after the other, each
// creation step in a try of its own, and every dataset reading the file at its own open.
Seen oneWindowAfterTheOther() {
    jov::test::RecordingDesktop desktop;
    std::vector<std::unique_ptr<QWidget>> windows;
    auto make = [&windows](auto window) {
        auto* w = window.get();
        windows.push_back(std::move(window));
        jov::guarded([w] { w->FormCreate(); })();
        return w;
    };
    auto* menu = make(std::make_unique<TJOV_menu>());
    jov::setMainWindow(menu);
    auto* authors = make(std::make_unique<Tauthors>(menu));
    auto* subjects = make(std::make_unique<Tsubjects>(menu));
    auto* jov_idx = make(std::make_unique<Tjov_idx>(menu));
    make(std::make_unique<Tjov_about>());
    make(std::make_unique<Tjov_import_dbf>(menu));
    auto* query = make(std::make_unique<Tv_jov_idx_query_g>(menu));
    make(std::make_unique<Tduplicates>(menu));
    const Seen s = seen(desktop, *authors, *subjects, *jov_idx, *query);
    while (!windows.empty())
        windows.pop_back();
    jov::setMainWindow(nullptr);
    return s;
}

// What stops or spoils the opens at start-up; each returns what ends it, or nothing.
struct Cause {
    const char* name;
    std::function<std::function<void()>(const std::filesystem::path& db)> begin;
};

const Cause causes[] = {
    {"Sound", [](const auto&) { return std::function<void()>(); }},
    {"NoFile",
     [](const std::filesystem::path& db) {
         std::filesystem::rename(db, db.parent_path() / "elsewhere.db");
         return std::function<void()>([db] { std::filesystem::rename(db.parent_path() / "elsewhere.db", db); });
     }},
    {"NotADatabase",
     [](const std::filesystem::path& db) {
         std::filesystem::remove(db);
         jov::test::writeFile(db, std::string(4096, 'j'));
         return std::function<void()>();
     }},
    {"NoView",
     [](const std::filesystem::path& db) {
         execSql(db, "drop view v_jov_idx;");
         return std::function<void()>();
     }},
    {"NoIndexTable",
     [](const std::filesystem::path& db) {
         execSql(db, "drop table jov_idx;");
         return std::function<void()>();
     }},
    {"NoSubjects",
     [](const std::filesystem::path& db) {
         execSql(db, "drop table subjects;");
         return std::function<void()>();
     }},
    // A view whose rows fail while they are read, past its first rows, while its count does not.
    {"AViewThatFailsWhileRead",
     [](const std::filesystem::path& db) {
         execSql(db, "drop view v_jov_idx;"
                     "create view v_jov_idx as select j.line, j.issue, j.year, j.month, j.page, a.author_name, "
                     "s.subject, j.key_word, j.article_title, case when j.line = 5 then abs(-9223372036854775807 - 1) "
                     "else j.notes end as notes from jov_idx j left join authors a on a.pk_authors = j.cod_author "
                     "left join subjects s on s.pk_subjects = j.cod_subject;");
         return std::function<void()>();
     }},
    // A lock that readers cannot pass, held by another program through the whole start-up.
    {"Locked",
     [](const std::filesystem::path& db) {
         auto other = std::make_shared<jov::test::Sql>(db);
         other->exec("BEGIN EXCLUSIVE;");
         return std::function<void()>([other] { other->exec("ROLLBACK;"); });
     }},
};

void PrintTo(const Cause& c, std::ostream* os) {
    *os << c.name;
}

class StartUpFailure : public ::testing::TestWithParam<std::tuple<Cause, bool>> {};

// Every failure of the file at start-up gives the messages, in their order, and leaves the windows'
// datasets as a start-up that makes the windows one after the other and reads each dataset at its
// own open does; on our schema and on a file made by hand.
TEST_P(StartUpFailure, LooksAsWindowsMadeOneAfterTheOther) {
    const auto& [cause, handMade] = GetParam();
    jov::test::TempWorkdir dir;
    const auto db = dir.file("JOV_idx.db");
    if (handMade) {
        jov::test::makeHandMadeIndex(db);
    } else {
        jov::createIndexDatabase(db);
        jov::test::fillIndex(db);
    }
    const std::function<void()> end = cause.begin(db);
    const Seen expected = oneWindowAfterTheOther();
    if (std::string(cause.name) != "Sound") {
        EXPECT_FALSE(expected.told.isEmpty()) << "the cause is told";
    }
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    const Seen got = seen(desktop, *windows.authors, *windows.subjects, *windows.jov_idx, *windows.v_jov_idx_query_g);
    EXPECT_EQ(got.told, expected.told);
    EXPECT_EQ(got.windows, expected.windows);
    if (!end)
        return;
    // Once the cause is gone, the query windows find their rows at the next query.
    end();
    desktop.errors.clear();
    desktop.messages.clear();
    windows.jov_idx->Btn_EntQryClick();
    windows.jov_idx->BtnExecQryClick();
    EXPECT_EQ(windows.jov_idx->DBE_records_found->text(), "6");
    windows.v_jov_idx_query_g->Btn_EntQryClick();
    windows.v_jov_idx_query_g->Btn_ExecQryClick();
    EXPECT_EQ(windows.v_jov_idx_query_g->Sqlite3DS_v_jov_idx.recordCount(), 6);
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Causes, StartUpFailure, ::testing::Combine(::testing::ValuesIn(causes), ::testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) ? "_HandMade" : "_Schema");
                         });

} // namespace
