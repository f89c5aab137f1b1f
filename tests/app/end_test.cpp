// The end of the program with changes that cannot be written: every pending change is written
// before anything closes, and when the file is locked the user chooses: retry, lose them, or go
// back to the program.
#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "db/db_path.h"
#include "db/schema.h"
#include "db/table_dataset.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using jov::test::execSql;
using jov::test::querySql;

// A window of the kind the maintenance windows are: it keeps its changes pending in datasets that
// write when they close, and lists them for the writes before the end.
class Notebook : public jov::TaskWindow {
public:
    Notebook() : jov::TaskWindow(QStringLiteral("notebook"), nullptr) {
        for (jov::TableDataset* ds : {&Sqlite3DS_authors, &Sqlite3DS_subjects}) {
            ds->setAutoKey(true);
            ds->setSaveOnClose(true);
        }
        Sqlite3DS_authors.setTableName("authors");
        Sqlite3DS_authors.setKeyField("pk_authors");
        Sqlite3DS_subjects.setTableName("subjects");
        Sqlite3DS_subjects.setKeyField("pk_subjects");
    }
    void FormCreate() override {
        for (jov::TableDataset* ds : {&Sqlite3DS_authors, &Sqlite3DS_subjects}) {
            ds->setFileName(jov::databasePath());
            ds->open();
        }
    }
    void closeDatasets() override {
        jov::closeDatasetAtEnd(Sqlite3DS_authors);
        jov::closeDatasetAtEnd(Sqlite3DS_subjects);
    }
    std::vector<jov::TableDataset*> writtenDatasets() override { return {&Sqlite3DS_authors, &Sqlite3DS_subjects}; }

    jov::TableDataset Sqlite3DS_authors{"Sqlite3DS_notebook_authors"};
    jov::TableDataset Sqlite3DS_subjects{"Sqlite3DS_notebook_subjects"};
};

enum Answer { Retry = 0, Back = 1, EndAndLose = 2 };

struct ProgramEnd : ::testing::Test {
    jov::test::TempWorkdir dir;
    std::filesystem::path db = dir.file("JOV_idx.db");
    jov::test::RecordingDesktop desktop;
    std::unique_ptr<jov::Windows> windows;
    std::unique_ptr<Notebook> notebook;
    bool closed = false;

    ProgramEnd() {
        jov::createIndexDatabase(db);
        execSql(db, "insert into authors values (1, 'Ann Carver', null), (2, 'Bo Lindqvist', null);"
                    "insert into subjects values (1, 'Lathes', null);");
        windows = std::make_unique<jov::Windows>();
        notebook = std::make_unique<Notebook>();
        notebook->FormCreate();
        QObject::connect(windows->JOV_menu, &TJOV_menu::closed, [this] { closed = true; });
    }
    ~ProgramEnd() override {
        notebook.reset();
        windows.reset();
    }

    // Two changes for authors: a row posted, and an edit still in progress; one for subjects.
    void change() {
        jov::TableDataset& authors = notebook->Sqlite3DS_authors;
        authors.insert();
        authors.setFieldValue("author_name", std::string("Cleo Marsh"));
        authors.post();
        authors.first();
        authors.edit();
        authors.setFieldValue("author_name", std::string("Ann Carver-Holt"));
        jov::TableDataset& subjects = notebook->Sqlite3DS_subjects;
        subjects.insert();
        subjects.setFieldValue("subject", std::string("Gears"));
        subjects.post();
    }
    bool written() const {
        return querySql(db, "select author_name from authors where pk_authors = 3") == "Cleo Marsh" &&
               querySql(db, "select author_name from authors where pk_authors = 1") == "Ann Carver-Holt" &&
               querySql(db, "select subject from subjects where pk_subjects = 2") == "Gears";
    }
    bool unchanged() const {
        return querySql(db, "select count(*) from authors") == "2" &&
               querySql(db, "select author_name from authors where pk_authors = 1") == "Ann Carver" &&
               querySql(db, "select count(*) from subjects") == "1";
    }
};

