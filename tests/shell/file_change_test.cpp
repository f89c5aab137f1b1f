// The one path of every change to the whole file, through the windows a user has open: after an
// import run, its undo and a merge every window on view shows what the file holds and an edit of a
// line still there is written; a hidden window reads the file when it is shown and not before; a
// lock held by another program stops each change with one message, nothing changed and no log line;
// the day's backup is taken once and a copy that cannot be made asks; a merge killed during its
// commit is told once at the next start. On our schema's file and on a file made by hand.
#include "tests/common/window_fixture.h"

#include "db/connection.h"
#include "db/daily_backup.h"
#include "import/import_record.h"
#include "import/import_run.h"
#include "maintain/duplicates.h"
#include "maintain/frm_duplicates.h"
#include "shell/file_change.h"

#include <QApplication>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <functional>

extern char** environ;

namespace jov::test {
namespace {

namespace fs = std::filesystem;

const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";
// Our schema's file: three lines of issues 6 and 7, one by a new author (New Writer) with a new
// subject (Gears). A file made by hand takes keys of its authors and subjects that are no row ids,
// which an import cannot give: its rows name authors and subjects the file holds.
const std::string newRows = "7|6|1995|Jun|3|Clocks|John Smith|k|a\r\n8|6|1995|Jun|4|Gears|New Writer|k|b\r\n"
                            "9|7|1995|Jul|5|Clocks|New Writer|k|c\r\n";
const std::string knownNames = "7|6|1995|Jun|3|Clocks|John Smith|k|a\r\n8|6|1995|Jun|4|Milling|Ann O'Neil|k|b\r\n"
                               "9|7|1995|Jul|5|Clocks|Bob Lathe|k|c\r\n";

class WholeFileTest : public MaintainTest, public ::testing::WithParamInterface<bool> {
protected:
    bool handMade() const { return GetParam(); }
    void makeDatabase() override {
        if (handMade()) {
            makeHandMadeIndex(db());
            execSql(db(), createStagingTable);
        } else {
            MaintainTest::makeDatabase();
        }
    }
    void createWindows() override {
        MaintainTest::createWindows();
        import = std::make_unique<Tjov_import_dbf>(main.get());
        import->FormCreate();
        query = std::make_unique<Tv_jov_idx_query_g>(main.get());
        query->FormCreate();
        duplicates = std::make_unique<Tduplicates>(main.get());
        duplicates->FormCreate();
        authors->duplicates = duplicates.get();
        subjects->duplicates = duplicates.get();
    }
    void destroyWindows() override {
        duplicates.reset();
        query.reset();
        import.reset();
        MaintainTest::destroyWindows();
    }

    // The import window shown on a workbook, its preview replaced by rows, and "Start &Import".
    void importRows(const std::string& rows) {
        if (!import->isVisible()) {
            desktop.fileAnswers.push_back(QString::fromStdString(fixture("import_new_issues.xls")));
            import->showWindow();
        }
        writeFile(dir.file("fromExcel_JOV2CSV.csv"), title + rows);
        import->SdfDS_import.close();
        import->SdfDS_import.setFileName(dir.file("fromExcel_JOV2CSV.csv"));
        import->SdfDS_import.open();
        QTest::mouseClick(import->Btn_analyze, Qt::LeftButton);
    }
    const std::string& rowsToImport() const { return handMade() ? knownNames : newRows; }
    void undo() { QTest::mouseClick(import->Btn_undo_import, Qt::LeftButton); }

    std::int64_t count(const char* table) const {
        return std::stoll(scalarText(db(), std::string("select count(*) from ") + table));
    }
    void goToLine(std::int64_t key) {
        auto& ds = jov_idx->Sqlite3DS_jov_idx;
        for (ds.first(); !ds.eof(); ds.next())
            if (ds.fieldValue("pk_jov_idx") == Value(key))
                return;
        FAIL() << "no line " << key;
    }
    // An edit of the current index line, posted as the navigator posts it: written at once.
    void editCurrentLine(const std::string& keyWord) {
        auto& ds = jov_idx->Sqlite3DS_jov_idx;
        ds.edit();
        ds.setFieldValue("key_word", keyWord);
        ds.post();
    }

    NumericLocale pointLocale{"C"};
    std::unique_ptr<Tjov_import_dbf> import;
    std::unique_ptr<Tv_jov_idx_query_g> query;
    std::unique_ptr<Tduplicates> duplicates;
};

TEST_P(WholeFileTest, AfterAnImportAndItsUndoEveryWindowOnViewShowsTheFileAndAnEditIsWritten) {
    authors->showWindow();
    jov_idx->showWindow();
    importRows(rowsToImport());
    ASSERT_EQ(reported(), "");
    ASSERT_EQ(count("jov_idx"), 9);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 9) << "the lines the import added, at once";
    EXPECT_EQ(authors->Sqlite3DS_authors.recordCount(), count("authors"));

