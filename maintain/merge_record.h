#pragma once
// The record of the last merges of duplicate names, kept in the index file for their undo: the
// table jovapp_merge(id, kind, time), one row a merge, and jovapp_merge_row(merge_id, role, key,
// name, notes, moved_from, image), the rows the merge touched: the kept row ('kept') and each removed
// row ('removed') with the name and notes they had before it, and each index line that moved
// ('line') with the key of the row it named (moved_from). The kept row and the lines also keep an
// image of what the merge left: every value of the row, quoted as SQL, so that the undo can tell a
// row changed since. Both tables are the program's own objects (db/extras.h), made by the first
// merge. Plain C++ over SQLite.

#include "maintain/duplicate_groups.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov::maintain {

inline constexpr std::string_view mergeRecordTable = "jovapp_merge";
// The merges kept for an undo, the latest first: enough to take a day's merges back one by one.
inline constexpr int mergesKept = 50;

struct RecordedName {
    std::int64_t key = 0;
    std::string name;
};

struct MergeRecord {
    std::int64_t id = 0;
    NameKind kind = NameKind::Authors;
    std::string time; // "YYYY-MM-DD HH:MM:SS", local time
    RecordedName kept;
    std::vector<RecordedName> removed; // by key
    std::int64_t lines = 0;            // the index lines that moved
};

// Within the caller's transaction on db, before the merge's statements: records the kept row, the
// removed rows and the index lines that name them, as they are, and returns the record's id. The
// records beyond the last mergesKept go. Makes the tables the first time.
std::int64_t recordMergeBefore(sqlite3* db, NameKind kind, std::int64_t kept, const std::vector<std::int64_t>& removed);
// After the merge's statements: the image of the kept row and of each line as the merge left them.
void recordMergeAfter(sqlite3* db, NameKind kind, std::int64_t id);
// The lines of record id, each with the key of the row it named before the merge, by line.
struct MovedLine {
    std::int64_t line = 0; // pk_jov_idx
    std::int64_t from = 0;
};
std::vector<MovedLine> movedLines(sqlite3* db, std::int64_t id);

// The last merge of kind that can still be undone; nullopt when there is none, the file has no
// record, or it cannot be read. Reads only.
std::optional<MergeRecord> lastMerge(const std::filesystem::path& database, NameKind kind);

// The undo refused: the merge is no longer the last of its kind, a row it moved or kept has
// changed since, or a key it removed is taken by a new row. Nothing was changed.
class UndoRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Within the caller's transaction on db: gives back the rows that the merge of record id removed,
// with their keys, names and notes, moves its lines back to them, and gives the kept row its name
// and notes again; then drops the record. Refused as a whole (UndoRefused, naming the rows) when
// id is no longer the last merge of kind, when a moved line or the kept row differs from what the
// merge left, or when a removed key is held by another row. Throws DatabaseError; the caller's
// transaction is then to be rolled back.
MergeRecord undoLastMerge(sqlite3* db, NameKind kind, std::int64_t id);

// «Undo the last merge: give back "RR Haywood" (key 812) and move its 14 index lines back from "R.R.
// Haywood" (key 77)?», or for several, «… give back the 4 authors merged into "R.R. Haywood" (key
// 77): "RR Haywood" (key 812), … and move their 23 index lines back to them?»
std::string undoQuestion(const MergeRecord& record);
// The undo's one line in the merge log: «Undoing the merge of 4 authors into "R.R. Haywood" (key 77):
// giving back pk_authors 812, 813, 900, 901 and moving 23 index lines back».
std::string undoHeading(const MergeRecord& record);

// A count with its noun, singular for one: "1 index line", "23 index lines".
std::string counted(std::int64_t n, std::string_view singular, std::string_view plural);

} // namespace jov::maintain
