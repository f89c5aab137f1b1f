#pragma once
// Names of one author (or one topic) under several spellings: the pairs the window offers, the
// pairs the user marked "Not the same", and the merge of two rows into one. Plain functions over
// the database file, without a window. The names are compared and grouped by
// maintain/duplicate_groups.h.

#include "maintain/duplicate_file.h"
#include "maintain/duplicate_groups.h"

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

struct Candidate {
    bool exact = false; // one name (tier 1)
    NameRow first;      // the smaller key
    NameRow second;
    int tier = 0;
};

// The pairs of the groups, in the groups' order: each spelling of a group after the first beside
// the first.
std::vector<Candidate> candidatesOf(const std::vector<DuplicateGroup>& groups);
// The pairs of the groups of kind in the file, those marked "Not the same" left out. Throws
// DatabaseError.
std::vector<Candidate> listCandidates(const std::filesystem::path& file, NameKind kind);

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