TEST_F(ProgramEnd, WithoutALockEverythingIsWrittenAndNothingAsked) {
    change();
    windows->JOV_menu->Btn_Exit->click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(written());
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(ProgramEnd, ARetryAfterTheLockIsReleasedWritesEverything) {
    change();
    jov::test::FileLock lock(db);
    desktop.choiceAnswers = {Retry, Retry};
    // The other program still holds the file at the first question, and lets it go at the second.
    desktop.whileChoosing = [&] {
        if (desktop.choiceQuestions.size() == 2)
            lock.release();
    };
    windows->JOV_menu->file_exit->trigger();

    ASSERT_EQ(desktop.choiceQuestions.size(), 2) << "a retry while the file is locked asks again";
    const QString question = desktop.choiceQuestions[0];
    EXPECT_TRUE(question.contains("Sqlite3DS_notebook_authors: 2 changes (")) << question.toStdString();
    EXPECT_TRUE(question.contains("Sqlite3DS_notebook_subjects: 1 change (")) << question.toStdString();
    EXPECT_TRUE(question.contains("locked")) << question.toStdString();
    // The one question of every pass that writes the pending changes first, with its third answer.
    EXPECT_EQ(desktop.choiceAnswerLists[0], (QStringList{"&Retry", "&Cancel", "&Lose them"}));
    EXPECT_TRUE(question.startsWith("These changes could not be written to the database file:\n"))
        << question.toStdString();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(written());
    EXPECT_EQ(notebook->Sqlite3DS_authors.pendingCount(), 0u);
    EXPECT_FALSE(windows->authors->Sqlite3DS_authors.active()) << "the windows' datasets are closed";
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(ProgramEnd, EndAndLoseThemEndsWithTheFileAsItWas) {
    change();
    jov::test::FileLock lock(db);
    desktop.choiceAnswers = {EndAndLose};
    windows->JOV_menu->file_exit->trigger();
    lock.release();
    EXPECT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(notebook->Sqlite3DS_authors.active());
    EXPECT_FALSE(notebook->Sqlite3DS_subjects.active());
    EXPECT_FALSE(windows->authors->Sqlite3DS_authors.active()) << "the windows' datasets are closed";
    // Nothing is written later either, when the windows go.
    notebook.reset();
    windows.reset();
    EXPECT_TRUE(unchanged());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(ProgramEnd, BackToTheProgramKeepsEveryWindowAndDatasetAsItWas) {
    change();
    windows->JOV_menu->show();
    {
        jov::test::FileLock lock(db);
        windows->JOV_menu->close(); // the recorder's default answer is the box's escape: back
        ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    }
    EXPECT_FALSE(closed);
    EXPECT_TRUE(windows->JOV_menu->isVisible()) << "the close is refused";
    EXPECT_TRUE(notebook->Sqlite3DS_authors.active());
    EXPECT_EQ(notebook->Sqlite3DS_authors.pendingCount(), 2u) << "the edit in progress was posted, not lost";
    EXPECT_EQ(notebook->Sqlite3DS_subjects.pendingCount(), 1u);
    EXPECT_TRUE(windows->authors->Sqlite3DS_authors.active());
    EXPECT_TRUE(windows->jov_idx->Sqlite3DS_jov_idx.active());
    EXPECT_TRUE(unchanged());
    // A task window is still only hidden by its close box, not closed for the end.
    windows->authors->showWindow();
    EXPECT_FALSE(windows->authors->close());

    // The lock gone, the next close writes everything and ends.
    windows->JOV_menu->close();
    EXPECT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(written());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

} // namespace

namespace {

// A change whose row another program deleted can never be written: the user is told, the rest is
// written, and the end does not stop to offer a retry that could never succeed.
TEST_F(ProgramEnd, AChangeWhoseRowIsGoneIsReportedAndTheEndGoesOn) {
    change();
    execSql(db, "delete from authors where pk_authors = 1;");
    windows->JOV_menu->Btn_Exit->click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty()) << desktop.choiceQuestions.join("\n").toStdString();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(desktop.errors[0].toStdString(),
              "Sqlite3DS_notebook_authors: 1 change was not written to " + db.string() +
                  ":\n- the row with pk_authors = 1: another program has removed it from the file, so the edit could "
                  "not be kept.\n1 other change was written.");
    EXPECT_EQ(querySql(db, "select author_name from authors where pk_authors = 3"), "Cleo Marsh");
    EXPECT_EQ(querySql(db, "select subject from subjects where pk_subjects = 2"), "Gears");
}

// A change that cannot be written holds back no other: the question names it alone, with its reason,
// and "Lose them" loses it alone.
TEST_F(ProgramEnd, EndAndLoseThemLosesOnlyWhatCouldNotBeWritten) {
    change();
    jov::TableDataset& authors = notebook->Sqlite3DS_authors;
    authors.insert();
    authors.setFieldValue("pk_authors", jov::Value{std::int64_t{2}}); // typed, and taken
    authors.setFieldValue("author_name", std::string("Typed Twice"));
    authors.post();
    desktop.choiceAnswers = {EndAndLose};
    windows->JOV_menu->Btn_Exit->click();

    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_TRUE(desktop.choiceQuestions[0].contains(
        "Sqlite3DS_notebook_authors: 1 change (the new row with pk_authors = 2: UNIQUE constraint failed: "
        "authors.pk_authors (SQLite result code 19))"))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_FALSE(desktop.choiceQuestions[0].contains("subjects")) << desktop.choiceQuestions[0].toStdString();
    EXPECT_TRUE(closed);
    notebook.reset();
    windows.reset();
    EXPECT_TRUE(written()) << "the other changes of the batch are written";
    EXPECT_EQ(querySql(db, "select author_name from authors where pk_authors = 2"), "Bo Lindqvist");
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

// Two copies of the program add an author each: the copy that writes second gives its author the
// next free key, its index lines follow, and the program says so and ends.
TEST_F(ProgramEnd, AnAuthorWhoseKeyTheOtherCopyTookIsWrittenWithTheNextWithItsLines) {
    Tauthors& authors = *windows->authors;
    authors.Sqlite3DS_authors.last();
    authors.Sqlite3DS_authors.insert(); // key 3
    authors.Sqlite3DS_authors.setFieldValue("author_name", std::string("Cleo Marsh"));
    authors.Sqlite3DS_authors.post();
    jov::TableDataset& lines = windows->jov_idx->Sqlite3DS_jov_idx;
    lines.insert();
    lines.setFieldValue("line", jov::Value{std::int64_t{1}});
    lines.setFieldValue("cod_author", jov::Value{std::int64_t{3}});
    lines.post(); // written at once
    authors.Sqlite3DS_authors.first();
    authors.Sqlite3DS_authors.edit();
    authors.Sqlite3DS_authors.setFieldValue("notes", std::string("unrelated"));
    authors.Sqlite3DS_authors.post();
    // The other copy writes its own author 3 and a line of its own naming it.
    execSql(db, "insert into authors values (3, 'Dee Frost', null);"
                "insert into jov_idx (pk_jov_idx, line, cod_author) values (2, 2, 3);");

    windows->JOV_menu->Btn_Exit->click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty()) << desktop.choiceQuestions.join("\n").toStdString();
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].toStdString(),
              "Sqlite3DS_authors: another program has taken pk_authors = 3 in " + db.string() +
                  " meanwhile.\nThe new row was written with pk_authors = 4; 1 row of jov_idx that named it by "
                  "cod_author now holds 4 as well.");
    EXPECT_EQ(querySql(db, "select group_concat(pk_authors || ':' || author_name || ':' || ifnull(notes, ''), ',') "
                           "from authors"),
              "1:Ann Carver:unrelated,2:Bo Lindqvist:,3:Dee Frost:,4:Cleo Marsh:");
    EXPECT_EQ(querySql(db, "select group_concat(line || ':' || cod_author, ',') from jov_idx"), "1:4,2:3");
}

} // namespace
