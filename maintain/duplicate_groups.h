#pragma once
// The groups of spellings that may be one author (or one subject): every name that the tiers of
// maintain/name_parts.h join, closed over the pairs of one tier, without the pairs the user marked
// "Not the same". Plain code, without a window.
//
// A name that could be more than one person is no spelling of any group: when two names it is
// paired with plainly (without a nickname or another spelling) are not one person themselves ("J.
// Smith" beside "John Smith" and "Jane Smith", "Ian Netherton" beside "Ian Q. Netherton" and "Ian
// R. Netherton"), or were marked apart, it is listed as "could be one of" under each group of two
// spellings or more that it could belong to, and is offered as a group only with its own other
// spellings of one name. When every name it is paired with is found one person after all, it is
// perhaps that person.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

struct NameRow {
    std::int64_t key = 0;
    std::string name;
    std::int64_t lines = 0; // the index lines that name it
};

// A pair the user marked "Not the same", with the names the keys had then. A mark counts only
// while both keys still have those names, since a key may be given again to another name.
struct NotSame {
    std::int64_t key1 = 0;
    std::string name1;
    std::int64_t key2 = 0;
    std::string name2;
};

struct DuplicateGroup {
    int tier = 0;                   // 1 one name, 2 surely one person, 3 perhaps one person
    std::vector<NameRow> spellings; // the most used first, then by key
    // Of each spelling, the one-name set and the surely-one-person set of the group it is in: two
    // spellings are one name when their oneName agree, surely one person when their surelyOne do,
    // and perhaps one person otherwise.
    std::vector<int> oneName;
    std::vector<int> surelyOne;
    // Names that could be this person or another, the most used first.
    std::vector<NameRow> couldBe;

    std::int64_t lines() const;
    // The tier at which spellings i and j are joined.
    int pairTier(std::size_t i, std::size_t j) const;
};

// A row that the tiers join a name with that is not among the rows (a new author of an import).
struct LikeRow {
    NameRow row;
    int tier = 0;
};

// A group that would hold more names than this is shown as its pairs.
inline constexpr std::size_t largestGroup = 25;

// The groups among rows: by tier, then by the sum of their lines, largest first, then by the first
// spelling's key. Rows without a name (blanks and dots alone) are in none.
std::vector<DuplicateGroup> findGroups(NameKind kind, const std::vector<NameRow>& rows,
                                       const std::vector<NotSame>& marks = {});

// The pairs a person would weigh: n·(n−1)/2 for a group of n spellings.
std::size_t pairCount(const std::vector<DuplicateGroup>& groups);

// The groups of one kind of a file, kept between readings: each reading parses and compares again
// only the names that are new or that changed, and finds the groups afresh from what it keeps.
class DuplicateFinder {
public:
    // Without grouping, the finder keeps the rows only to compare other names with them (likeOf):
    // it finds no groups, and reads the rows in a fraction of the time.
    explicit DuplicateFinder(NameKind kind, bool grouping = true);
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    NameKind kind() const;
    // The rows and marks as they are now: a key's first row counts, a key of another file's rows
    // is a row like any other.
    void update(const std::vector<NameRow>& rows, const std::vector<NotSame>& marks);
    // Reads the file's names, their counts of lines and the marks, then updates. Throws
    // DatabaseError; the groups of the last reading stay as they were then.
    void refresh(const std::filesystem::path& file);
    const std::vector<DuplicateGroup>& groups() const;
    // The names the last update parsed and compared again.
    std::size_t lastCompared() const;
    // Of each name, which need not be among the rows (a new author or subject of an import), the
    // row of the last update that the tiers join it with, the surest (the lowest tier, then the
    // most lines, then the lowest key), or none. The names are compared as update compares a new
    // row, without being kept, and "Not the same" marks do not count: they are between rows.
    std::vector<std::optional<LikeRow>> likeOf(const std::vector<std::string>& names) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace jov::maintain
