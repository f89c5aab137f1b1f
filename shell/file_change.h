#pragma once
// The one path of every change to many rows of the index file at once: the merge of two names, the
// import run, the undo of an import, and whatever comes later (a re-index, a bulk rename, the merge
// of a group). Each is handed in as a FileChange, whose operation does the work on the connection it
// is lent; this unit does the rest, in this order:
//   1. every window's pending changes are written first (shell/pending_writes.h), and when some
//      cannot be, one question: "&Retry" or "&Cancel";
//   2. the day's backup copy of the file (db/daily_backup.h), before the first change of each day;
//      a copy that cannot be made says why and asks whether to go on without it;
//   3. the operation runs in one transaction, begun with the write lock ("BEGIN IMMEDIATE") on a
//      connection of its own, so that a lock held elsewhere stops it before anything is done;
//   4. the change's line ("Merging two authors …") is appended to its log before the commit, and
//      "… done" after it, through the one log writer; a line without its "done" is told once at
//      the next start (settleUnfinishedChanges) and marked there as in the file or not;
//   5. every window is told that the file changed (TaskWindow::fileChanged): one on view reads its
//      datasets again at once, a hidden one when it is next shown.
// The operation and the windows' refresh come in as callbacks and TaskWindow virtuals, so that
// this unit knows no window and no task of its own.

#include "db/connection.h"
#include "db/log_writer.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace jov {

// What an operation is lent while it runs, inside the change's transaction.
class ChangeRun {
public:
    // Made by changeWholeFile, and by a test that runs an operation on a connection of its own.
    ChangeRun(Connection& c, LogWriter& log) : connection_(c), log_(log) {}

    Connection& connection() { return connection_; }
    LogWriter& log() { return log_; }

    // Step 4: the change's own line, "<time>  <heading> … (change <id>)", and the lines below it
    // that say what it does (enough to undo it by hand), written at once and before the commit; the
    // commit is followed by "… done". The change's id is also recorded in the file, within the
    // transaction, so that the next start can tell whether a change without its "done" reached the
    // file. Throws when the log cannot be written, which rolls the change back: a change that is in
    // the file is in its log too.
    void logChange(const std::string& heading, const std::vector<std::string>& details = {});

    // The change's id, once logChange wrote its line; empty before.
    const std::string& changeId() const { return id_; }

private:
    Connection& connection_;
    LogWriter& log_;
    std::string id_;
};

struct FileChange {
    // How the questions and messages name the change: "the merge", "the import", "the undo".
    std::string name;
    // How the connection's errors name the work: "Merge of authors".
    std::string task;
    std::filesystem::path database;
    // The log that takes the change's lines; opened once the transaction holds the write lock, so
    // that a change stopped by a lock leaves no line.
    std::filesystem::path log;
    LogWriter::Mode logMode = LogWriter::Mode::Append;
    LogWriter::Handing logHanding = LogWriter::Handing::EachWrite;
    std::string logWhat; // "the merge log"

    // Runs on the change's connection before its transaction begins: settings of the connection
    // that cannot change inside one (pragma temp_store).
    std::function<void(Connection&)> prepare;

    // Step 3. Whatever it throws rolls the whole change back, and is thrown on (headed by notMade).
    // It may instead return an error to end the change early and keep what it did (the rows an
    // import staged before a row it stops at): the transaction commits, the windows are told, and
    // then that error is thrown.
    std::function<std::exception_ptr(ChangeRun&)> operation;

    // For a log that keeps no line of the change's own (the import's, which has lines of its own and
    // an end line): the line written when the change is rolled back after the operation wrote to the
    // log, and the one written after the commit when the operation did not end early.
    std::string rolledBackLine;
    std::function<std::string()> committedLine;

    // The sentence that heads the error when the change was rolled back ("\"RR Haywood\" was not
    // merged into \"R.R. Haywood\"; the file is as it was."); empty: the error as it was thrown.
    std::string notMade;

    // The day of the backup, "YYYY-MM-DD"; today when empty.
    std::string day;
};

enum class ChangeOutcome {
    Made,      // the file holds the change
    Cancelled, // the user cancelled at step 1 or 2: nothing was done
};

// Runs the five steps of change. Throws what stopped it: the error of the operation, of the lock or
// the commit (then the file is as it was, and the windows untouched), the error the operation
// returned (after what it did was kept), or a LogError when the log could not take its lines after
// the commit (the change is in the file; its text says so).
ChangeOutcome changeWholeFile(const FileChange& change);

// Step 5 alone: every task window is told that the file changed.
void tellWindowsTheFileChanged();

// At start: every change line of the logs that has neither its "done" nor a mark, which a program
// that was ended during the change left. Each is marked in its log, "… not in the file" or, when
// the file holds its id after all, "… done", so that it is told once. Returns the message for the
// user, empty when there was nothing to tell.
std::string settleUnfinishedChanges(const std::filesystem::path& database,
                                    const std::vector<std::filesystem::path>& logs);

// The program's own table of the ids of the last changes, in the file (db/extras.h).
inline constexpr const char* fileChangesTable = "jovapp_file_changes";

} // namespace jov