    goToLine(9);
    undo();
    ASSERT_EQ(reported(), "");
    ASSERT_EQ(count("jov_idx"), 6);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 6) << "the window shows the lines the file holds";
    EXPECT_EQ(authors->Sqlite3DS_authors.recordCount(), 4);
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx")), "6")
        << "the line the undo removed gives way to the next by key: the highest, as none is above it";

    // An edit of a line the undo left is written, not refused as removed by another program.
    editCurrentLine("edited after the undo");
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(scalarText(db(), "select key_word from jov_idx where pk_jov_idx = 6"), "edited after the undo");
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.pendingCount(), 0u);
}

TEST_P(WholeFileTest, AHiddenWindowReadsTheFileWhenItIsShownAndACriteriaWindowKeepsItsCriteria) {
    query->showWindow();
    QTest::mouseClick(query->Btn_EntQry, Qt::LeftButton);
    query->E_author_name->setText(QStringLiteral("Smith"));
    subjects->showWindow();
    subjects->hide();
    const int subjectsBefore = subjects->Sqlite3DS_subjects.recordCount();

    importRows(rowsToImport());
    ASSERT_EQ(reported(), "");
    // The query window in criteria entry keeps what was typed, its datasets closed.
    EXPECT_EQ(query->E_author_name->text().toStdString(), "Smith");
    EXPECT_FALSE(query->Sqlite3DS_v_jov_idx.active());
    // The hidden ones only marked themselves.
    EXPECT_TRUE(subjects->fileChangedWhileHidden());
    EXPECT_TRUE(jov_idx->fileChangedWhileHidden());
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 6) << "not read before its showing";
    EXPECT_EQ(subjects->Sqlite3DS_subjects.recordCount(), subjectsBefore);
    jov_idx->showWindow();
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 9);
    EXPECT_FALSE(jov_idx->fileChangedWhileHidden());
    subjects->showWindow();
    EXPECT_EQ(subjects->Sqlite3DS_subjects.recordCount(), count("subjects"));
    EXPECT_EQ(reported(), "");
}

TEST_P(WholeFileTest, AfterAMergeAnEditOfALineThatMovedIsWritten) {
    jov_idx->showWindow();
    goToLine(4); // by Bob Lathe (7)
    ASSERT_TRUE(maintain::mergeNames(db(), maintain::NameKind::Authors, 12, 7, dir.file("merge_JOV.log")));
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx")), "4");
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("cod_author")), "12");
    editCurrentLine("edited after the merge");
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(scalarText(db(), "select cod_author || ' ' || key_word from jov_idx where pk_jov_idx = 4"),
              "12 edited after the merge");
}

TEST_P(WholeFileTest, ALockHeldByAnotherProgramStopsEachChangeWithOneMessageAndNoLogLine) {
    struct Operation {
        const char* name;
        const char* log;
        std::function<void()> run;
    };
    importRows(rowsToImport());
    ASSERT_EQ(reported(), "");
    const Operation operations[] = {
        {"merge", "merge_JOV.log",
         [this] {
             guarded([this] { mergeNames(db(), maintain::NameKind::Authors, 12, 7, dir.file("merge_JOV.log")); })();
         }},
        {"import", "ins_xls_JOV_idx.log", [this] { importRows(rowsToImport()); }},
        {"undo", "ins_xls_JOV_idx.log", [this] { undo(); }},
    };
    for (const Operation& o : operations) {
        SCOPED_TRACE(o.name);
        const std::string file = readFile(db());
        const std::string log = readFile(dir.file(o.log));
        desktop.errors.clear();
        desktop.messages.clear();
        {
            FileLock lock(db());
            o.run();
        }
        ASSERT_EQ(desktop.errors.size(), 1) << reported();
        EXPECT_TRUE(desktop.errors[0].contains("locked by another program")) << reported();
        EXPECT_TRUE(desktop.messages.isEmpty()) << reported();
        EXPECT_EQ(readFile(db()), file) << "nothing changed";
        EXPECT_EQ(readFile(dir.file(o.log)), log) << "no log line";
    }
}

