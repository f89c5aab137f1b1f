#pragma once
// Names of one author (or one topic) under several spellings: the marks "Not the same" and their
// taking back, and the merge of the spellings of a group into the one kept, with its undo. Plain
// functions over the database file, without a window. The names are compared and grouped by
// maintain/duplicate_groups.h; what a merge keeps for its undo, by maintain/merge_record.h.

#include "maintain/duplicate_file.h"
#include "maintain/duplicate_groups.h"
#include "maintain/merge_record.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jov {
class Connection;
}

namespace jov::maintain {

// Records each pair apart with the names it has now, in one transaction; a pair marked again keeps
// one record. Throws DatabaseError (the file locked, or read-only).
void markNotSame(const std::filesystem::path& file, NameKind kind,
                 const std::vector<std::pair<NameRow, NameRow>>& pairs);

// The pairs that "Not the same" records for the ticked spellings of a group: each ticked one beside
// each one that is not ticked; when every spelling (or none but one) is ticked, every pair of them.
std::vector<std::pair<NameRow, NameRow>> pairsApart(const std::vector<NameRow>& ticked,
                                                    const std::vector<NameRow>& rest);

// Takes the marks back, as they are recorded (either order of the keys). Throws DatabaseError.
void takeBackMarks(const std::filesystem::path& file, NameKind kind, const std::vector<NotSame>& marks);

// «Move the 14 index lines of "RR Haywood" (key 812) to "R.R. Haywood" (key 77) and remove "RR Haywood"?»
std::string mergeQuestion(const NameRow& kept, const NameRow& removed);
// Of several: «Move the 23 index lines of 4 spellings to "R.R. Haywood" (key 77) and remove the 4?»;
// of one, as mergeQuestion.
std::string mergeQuestion(const NameRow& kept, const std::vector<NameRow>& removed);

// One row of a merge as it was before it, and for a removed row the index lines that moved from it.
struct MergedRow {
    std::int64_t key = 0;
    std::optional<std::string> name;
    std::optional<std::string> notes;
    std::vector<std::int64_t> movedLines; // pk_jov_idx, in key order
};

struct MergeOutcome {
    MergedRow kept;
    std::vector<MergedRow> removed; // in the order asked
    std::int64_t record = 0;        // its record for the undo (maintain/merge_record.h)
    std::size_t movedLines() const;
};

// The log "merge_JOV.log": each merge appends its line, "<time>  Merging two authors … (change
// <id>)" with the rows as they were and the lines that moved below it, enough to undo it by hand,
// and "… done" once the file holds it (shell/file_change.h); an undo appends its one line and its
// "… done".
inline constexpr std::string_view mergeLogName = "merge_JOV.log";
// "Merging two authors", "Merging 5 authors": the kept row and those removed.
std::string mergeHeading(NameKind kind, std::size_t removed = 1);
// The lines below the heading: the kept row as it was, then each removed row, one value after
// another as SQL that gives it back, with the index lines that moved from it.
std::vector<std::string> mergeLogDetails(NameKind kind, const MergeOutcome& merge);

// The merge's statements, within the transaction that the caller holds on c: every index line moves
// from the rows keyed removed to the row keyed kept, the notes of each removed row are appended to
// the kept row's after a line break when they are not there yet, the removed rows are deleted, and
// the merge is recorded for its undo. Throws std::runtime_error when a row is missing, or
// DatabaseError.
MergeOutcome mergeNames(Connection& c, NameKind kind, std::int64_t kept, const std::vector<std::int64_t>& removed);

// The merge as a change to the whole file (shell/file_change.h): the windows' pending changes
// written first, the day's backup, the statements above in one transaction logged to log, then
// every window told. When the file is locked, a row is missing, a statement fails or the log cannot
// be written, everything is rolled back and std::runtime_error says why, naming the rows; the file is
// then as it was. nullopt when the user cancelled before anything was done.
std::optional<MergeOutcome> mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept,
                                       const std::vector<std::int64_t>& removed, const std::filesystem::path& log);
// A pair.
inline std::optional<MergeOutcome> mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept,
                                              std::int64_t removed, const std::filesystem::path& log) {
    return mergeNames(file, kind, kept, std::vector<std::int64_t>{removed}, log);
}

// The undo of the merge of record as a change to the whole file, logged to log with one line: as
// the merge, and refused as a whole (UndoRefused, naming the rows) when the merge is no longer the
// last of its kind or anything it moved has changed since. nullopt when the user cancelled.
std::optional<MergeRecord> undoMerge(const std::filesystem::path& file, const MergeRecord& record,
                                     const std::filesystem::path& log);

} // namespace jov::maintain
