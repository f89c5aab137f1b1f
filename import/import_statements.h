#pragma once
// The fixed texts of the import run and the pieces it builds from a preview row: the staging
// statement, the number rule for the threshold and the Issue text, the marker lines of the log.
// Plain text in, plain text out.

#include "db/schema.h"
#include "db/sqlite_statement.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::import {

// The nine fields of a preview row, in the order of the workbook's title row.
enum PreviewField { Line, Issue, Year, Month, Page, Subject, Author, KeyWord, ArticleTitle, PreviewFieldCount };
// Their names in the intermediate file's title line.
extern const std::array<const char*, PreviewFieldCount> previewFieldNames;
using PreviewRow = std::array<std::string_view, PreviewFieldCount>;

inline constexpr const char* lastIssueQuery = "Select ifnull(max(issue),0) as last_issue from jov_idx;";
inline constexpr const char* dropStagingTable = "drop table if exists csv_index;";
using jov::createStagingTable;
// The SQL expression of a name as the import compares and stores it: the column's text without the
// blanks (codes 1 to 32) around it. The three statements below compare staged names and the names
// of the file through it, so "  Bob Smith" is the author "Bob Smith".
std::string trimmedName(std::string_view column);
// The same for a text the program holds: the text without the blanks (codes 1 to 32) at either end,
// byte for byte as the engine's trim with that set gives it.
std::string_view trimmedText(std::string_view text);
// The conditions that the three statements put on a staged row, each on one of its columns, as SQL
// over the column given: its issue has no line in the index yet, its Year is not the text Issued,
// its Subject does not hold "copyright" in any case of the letters. The prediction asks each of
// them of every distinct value once.
std::string issueNotInIndex(std::string_view issue);
std::string yearNotIssued(std::string_view year);
std::string subjectNotCopyright(std::string_view subject);
// Whether a Subject holds the letters of "copyright" one after another in any case: what the
// pattern of subjectNotCopyright needs to match it at all, since the engine's like folds only the
// letters A to Z. A Subject without them is no copyright notice; one with them is asked of the
// engine.
bool mayBeCopyright(std::string_view subject);
// The three set-based statements. The subqueries skip NULLs, since one NULL makes "not in" never
// true; an index line takes the lowest key of its author's and its subject's name, so that a name
// held twice gives one line per article, not two. New authors and subjects are stored trimmed. The
// columns are named, so that a file whose tables have further columns still takes the rows.
extern const std::string newAuthorsStatement;
extern const std::string newSubjectsStatement;
extern const std::string newIndexLinesStatement;

// What the three statements take from a staging table, written once for the run and for its
// prediction: the text after their select lists, from the table named staging. The names' source
// is unqualified; the index lines' is the staging table as c, each row with its author as a and its
// subject as s, whose keys come from authors and subjects: the file's tables or, for a prediction,
// any table or subquery with the same key and name columns (the file's names with the ones that the
// first two statements would add).
std::string newAuthorsSource(std::string_view staging);
std::string newSubjectsSource(std::string_view staging);
std::string newIndexLinesSource(std::string_view staging, std::string_view authors, std::string_view subjects);
// The staging table's columns with their declared types, in parentheses, as the run makes it.
std::string stagingColumns();

inline constexpr const char* authorsLogLine = "Authors passed. Check the Authors table to see if successfully! ";
inline constexpr const char* subjectsLogLine = "Subjects passed. Check the Subjects table to see if successfully!";
inline constexpr const char* endLogSuffix = "  End of file";
inline constexpr const char* addingRolledBackLogLine =
    "Rolled back: no author, subject or index line was added; the rows stay staged in csv_index.";
inline constexpr const char* stagingLostLogLine =
    "Staging rolled back: none of the rows above is in csv_index, and nothing was added to the index.";

// The text as an SQL string literal, apostrophes doubled (db/sqlite_statement.h).
using jov::sqlLiteral;

// The number rule of the threshold and of every Issue text: blanks (codes 1 to 32) around, an
// optional sign, digits with at most one decimal separator (decimalPoint, or a point). Nothing else
// is a number: no exponent, no "inf", no hexadecimal, no group separators. nullopt when text is not
// a number by that rule.
std::optional<double> readNumber(std::string_view text, std::string_view decimalPoint);

// The Issue text as the staging statement holds it: a number by the rule above with a point as its
// separator and without the blanks around it, so that the file stores it as a number; any other
// text as it is.
std::string stagedIssue(std::string_view issue, std::string_view decimalPoint);

// The staging insert the run prepares once: a parameter for each of the nine values of
// stagingValues, and the text 0 for the two codes.
inline constexpr const char* stagingInsert = "insert into csv_index values(?,?,?,?,?,?,'0',?,'0',?,?);";
inline constexpr int stagingValueCount = 9;
// The values the staging insert binds, in the column order of csv_index: the row's fields, with
// issue (the row's Issue as stagedIssue gives it) in place of its Issue.
std::array<std::string_view, stagingValueCount> stagingValues(const PreviewRow& row, std::string_view issue);

// The staging insert as the log shows it: "insert into csv_index values(" and eleven string
// literals, stagingValues' values and the text 0 for the two codes; an empty field is an empty
// literal. The engine stores the bound values as it would store these literals: texts, each taking
// its column's affinity.
std::string stagingStatement(const PreviewRow& row, std::string_view decimalPoint);

// The row's marker lines, in the order of the four tests.
std::vector<std::string> markerLines(const PreviewRow& row);

// True when all nine fields are empty: a blank row of the workbook.
bool isEmptyRow(const PreviewRow& row);

// What a run does with a preview row, decided in this order: a blank row is passed over; at the
// first other row the threshold text is read, and one that is no number stops the run there; a
// row whose Issue is no number stops it; a row above the threshold is staged, any other skipped.
// threshold keeps the threshold once read.
enum class RowStep { Empty, BadThreshold, BadIssue, Stage, Skip };
RowStep rowStep(const PreviewRow& row, const std::string& thresholdText, std::string_view decimalPoint,
                std::optional<double>& threshold);

} // namespace jov::import
