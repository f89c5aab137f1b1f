#pragma once
// What a run of the import would do with the preview as it stands, found without writing to the
// index file: the preview's rows are staged as the run stages them, but into a table of the
// prediction's own connection, temp.jovapp_preview, on a connection that opens the file read-only;
// then the run's three statements are asked in their select form, over the same text
// (import_statements.h). Plain C++ over SQLite.

#include "import/delimited_text_dataset.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jov::import {

// What the run does with one preview row.
enum class RowOutcome {
    Empty,        // a blank row: passed over
    Skipped,      // of an issue up to the threshold: not staged
    Stops,        // the run stops here
    AddsLine,     // staged, and gives an index line
    Issued,       // staged, its Year is "Issued": no line
    Copyright,    // staged, its Subject holds "copyright": no line
    IssueInIndex, // staged, but its issue has lines in the index already: no line
    NoLine,       // staged, and gives no line for another reason
    NotReached,   // after the row the run stops at
};

struct Prediction {
    std::int64_t lines = 0;
    std::int64_t authors = 0;
    std::int64_t subjects = 0;
    // The issues of the lines, distinct, in ascending order, as the file stores them.
    std::vector<std::string> issues;
    int skipped = 0; // rows of issues up to the threshold
    int inIndex = 0; // staged rows of issues that the index holds already
    std::string threshold;
    int stopRow = -1;       // the preview row the run stops at; -1 when it runs through
    std::string stopReason; // why, in the words of the summary
    std::vector<RowOutcome> rows;
};

// Throws DatabaseError when the file cannot be read.
Prediction predictImport(const std::filesystem::path& database, const DelimitedTextDataset& preview,
                         const std::string& threshold, const std::string& decimalPoint);

// The summary line under the grid:
// "The run will add 212 index lines for issues 41 to 44, 9 new authors and 3 new subjects; 36 rows
// are of issues up to 40 and will be skipped." or "The run will stop at row 57 (Line 283): the
// Issue "4x" is not a number."
std::string summaryText(const Prediction& p, const DelimitedTextDataset& preview);
// The issues as ranges: "41 to 44, 46 and 188.5".
std::string issueRanges(const std::vector<std::string>& issues);
// Why a row is marked, for its hint; empty for a row that is not.
std::string rowHint(const Prediction& p, int row);

} // namespace jov::import
