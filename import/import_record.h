#pragma once
// The record of what the last import added, kept in the index file for its undo: the table
// jovapp_import(id, time, lines, authors, subjects, undone), one row per import that added
// anything, and jovapp_import_row(import_id, table_name, key, values), each row the import added
// with the values it was inserted with (a JSON array in the column order of its insert). Both are
// the program's own objects (db/extras.h), made by the first import that adds anything.
// Plain C++ over SQLite.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace jov::import {

// The rows that the import's three statements insert into authors, subjects and jov_idx, noted on
// the connection db as each is inserted (temporary triggers of that connection alone write its row
// id into a temporary table), from construction until the object goes. Noted by the inserts
// themselves rather than as "a higher row id than before": once a table holds the highest row id
// there is, the engine gives new rows unused lower ones.
class AddedRows {
public:
    explicit AddedRows(sqlite3* db);
    ~AddedRows();
    AddedRows(const AddedRows&) = delete;
    AddedRows& operator=(const AddedRows&) = delete;

    // The SQL query of the row ids noted for table ("jov_idx"), for "where rowid in (...)".
    static std::string of(std::string_view table);

private:
    sqlite3* db_;
};

struct ImportRecord {
    std::int64_t id = 0;
    std::string time; // "YYYY-MM-DD HH:MM:SS", local time
    std::int64_t lines = 0;
    std::int64_t authors = 0;
    std::int64_t subjects = 0;
};

// Within the caller's transaction on db, while AddedRows notes the three statements' rows, right
// after them: records the rows they added and returns the record; a run that added nothing writes
// nothing (the earlier record stays) and returns nullopt. The rows of earlier records go, since
// only the last import can be undone.
std::optional<ImportRecord> recordImport(sqlite3* db, const std::string& time);

// The last import of the file when it has not been undone; nullopt when there is none, the file
// has no record, or it cannot be read. Reads only.
std::optional<ImportRecord> undoableImport(const std::filesystem::path& database);

// The undo refused: the rows it names are gone, differ from what the import added, or are used
// by a line that the import did not add. Nothing was changed.
class UndoRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Within the caller's transaction on db: removes every row that the import of record id added,
// provided it is still the last import not undone, each of its rows is still there with the values
// it was added with, and no line that the import did not add uses its authors and subjects; and
// marks the import undone. Throws UndoRefused (naming the rows), or DatabaseError; the caller's
// transaction is then to be rolled back.
ImportRecord undoLastImport(sqlite3* db, std::int64_t id);

// The record's time as the question and the log give it: "21/12/2026 15:02".
std::string shownTime(const std::string& time);
// "Remove the 212 index lines, 9 authors and 3 subjects that the import of 21/12/2026 15:02 added?"
std::string undoQuestion(const ImportRecord& record);
// The undo's line in the import's log: "Undoing the import of 21/12/2026 15:02: removing 212 index
// lines, 9 authors and 3 subjects".
std::string undoHeading(const ImportRecord& record);

// A count with its noun, singular for one: "1 index line", "212 index lines".
std::string counted(std::int64_t n, const std::string& singular, const std::string& plural);

} // namespace jov::import