TEST_P(WholeFileTest, TheImportWindowPredictsOnceForEachStateOfTheWorkbookAndTheFile) {
    desktop.fileAnswers.push_back(QString::fromStdString(fixture("import_new_issues.xls")));
    import->showWindow();
    QApplication::processEvents();
    const int shown = import->predictionRuns();
    EXPECT_EQ(shown, 1) << "once at the showing";
    import->Btn_CloseClick();
    desktop.fileAnswers.push_back(QString::fromStdString(fixture("import_new_issues.xls")));
    import->showWindow();
    QApplication::processEvents();
    EXPECT_EQ(import->predictionRuns(), shown) << "the same workbook over the same file";

    importRows(rowsToImport());
    ASSERT_EQ(reported(), "");
    const int afterPreview = import->predictionRuns(); // the rows replaced by hand: a new state
    QApplication::processEvents();
    EXPECT_EQ(import->predictionRuns(), afterPreview + 1) << "once after the run, the file having changed";
    QApplication::processEvents();
    EXPECT_EQ(import->predictionRuns(), afterPreview + 1);
    EXPECT_EQ(import->E_jov_last_issue->text().toStdString(), "7") << "the last registered issue, read again";

    undo();
    ASSERT_EQ(reported(), "");
    QApplication::processEvents();
    EXPECT_EQ(import->predictionRuns(), afterPreview + 2) << "once after the undo";
    EXPECT_EQ(import->E_jov_last_issue->text().toStdString(), "5");
}

TEST_P(WholeFileTest, ALineKeyAtTheTopOfTheRangeStillGivesARecordThatTheUndoTakesBack) {
    execSql(db(), "insert into jov_idx (pk_jov_idx, line, issue, cod_author, cod_subject) values "
                  "(9223372036854775807, 99, 5, 12, 5);");
    importRows(rowsToImport());
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(count("jov_idx"), 10);
    EXPECT_EQ(scalarText(db(), "select lines from jovapp_import"), "3") << "the rows the statement inserted";
    const std::optional<import::ImportRecord> record = import::undoableImport(db());
    ASSERT_TRUE(record);
    undo();
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(count("jov_idx"), 7);
    EXPECT_EQ(scalarText(db(), "select line from jov_idx where pk_jov_idx = 9223372036854775807"), "99");
}

// A change of this test's own through the path: the notes of an author.
FileChange notesChange(const fs::path& database, const fs::path& log, const std::string& day) {
    FileChange change;
    change.name = "the change";
    change.task = "Test change";
    change.database = database;
    change.log = log;
    change.logWhat = "the test log";
    change.day = day;
    change.operation = [](ChangeRun& run) -> std::exception_ptr {
        run.connection().exec("update authors set notes = 'changed' where pk_authors = 12");
        run.logChange("Changing a note");
        return nullptr;
    };
    return change;
}

TEST_P(WholeFileTest, TheDaysBackupIsTakenOnceAndACopyThatCannotBeMadeAsks) {
    const fs::path log = dir.file("test.log");
    ASSERT_EQ(changeWholeFile(notesChange(db(), log, "2026-12-21")), ChangeOutcome::Made);
    const fs::path copy = dailyBackupPath(db(), "2026-12-21");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(querySql(copy, "select ifnull(notes, 'NULL') from authors where pk_authors = 12"), "writes on lathes")
        << "the state before the day's first change";
    execSql(db(), "update authors set notes = 'by hand' where pk_authors = 12");
    ASSERT_EQ(changeWholeFile(notesChange(db(), log, "2026-12-21")), ChangeOutcome::Made);
    EXPECT_EQ(querySql(copy, "select notes from authors where pk_authors = 12"), "writes on lathes")
        << "one copy a day";
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty());

    // A copy that cannot be made: the question's escape answer cancels, and nothing is done.
    fs::remove_all(dir.file("backups"));
    writeFile(dir.file("backups"), "a file in the way");
    execSql(db(), "update authors set notes = 'by hand' where pk_authors = 12");
    const std::string logBefore = readFile(log);
    EXPECT_EQ(changeWholeFile(notesChange(db(), log, "2026-12-22")), ChangeOutcome::Cancelled);
    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_EQ(desktop.choiceAnswerLists[0], (QStringList{"&Go on without it", "&Cancel"}));
    EXPECT_TRUE(desktop.choiceQuestions[0].startsWith(
        QString::fromStdString("The day's backup copy of " + db().string() + " could not be made: the folder")))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_EQ(scalarText(db(), "select notes from authors where pk_authors = 12"), "by hand");
    EXPECT_EQ(readFile(log), logBefore);
    // Gone on without it.
    desktop.choiceAnswers = {0};
    EXPECT_EQ(changeWholeFile(notesChange(db(), log, "2026-12-22")), ChangeOutcome::Made);
    EXPECT_EQ(scalarText(db(), "select notes from authors where pk_authors = 12"), "changed");
}

