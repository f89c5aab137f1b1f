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

// The log "merge_JOV.log": one entry a merge, in CR LF lines, enough to undo it by hand.
inline constexpr std::string_view mergeLogName = "merge_JOV.log";
std::string mergeLogEntry(std::string_view timestamp, NameKind kind, const MergeOutcome& merge);

// Merges the row keyed removed into the row keyed kept, in one transaction: every index line moves
// from one to the other, the removed row's notes are appended to the kept row's after a line break
// when they differ, the removed row is deleted, and the entry is appended to the log before the
// transaction commits. When the file is locked, a row is missing, a statement fails or the log
// cannot be written, everything is rolled back and std::runtime_error says why; the file is then
// as it was.
MergeOutcome mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept, std::int64_t removed,
                        const std::filesystem::path& log, std::string_view timestamp);

} // namespace jov::maintain
