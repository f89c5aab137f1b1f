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
    std::filesystem::path log;        // created anew
    std::string threshold;            // the text of E_jov_last_issue
    std::string decimalPoint = ".";   // the locale's, besides the point
    std::function<std::string()> now; // the date and time of the end line
};

// The rows of the preview are staged in one transaction on the staging dataset's connection, begun
// once that dataset is open again on the new table; it is committed before any error leaves the run,
// so that the rows staged before a failing row stay. When the engine rolled it back or the commit
// fails, no row is staged: the log ends with a line that says so and the error tells the user.
// Throws ImportStopped (or what the log or the datasets throw) when the run ends early; the log then
// holds the lines written so far.
void runImport(TableDataset& staging, DelimitedTextDataset& preview, const ImportRunSettings& settings);

} // namespace jov::import
