#pragma once
// What the list of duplicates reads of a file: the names of one kind with their counts of lines,
// the marks "Not the same", and the evidence a person weighs two spellings by. Read-only, on a
// connection of its own; any file with the index's tables and keys, whatever its declared types.

#include "maintain/duplicate_groups.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::maintain {

// The rows of kind with an integer key (a row without one cannot be merged) and the count of
// their index lines. Throws DatabaseError.
std::vector<NameRow> readNames(const std::filesystem::path& file, NameKind kind);

// The program's own table of the marks, made the first time a pair is marked.
inline constexpr std::string_view notDuplicatesTable = "jovapp_not_duplicates";
// The marks of kind; none when the table was never made. Throws DatabaseError.
std::vector<NotSame> readNotSame(const std::filesystem::path& file, NameKind kind);

// A mark as the tab "Marked apart" lists it: with the names its keys have now. It holds while both
// keys still have the names marked; after a rename, or once a key is gone, it is ignored.
struct MarkApart {
    NotSame mark;
    std::optional<std::string> now1, now2; // none when the key names no row
    bool holds() const { return now1 == mark.name1 && now2 == mark.name2; }
};
// The marks of kind with their names now, by the names marked; none when the table was never made.
// Throws DatabaseError.
std::vector<MarkApart> readMarksApart(const std::filesystem::path& file, NameKind kind);

// The groups of kind in the file, as the list shows them.
std::vector<DuplicateGroup> listGroups(const std::filesystem::path& file, NameKind kind);

// What tells one spelling's articles: for an author its subjects, for a subject its authors.
struct UsedName {
    std::string name; // empty when the key names no row
    std::int64_t lines = 0;
};

struct Evidence {
    std::int64_t lines = 0;
    std::optional<std::int64_t> firstYear, lastYear;
    std::vector<UsedName> mostUsed;        // the two most used, the most lines first
    std::vector<std::string> recentTitles; // the three most recent articles, the latest first
};

// The evidence of each key of kind, read in one pass over the index lines of those keys; a key
// with no line has an empty one. Throws DatabaseError.
std::map<std::int64_t, Evidence> readEvidence(const std::filesystem::path& file, NameKind kind,
                                              const std::vector<std::int64_t>& keys);

} // namespace jov::maintain
