#pragma once
// The import run: re-creates the staging table, stages the preview rows whose issue is above the
// threshold, then adds the new authors, subjects and index lines with three set-based statements,
// writing its log as it goes. Plain C++ over the two datasets; the window hands it the threshold
// text and the time of the end line.

#include "import/delimited_text_dataset.h"
#include "import/import_record.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov {
class ChangeRun;
}

namespace jov::import {

inline constexpr std::string_view importLogName = "ins_xls_JOV_idx.log";

// An error that ended the run. row is the preview row it ended at, -1 when it came before or after
// the rows.
class ImportStopped : public std::runtime_error {
public:
    ImportStopped(const std::string& text, int row) : std::runtime_error(text), row_(row) {}
    int row() const { return row_; }

private:
    int row_;
};

// The word index's share of a run, inside the run's transaction. beforeAdding runs just before the
// three statements that add the new authors, subjects and index lines (to set the index's own
// insert triggers aside); afterAdding right after them, with an SQL query of the row ids of the
// index lines they added (to index those in one statement, and put the triggers back). Unset, the
// word index's own step does both (db/word_index.h, WordIndexAddition). What they throw rolls the adding back.
struct WordIndexHooks {
    std::function<void(sqlite3*)> beforeAdding;
    std::function<void(sqlite3*, const std::string& addedLines)> afterAdding;
};

struct ImportRunSettings {
    std::filesystem::path log;        // created anew, written under unfinishedLogName(log) until the run ends
    std::string threshold;            // the text of E_jov_last_issue
    std::string decimalPoint = ".";   // the locale's, besides the point
    std::function<std::string()> now; // the date and time of the end line
    // The time of the import's record, "YYYY-MM-DD HH:MM:SS"; the local time of the commit when unset.
    std::function<std::string()> recordTime;
    WordIndexHooks wordIndex;
    // The day of the backup copy taken before the run, "YYYY-MM-DD"; today when empty.
    std::string backupDay;
};

// What a run added: its counts, and the distinct issues of its lines as the file stores them, in
// ascending order.
struct ImportAdded {
    std::int64_t lines = 0;
    std::int64_t authors = 0;
    std::int64_t subjects = 0;
    std::vector<std::string> issues;
};

// The message line after a run: "Added 5 index lines for issues 61 to 62, 2 authors, 1 subject."
std::string addedText(const ImportAdded& added);

// The import run, a change to the whole file (shell/file_change.h) on database: the windows'
// pending changes written first (a new author pending in the authors window already holds its key,
// which the index window may use, while the run's new authors take keys from the file), the day's
// backup, then all of it in one transaction that takes the write lock first, so that a file locked
// by another program stops the run before anything is done and the log is not touched:
//   - the staging table is dropped and created again;
//   - the preview rows are staged (runRows); a row that stops the run ends it there, and the rows
//     staged before it stay: what was done is committed, then ImportStopped says where;
//   - the three statements that add the new authors, subjects and index lines run with the record
//     of what they added (import_record.h), in a savepoint: when one fails, or the record cannot be
//     written, none of them stays, the staged rows do, and the log ends with a line that says so.
// When the commit fails, nothing is kept: the log ends with a line that says so, and the error
// begins "No row was staged". The log is written as unfinishedLogName(log) and takes its own name
// when the run ends, whether it succeeded or failed, so that a log of that name always tells a run
// to its end; a log left under the other name is the log of a run that was killed. Every window is
// told that the file changed once the run committed. Returns false when the user cancelled before
// anything was done (pending changes that could not be written, no backup copy). When the run added
// its rows, added (when given) says what they are.
bool runImport(const std::filesystem::path& database, DelimitedTextDataset& preview, const ImportRunSettings& settings,
               ImportAdded* added = nullptr);

// The run's work inside the change's transaction, for runImport and for a test that runs it on a
// connection of its own: returns the error that ends the run early with what it did kept, or null.
std::exception_ptr runRows(ChangeRun& run, DelimitedTextDataset& preview, const ImportRunSettings& settings,
                           ImportAdded* added = nullptr);

// The undo of the last import (the one of record, when the file still holds it as the last one not
// undone), a change to the whole file as the run is: its rows removed in one transaction, the
// import's log given the undo's line ("Undoing the import of 21/12/2026 15:02 …") before the commit
// and "… done" after it, every window told. Throws UndoRefused or DatabaseError when nothing was
// changed; nullopt when the user cancelled.
std::optional<ImportRecord> undoImport(const std::filesystem::path& database, const ImportRecord& record,
                                       const std::filesystem::path& log, const std::string& backupDay = {});

// The name a run's log has while the run goes on: the log's name followed by ".part".
std::filesystem::path unfinishedLogName(const std::filesystem::path& log);

// When a killed run left its log (unfinishedLogName(log) exists), renames it to
// "<stem>.unfinished-YYYYMMDD-HHMMSS<extension>" beside the log, the time being when it was last
// written, and returns the new path; otherwise returns an empty path. Throws when the rename fails.
std::filesystem::path setUnfinishedLogAside(const std::filesystem::path& log);

// What the database file holds after an import that did not finish: the rows of csv_index, how many
// of their authors and subjects are in authors and subjects, and the index lines of their issues, as
// a sentence for the user, or why it could not be read.
std::string unfinishedImportState(const std::filesystem::path& database);

} // namespace jov::import
