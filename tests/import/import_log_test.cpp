// What the import leaves when it does not end as planned: killed midway, refused between the
// staging table's drop and its create, its log on a full disk, or started after a showing that could
// not open the index.
#include "tests/common/window_fixture.h"

#include "db/connection.h"
#include "db/log_writer.h"
#include "import/import_run.h"
#include "import/import_statements.h"
#include "shell/file_change.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

// Brings imports to a bad end and checks what remains in the database file, in the folder's logs
// and in the messages the desktop recorded. Kills act on a child process, since SIGKILL would take
// the test program with it; refusals happen in this process, through a trigger or an SQLite
// authorizer. The database is read back by separate connections after the run has stopped. Several
// tests then show the window or run again on the same folder, to prove that the leftovers do not
// block later work.
extern char** environ;

using namespace jov::test;
namespace stmt = jov::import;

namespace {

const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";

std::string rows(int count) {
    std::string text = title;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + "|" + std::to_string(200 + i / 40) + "|2000|||S " + std::to_string(i % 50) + "|A " +
                std::to_string(i % 70) + "||title " + std::to_string(i) + "\r\n";
    return text;
}

// The import run in a process of its own, on the test's folder.
class ImportChild {
public:
    explicit ImportChild(const std::filesystem::path& dir, const char* mode = nullptr) {
        // posix_spawn takes pointers to non-const char, hence the casts; the strings need to live
        // only until the call returns, as the child has its own copy of them.
        std::vector<char*> argv{const_cast<char*>(JOV_IMPORT_CHILD), const_cast<char*>(dir.c_str())};
        if (mode)
            argv.push_back(const_cast<char*>(mode));
        // The argument list must end with a null pointer, or the spawn would read past it.
        argv.push_back(nullptr);
        // posix_spawn returns an error number rather than setting errno; -1 then marks that there
        // is no child to kill or wait for.
        if (posix_spawn(&pid_, JOV_IMPORT_CHILD, nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    // A failed ASSERT returns from the test early, so the destructor ends and reaps a child still
    // outstanding. After wait() the pid may belong to another process, so it must not be signalled
    // again.
    ~ImportChild() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    bool started() const { return pid_ > 0; }
    void killNow() { kill(pid_, SIGKILL); }
    // Gives the raw status, to be read with WIFSIGNALED and the like. It blocks until the child
    // has ended, so call killNow() first if the child should not finish its work.
    int wait() {
        waited_ = true;
        int status = 0;
        waitpid(pid_, &status, 0);
        return status;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

// The whole name must match, so neither the finished log nor the .part file is counted. The
// optional last number admits a second log set aside with the same time digits. The directory's
// order is unspecified, so callers use the count, or the entry when there is just one.
std::vector<std::filesystem::path> unfinishedLogs(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    const std::regex name(R"(ins_xls_JOV_idx\.unfinished-\d{8}-\d{6}(-\d+)?\.log)");
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (std::regex_match(e.path().filename().string(), name))
            found.push_back(e.path());
    return found;
}

class ImportLogTest : public ImportWindowTest {
protected:
    // The name a log bears while its run goes on; tests also write this file themselves to stand
    // for a killed run's leftover.
    std::filesystem::path part() const { return dir.file("ins_xls_JOV_idx.log.part"); }
};

TEST_F(ImportLogTest, EveryRunThatEndsGivesItsLogTheLogsOwnName) {
    showWith(fixture("import_new_issues.xls"));
    writeFile(dir.file("ins_xls_JOV_idx.log"), "the last run's log\r\n");
    previewText(title + "1|200|2000|||S1|A1||\r\n");
    // Called directly and not through a click, so that an exception reaches the test instead of
    // becoming an error box.
    win->Btn_analyzeClick();
    EXPECT_FALSE(std::filesystem::exists(part()));
    EXPECT_EQ(logLines().size(), 4u) << log();

    // A run that fails ends its log too, under the log's own name.
    execSql(db(), "create trigger refuse before insert on subjects begin select raise(abort, 'refused'); end;");
    // S2 is a new subject, so the run has to insert into subjects and meets the trigger.
    previewText(title + "1|201|2000|||S2|A2||\r\n");
    EXPECT_THROW(win->Btn_analyzeClick(), std::exception);
    EXPECT_FALSE(std::filesystem::exists(part()));
    // Three lines, not the four of the first run and three more: each run's log replaces the one
    // before.
    EXPECT_EQ(logLines().size(), 3u) << log();
    EXPECT_EQ(logLines().back(), stmt::addingRolledBackLogLine);
    EXPECT_TRUE(unfinishedLogs(dir.path()).empty());
}

TEST_F(ImportLogTest, WhileTheRunGoesOnTheLogIsUnfinished) {
    // So many rows keep the child staging long enough for the poll below to catch it midway.
    writeFile(dir.file("fromExcel_JOV2CSV.csv"), rows(100000));
    writeFile(dir.file("ins_xls_JOV_idx.log"), "the last run's log\r\n");
    ImportChild child(dir.path());
    ASSERT_TRUE(child.started());
    // Killed once its log holds staged rows.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The error_code overloads let the poll go on without an exception while the child has not yet
    // created the log.
    auto staging = [&] {
        std::error_code ec;
        return std::filesystem::exists(part(), ec) && std::filesystem::file_size(part(), ec) > 64 * 1024;
    };
    while (std::chrono::steady_clock::now() < until && !staging())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    child.killNow();
    // The signal only asks for the end; waiting makes sure that the child is gone and its locks
    // released before its files are read.
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    ASSERT_TRUE(std::filesystem::exists(part()));
    EXPECT_EQ(readFile(dir.file("ins_xls_JOV_idx.log")), "the last run's log\r\n")
        << "the log of the last run that ended stays whole; none of this run's";
    // Kept to compare with the renamed file, which must hold the same bytes.
    const std::string leftover = readFile(part());
    EXPECT_EQ(scalarText(db(), "select count(*) from csv_index"), "0") << "the engine rolled the staging back";

    // The first showing sets the log aside and says what the file holds.
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_FALSE(std::filesystem::exists(part()));
    const auto aside = unfinishedLogs(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), leftover);
    ASSERT_EQ(desktop.messages.size(), 1);
    const std::string message = desktop.messages[0].toStdString();
    EXPECT_NE(message.find("An import did not finish"), std::string::npos) << message;
    EXPECT_NE(message.find(aside[0].string()), std::string::npos) << message;
    EXPECT_NE(message.find("csv_index holds 0 staged rows"), std::string::npos) << message;
    EXPECT_NE(message.find("the index holds 0 lines of their issues"), std::string::npos) << message;
    EXPECT_TRUE(win->Btn_analyze->isEnabled());

    // It is said once in the program's run; a later leftover is set aside without a word.
    hideWindow();
    writeFile(part(), "another\r\n");
    showWith(fixture("import_new_issues.xls"));
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_FALSE(std::filesystem::exists(part()));
    EXPECT_EQ(unfinishedLogs(dir.path()).size(), 2u);
}

// The staged authors are New A, Other and John Smith, of which two are known. The subjects are "
// New S" and Clocks, both known, so the leading blank must not matter. Of issues 300 and 188 the
// index has one line; its line of issue 187 is not counted, as that issue is not staged.
TEST_F(ImportLogTest, TheMessageCountsWhatAKilledRunLeftInTheFile) {
    // A run killed after its authors and subjects were added, before the index lines.
    execSql(db(), "drop table csv_index;" + std::string(stmt::createStagingTable) +
                      "insert into csv_index values (1, 300, 2000, '', 1, ' New S', 0, 'New A', 0, '', ''),"
                      " (2, 300, 2000, '', 1, 'Clocks', 0, 'Other', 0, '', ''),"
                      " (3, 188, 2000, '', 1, 'Clocks', 0, 'John Smith', 0, '', '');"
                      "insert into authors (author_name) values ('New A');"
                      "insert into subjects (subject) values ('New S');");
    writeFile(part(), "insert into csv_index values('1');\r\n");
    showWith(fixture("import_new_issues.xls"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_NE(desktop.messages[0].toStdString().find(
                  "csv_index holds 3 staged rows; of their 3 authors 2 are in authors, of their 2 subjects 2 are in "
                  "subjects, and the index holds 1 lines of their issues."),
              std::string::npos)
        << desktop.messages[0].toStdString();
}

TEST_F(ImportLogTest, AKillBetweenTheDropAndTheCreateLeavesTheOldStagingTable) {
    execSql(db(), "insert into csv_index (line, issue) values (7, 199);");
    writeFile(dir.file("fromExcel_JOV2CSV.csv"), rows(3));
    ImportChild child(dir.path(), "die-before-create");
    ASSERT_TRUE(child.started());
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    // The drop had run but was not committed, so the row staged earlier is back.
    EXPECT_EQ(scalarText(db(), "select line || ':' || issue from csv_index"), "7:199");

    // Later runs work.
    showWith(fixture("import_new_issues.xls"));
    run();
    // Only the workbook's five rows are staged: the old row of issue 199 went with the replaced
    // table.
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"188.5", "189", "189", "1000", "190"})) << errors();
}

// Refuses the staging table's create on every connection of this process while it is set.
bool refuseCreate = false;
// SQLite asks this while it prepares a statement, and SQLITE_DENY makes the prepare fail. The drop
// is another action code and passes, so the run stops exactly between the two.
int authorize(void*, int action, const char* table, const char*, const char*, const char*) {
    return refuseCreate && action == SQLITE_CREATE_TABLE && table && std::string(table) == "csv_index" ? SQLITE_DENY
                                                                                                       : SQLITE_OK;
}
// The authorizer stays on a connection even after the auto extension is cancelled, so refuseCreate
// has to outlive the test and be false outside the refused run.
int onEveryConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_set_authorizer(db, authorize, nullptr);
    return SQLITE_OK;
}

TEST_F(ImportLogTest, ACreateRefusedAfterTheDropLeavesTheOldStagingTable) {
    // Reaches only connections opened from now on, so it must come before the showing.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onEveryConnection));
    showWith(fixture("import_new_issues.xls"));
    execSql(db(), "insert into csv_index (line, issue) values (7, 199);");
    refuseCreate = true;
    desktop.errors.clear();
    run();
    refuseCreate = false;
    // Undone before the first ASSERT, which could leave the test and let the hook reach later
    // tests' connections.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onEveryConnection));
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("create table if not exists csv_index")) << errors();
    EXPECT_EQ(scalarText(db(), "select line || ':' || issue from csv_index"), "7:199");
    EXPECT_EQ(log(), "") << "the log is empty";
    run();
    EXPECT_EQ(stagedIssues().size(), 5u) << errors();
}

// A log on a full disk during the run: the run's own work on a connection of the test's, with a log
// appended to /dev/full, since the run's own log refuses to be put in the place of a device.
TEST_F(ImportLogTest, ALogOnAFullDiskSaysTheStagedRowsStayAndNothingWasAdded) {
    showWith(fixture("import_new_issues.xls"));
    previewText(rows(2000));
    std::filesystem::create_symlink("/dev/full", dir.file("full.log"));
    jov::import::ImportRunSettings settings;
    settings.threshold = "0";
    settings.now = [] { return std::string("now"); };
    std::string text;
    {
        jov::Connection c(db(), jov::Connection::Mode::ReadWrite, "Sqlite3DS_csv_index");
        jov::Transaction transaction(c);
        jov::LogWriter full(dir.file("full.log"), jov::LogWriter::Mode::Append, "the import log");
        jov::ChangeRun run(c, full);
        // The failure is returned, not thrown, so that the caller can commit the staged rows
        // before it is raised again.
        const std::exception_ptr stop = jov::import::runRows(run, win->SdfDS_import, settings);
        ASSERT_TRUE(stop);
        transaction.commit();
        try {
            std::rethrow_exception(stop);
        } catch (const std::exception& e) {
            text = e.what();
        }
    }
    EXPECT_NE(text.find("Cannot write the import log"), std::string::npos) << text;
    EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
    EXPECT_NE(text.find("The rows staged so far stay in csv_index; nothing was added to the index"), std::string::npos)
        << text;
    const int staged = std::stoi(scalarText(db(), "select count(*) from csv_index"));
    EXPECT_GT(staged, 0);
    EXPECT_LT(staged, 2000) << "the run ended at the first write that failed";
    EXPECT_EQ(scalarText(db(), "select count(*) from csv_index where line < " + std::to_string(staged)),
              std::to_string(staged))
        << "the first rows, in order";
    // The counts are still those of the small index, though the staged rows name other authors and
    // subjects.
    EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "2");
    EXPECT_EQ(scalarText(db(), "select count(*) from subjects"), "2");
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
}

TEST_F(ImportLogTest, ARunAfterAShowingThatCouldNotOpenTheIndexSaysWhy) {
    std::filesystem::remove(db());
    showWith(fixture("import_new_issues.xls"));
    ASSERT_EQ(desktop.errors.size(), 1);
    // The box's text must come back both in the button's tooltip and in the exception of a run.
    const QString firstBox = desktop.errors[0];
    EXPECT_FALSE(win->Btn_analyze->isEnabled());
    EXPECT_TRUE(win->Btn_analyze->toolTip().contains(firstBox)) << win->Btn_analyze->toolTip().toStdString();
    try {
        // A disabled button ignores clicks, so the handler is called directly.
        win->Btn_analyzeClick();
        ADD_FAILURE() << "the run started";
    } catch (const std::exception& e) {
        const QString text = QString::fromStdString(e.what());
        EXPECT_TRUE(text.contains("could not open the index")) << e.what();
        EXPECT_TRUE(text.contains(firstBox)) << e.what();
        EXPECT_FALSE(text.contains("no database file is set")) << e.what();
    }
    // The run is refused before it begins a log, so the next showing finds no leftover.
    EXPECT_FALSE(std::filesystem::exists(part()));
}

} // namespace
