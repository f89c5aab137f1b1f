#pragma once
// Names of one author (or one topic) under several spellings: the fold that tells them, the
// candidate pairs found over a file's authors or subjects, the pairs the user marked "Not the same",
// and the merge of two rows into one. Plain functions over the database file, without a window.
//
// The fold, in this order: NFKD with the combining marks dropped, lower case, a name with exactly
// one comma turned round ("Haywood, R.R." -> "R.R. Haywood"), '.' and '-' dropped, every blank
// removed. Two names of equal folds are an exact pair; two folds at most 2 edits apart, both at
// least 8 characters long, are a near pair.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov {
class Connection;
}

namespace jov::maintain {

enum class NameKind { Authors, Subjects };

// Where a kind of name lives: its table, key and name columns, and the column of the index lines
// that holds its key.
struct NameTable {
    const char* kind;     // "authors": the kind recorded with a "Not the same" choice
    const char* table;    // "authors"
    const char* key;      // "pk_authors"
    const char* name;     // "author_name"
    const char* referrer; // "cod_author" of jov_idx
    const char* singular; // "author", as the texts name one row
};
const NameTable& nameTable(NameKind kind);

// The fold of a name (UTF-8 in, UTF-8 out).
std::string foldName(std::string_view name);

// The edit distance (insert, delete, replace one character) between two texts of characters, or
// limit + 1 when it is larger than limit.
int boundedEditDistance(std::u32string_view a, std::u32string_view b, int limit);

struct NameRow {
    std::int64_t key = 0;
    std::string name;
    std::int64_t lines = 0; // the index lines that name it
};

struct Candidate {
    bool exact = false;
    NameRow first; // the smaller key
    NameRow second;
};

// The pairs among rows: exact pairs first, then near ones, each by the sum of both counts, largest
// first, then by the keys. Exact pairs are grouped by the fold; near pairs are looked for only
// between folds that share their first or their last three characters.
std::vector<Candidate> findCandidates(const std::vector<NameRow>& rows);

// A pair the user marked "Not the same", with the names the keys had then.
struct NotSame {
    std::int64_t key1 = 0;
    std::string name1;
    std::int64_t key2 = 0;
    std::string name2;
};

// The candidates without those marked "Not the same". A mark counts only while both keys still
// have the names it recorded, since a key may be given again to another name after a delete.
std::vector<Candidate> withoutNotSame(std::vector<Candidate> candidates, const std::vector<NotSame>& marks);

// Over the file: the rows of kind with an integer key (a row without one cannot be merged) and the
// count of their index lines, then the candidates without the marks. Throws DatabaseError.
std::vector<NameRow> readNames(const std::filesystem::path& file, NameKind kind);
std::vector<NotSame> readNotSame(const std::filesystem::path& file, NameKind kind);
std::vector<Candidate> listCandidates(const std::filesystem::path& file, NameKind kind);

// The program's own table of the marks, made the first time a pair is marked.
inline constexpr std::string_view notDuplicatesTable = "jovapp_not_duplicates";
// Records the pair with the names it has now; a pair marked again keeps one record.
void markNotSame(const std::filesystem::path& file, NameKind kind, const Candidate& pair);

// «Move the 14 index lines of "RR Haywood" (key 812) to "R.R. Haywood" (key 77) and remove "RR Haywood"?»
std::string mergeQuestion(const NameRow& kept, const NameRow& removed);

// One row of a merge as it was before it.
struct MergedRow {
    std::int64_t key = 0;
    std::optional<std::string> name;
    std::optional<std::string> notes;
};

struct MergeOutcome {
    MergedRow kept;
    MergedRow removed;
    std::vector<std::int64_t> movedLines; // pk_jov_idx, in key order
};

// The log "merge_JOV.log": each merge appends its line, "<time>  Merging two authors … (change
// <id>)" with the rows as they were and the lines that moved below it, enough to undo it by hand,
// and "… done" once the file holds it (shell/file_change.h).
inline constexpr std::string_view mergeLogName = "merge_JOV.log";
// "Merging two authors"
std::string mergeHeading(NameKind kind);
// The lines below the heading: the kept and the removed row as they were, one value after another
// as SQL that gives it back, and the index lines that moved.
std::vector<std::string> mergeLogDetails(NameKind kind, const MergeOutcome& merge);

// The merge's statements, within the transaction that the caller holds on c: every index line
// moves from the row keyed removed to the row keyed kept, the removed row's notes are appended to
// the kept row's after a line break when they differ, and the removed row is deleted. Throws
// std::runtime_error when a row is missing, or DatabaseError.
MergeOutcome mergeNames(Connection& c, NameKind kind, std::int64_t kept, std::int64_t removed);

// The merge as a change to the whole file (shell/file_change.h): the windows' pending changes
// written first, the day's backup, the statements above in one transaction logged to log, then
// every window told. When the file is locked, a row is missing, a statement fails or the log cannot
// be written, everything is rolled back and std::runtime_error says why, naming both rows; the file
// is then as it was. nullopt when the user cancelled before anything was done.
std::optional<MergeOutcome> mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept,
                                       std::int64_t removed, const std::filesystem::path& log);

} // namespace jov::maintain
