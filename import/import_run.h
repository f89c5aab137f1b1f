#pragma once
// The import run: re-creates the staging table, stages the preview rows whose issue is above the
// threshold, then adds the new authors, subjects and index lines with three set-based statements,
// writing its log as it goes. Plain C++ over the two datasets; the window hands it the threshold
// text and the time of the end line.

#include "db/table_dataset.h"
#include "import/delimited_text_dataset.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace jov::import {

// An error that ended the run. row is the preview row it ended at, -1 when it came before or after
// the rows.
class ImportStopped : public std::runtime_error {
public:
    ImportStopped(const std::string& text, int row) : std::runtime_error(text), row_(row) {}
    int row() const { return row_; }

private:
    int row_;
};

struct ImportRunSettings {
    std::filesystem::path log;        // created anew, written under unfinishedLogName(log) until the run ends
    std::string threshold;            // the text of E_jov_last_issue
    std::string decimalPoint = ".";   // the locale's, besides the point
    std::function<std::string()> now; // the date and time of the end line
    // The time of the import's record, "YYYY-MM-DD HH:MM:SS"; the local time of the commit when unset.
    std::function<std::string()> recordTime;
};

// The rows of the preview are staged in one transaction on the staging dataset's connection, begun
// once that dataset is open again on the new table; it is committed before any error leaves the run,
// so that the rows staged before a failing row stay. When the engine rolled it back or the commit
// fails, no row is staged: the log ends with a line that says so and the error tells the user.
// Throws ImportStopped (or what the log or the datasets throw) when the run ends early; the log then
// holds the lines written so far.
// The three statements that add the new authors, subjects and index lines run in one transaction
// with the record of what they added (import_record.h): when one fails, or the record cannot be
// written, none of them stays, and the log ends with a line that says so.
// The staging table is dropped and created again in one transaction, so that a run that fails or is
// killed between the two leaves the old table.
// The log is written as unfinishedLogName(log) and takes its own name when the run ends, whether it
// succeeded or failed, so that a log of that name always tells a run to its end; a log left under
// the other name is the log of a run that was killed.
void runImport(TableDataset& staging, DelimitedTextDataset& preview, const ImportRunSettings& settings);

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
