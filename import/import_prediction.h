#pragma once
// What a run of the import would do with the preview as it stands, found without writing to the
// index file. The rows are gone through as the run goes through them (import_statements.h); the
// conditions that the run's three statements put on a staged row are asked of the file in SQL, on a
// connection that opens it read-only, once for each distinct value of the column they test (staged
// into temp.jovapp_preview, whose columns are the staging table's), and the file's names are read
// once, trimmed as the statements trim them. What the statements would add follows from those
// answers: a staged row that passes the conditions of the index lines passes those of the names,
// so its author and subject are in the file or added, and it gives one line.
//
// Besides, what the window shows beside the summary: the names the run adds, each with its rows and
// the name of the file it looks like, and the rows that repeat a line of the file or an earlier row
// (the same issue, page and title). Plain C++ over SQLite.

#include "import/delimited_text_dataset.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// An author or subject that the run adds.
struct NewName {
    std::string name; // as the run stores it: without the blanks around it
    int rows = 0;     // the staged rows that name it, whose lines will name it
    // The name of the file that the rules of duplicates join it with, when one does: the tier
    // (1 one name, 2 surely one, 3 perhaps one), the name, its key as text and its index lines.
    int tier = 0;
    std::string existing;
    std::string existingKey;
    std::int64_t existingLines = 0;
};

// Of the new names of one kind (subjects or authors) and the names of the file of that kind (each
// trimmed, one per name), the index of the file's name that each new name is most likely one with
// and the tier of that, or nullopt.
struct NameLikeness {
    std::size_t existing = 0;
    int tier = 0;
};
using NameMatcher = std::function<std::vector<std::optional<NameLikeness>>(
    bool subjects, const std::vector<std::string>& newNames, const std::vector<std::string>& fileNames)>;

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

    // The names the run adds, in the order of their first rows; empty when it stops.
    std::vector<NewName> newAuthors;
    std::vector<NewName> newSubjects;
    // Of each row that has the issue, page and title of an earlier one (the first with them), that
    // row; -1 for the others. Of each row that has those of a line of the file, that line's Line;
    // empty for the others. Rows whose issue is no number, and rows without a title, repeat none.
    std::vector<int> repeatsRow;
    std::vector<std::string> repeatsLine;
};

// Throws DatabaseError when the file cannot be read. With a matcher, the new names it finds alike
// with a name of the file are marked with that name, its key and its lines.
Prediction predictImport(const std::filesystem::path& database, const DelimitedTextDataset& preview,
                         const std::string& threshold, const std::string& decimalPoint,
                         const NameMatcher& matcher = {});

// The summary line under the grid:
// "The run will add 212 index lines for issues 41 to 44, 9 new authors and 3 new subjects; 36 rows
// are of issues up to 40 and will be skipped." or "The run will stop at row 57 (Line 283): the
// Issue "4x" is not a number."
std::string summaryText(const Prediction& p, const DelimitedTextDataset& preview);
// The issues as ranges: "41 to 44, 46 and 188.5".
std::string issueRanges(const std::vector<std::string>& issues);
// Why a row is marked, for its hint; empty for a row that is not.
std::string rowHint(const Prediction& p, int row);
// Whether a row repeats an earlier row or a line of the file.
bool repeatsAnother(const Prediction& p, int row);
// The mark of a new name that looks like a name of the file:
// "\"Maurice Gaskel\" — looks like \"Maurice Gaskell\" (key 40, 27 lines)"; empty without one.
std::string likenessText(const NewName& n);

} // namespace jov::import
