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

struct sqlite3;

namespace jov::import {

// The highest row id of each of the three tables before the import's statements: every row with a
// higher one was added by them.
struct RowidsBefore {
    std::int64_t authors = 0;
    std::int64_t subjects = 0;
    std::int64_t lines = 0;
};
RowidsBefore highestRowids(sqlite3* db);

struct ImportRecord {
    std::int64_t id = 0;
    std::string time; // "YYYY-MM-DD HH:MM:SS", local time
    std::int64_t lines = 0;
    std::int64_t authors = 0;
    std::int64_t subjects = 0;
};

// Within the caller's transaction on db, right after the three statements: records the rows they
// added and returns the record; a run that added nothing writes nothing (the earlier record stays)
// and returns nullopt. The rows of earlier records go, since only the last import can be undone.
std::optional<ImportRecord> recordImport(sqlite3* db, const RowidsBefore& before, const std::string& time);

// The last import of the file when it has not been undone; nullopt when there is none, the file
// has no record, or it cannot be read. Reads only.
std::optional<ImportRecord> undoableImport(const std::filesystem::path& database);

// The undo refused: the rows it names are gone, differ from what the import added, or are used
// by a line that the import did not add. Nothing was changed.
class UndoRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Removes, in one transaction, every row that the last import added, provided each is still there
// with the values it was added with and no line that the import did not add uses its authors and
// subjects, and marks the import undone. Throws UndoRefused (naming the rows), or DatabaseError
// when the file refuses (another program holds it locked); the file is then unchanged.
ImportRecord undoLastImport(const std::filesystem::path& database);

// The record's time as the question and the log give it: "21/12/2026 15:02".
std::string shownTime(const std::string& time);
// "Remove the 212 index lines, 9 authors and 3 subjects that the import of 21/12/2026 15:02 added?"
std::string undoQuestion(const ImportRecord& record);
// The log's line for an undo, after the time of the undo.
std::string undoLogLine(const ImportRecord& record, const std::string& now);

// A count with its noun, singular for one: "1 index line", "212 index lines".
std::string counted(std::int64_t n, const std::string& singular, const std::string& plural);

} // namespace jov::import