TEST_P(WholeFileTest, AFailedOpenLeavesNothingOpen) {
    // Under the sanitizers a handle left open is a leak that fails the run.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(changeWholeFile(notesChange(dir.file("gone") / "JOV_idx.db", dir.file("test.log"), "2026-12-21")),
                     DatabaseError);
    importRows(rowsToImport());
    ASSERT_EQ(reported(), "");
    const std::optional<import::ImportRecord> record = import::undoableImport(db());
    ASSERT_TRUE(record);
    fs::rename(db(), dir.file("moved.db"));
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(import::undoImport(db(), *record, dir.file("ins_xls_JOV_idx.log")), DatabaseError);
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty()) << "no question about a copy of a file that cannot be opened";
    EXPECT_FALSE(fs::exists(db()));
    EXPECT_FALSE(fs::exists(dir.file("test.log")));
}

INSTANTIATE_TEST_SUITE_P(Files, WholeFileTest, ::testing::Bool(), fileShapeName);

// The merge in a process of its own, killed when its transaction is about to commit.
int mergeKilledAtCommit(const fs::path& folder, std::int64_t kept, std::int64_t removed) {
    const std::string k = std::to_string(kept), r = std::to_string(removed);
    std::vector<char*> argv{const_cast<char*>(JOV_MERGE_CHILD), const_cast<char*>(folder.c_str()),
                            const_cast<char*>(k.c_str()), const_cast<char*>(r.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, JOV_MERGE_CHILD, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class UnfinishedChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        createIndexDatabase(db());
        fillIndex(db());
        // The day's copy is there already: the child's only commit is the merge's.
        takeDailyBackup(db(), localDay());
    }
    fs::path db() const { return dir.file("JOV_idx.db"); }
    fs::path log() const { return dir.file("merge_JOV.log"); }
    TempWorkdir dir;
    RecordingDesktop desktop;
};

TEST_F(UnfinishedChangeTest, AMergeKilledDuringItsCommitIsToldOnceAndMarkedAsNotInTheFile) {
    const std::string before = readFile(db());
    const int status = mergeKilledAtCommit(dir.path(), 12, 7);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the merge ended before its commit";
    std::vector<std::string> lines = crlfLines(readFile(log()));
    ASSERT_EQ(lines.size(), 4u) << readFile(log());
    EXPECT_NE(lines[0].find("  Merging two authors \u2026 (change "), std::string::npos) << lines[0];
    // The file, its journal rolled back, does not hold the merge.
    EXPECT_EQ(querySql(db(), "select count(*) from authors where pk_authors = 7"), "1");
    EXPECT_EQ(querySql(db(), "select cod_author from jov_idx where pk_jov_idx = 4"), "7");

    const std::string told = settleUnfinishedChanges(db(), {log(), dir.file("ins_xls_JOV_idx.log")});
    EXPECT_NE(told.find("does not hold it"), std::string::npos) << told;
    EXPECT_NE(told.find(lines[0].substr(0, lines[0].rfind(" (change "))), std::string::npos) << told;
    lines = crlfLines(readFile(log()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[4].find("  \u2026 not in the file: the program ended before the change was written"),
              std::string::npos)
        << lines[4];
    EXPECT_TRUE(lines[4].ends_with(lines[0].substr(lines[0].rfind(" (change ")))) << lines[4];
    EXPECT_EQ(settleUnfinishedChanges(db(), {log()}), "") << "told once";
    EXPECT_EQ(readFile(db()), before) << "the check only reads the file";

    // The merge made again goes through.
    ASSERT_TRUE(maintain::mergeNames(db(), maintain::NameKind::Authors, 12, 7, log()));
    EXPECT_EQ(settleUnfinishedChanges(db(), {log()}), "");
}

TEST_F(UnfinishedChangeTest, AChangeThatReachedTheFileWithoutItsDoneIsMarkedDoneAndNotTold) {
    ASSERT_TRUE(maintain::mergeNames(db(), maintain::NameKind::Authors, 12, 7, log()));
    // As if the program had ended between the commit and the "done".
    std::vector<std::string> lines = crlfLines(readFile(log()));
    ASSERT_EQ(lines.size(), 5u);
    lines.pop_back();
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    writeFile(log(), text);
    EXPECT_EQ(settleUnfinishedChanges(db(), {log()}), "");
    lines = crlfLines(readFile(log()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[4].find("  \u2026 done, as the file holds it (change "), std::string::npos) << lines[4];
}

} // namespace
} // namespace jov::test
