#pragma once
// The program's own objects in a user's index file, beyond the tables the index itself needs: the
// tables, triggers, indexes and views that a feature adds the first time it is used (a word index,
// the record of an import, the choices of a merge). Each is named with the prefix "jovapp_" and
// recorded, with its version, in the table jovapp_schema(object, version), which is itself one of
// them. A file without any of them works as before; removeExtras takes them all out again.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov {

inline constexpr std::string_view extrasPrefix = "jovapp_";
inline constexpr std::string_view extrasSchemaTable = "jovapp_schema";

// Whether a name is one of the program's own: it begins with "jovapp_", the letters in any case, as
// the database takes names. The "_" is a plain character here, not a wildcard.
bool isExtraName(std::string_view name);

// The version of object recorded in jovapp_schema, or 0 when it is not recorded (a file without
// jovapp_schema records nothing). Throws DatabaseError when the file cannot be read.
int extraVersion(sqlite3* db, std::string_view object);

// Makes object at version when the file does not hold it at that version yet: runs ddl (one or more
// statements) and records object with version, all in one transaction, so that a failure leaves no
// trace, jovapp_schema included. Makes jovapp_schema first when the file has none. A file that holds
// object at a lower version gets ddl too, which must then bring the old shape to the new one (for a
// derived object: drop it and make it again). Returns whether it made anything.
//
// Inside a transaction of the caller's it works in a savepoint of that transaction. Throws
// std::invalid_argument when object is not a "jovapp_" name, std::logic_error (undoing everything)
// when ddl makes an object of another name, and DatabaseError when the file refuses (it is locked by
// another program, the ddl fails, or it holds object at a higher version than this program knows).
bool ensureExtra(sqlite3* db, std::string_view object, int version, std::string_view ddl);

// As ensureExtra, but runs ddl even when the file holds object at version already: for a derived
// object that has fallen out of step and is made again (ddl then drops what is left of it first).
void remakeExtra(sqlite3* db, std::string_view object, int version, std::string_view ddl);

// One object that removeExtras took out.
struct RemovedExtra {
    std::string type; // "table", "trigger", "index" or "view"
    std::string name;
};

// Drops every "jovapp_" object of the file at path, jovapp_schema included, in one transaction, and
// returns what it dropped, in that order (empty when there was nothing). Every other object stays; a
// virtual table's own storage tables go with it, and those of a user's virtual table stay whatever
// their names. Throws std::runtime_error naming the file when it is missing or not a regular file,
// and DatabaseError when it is not an SQLite database, is locked by another program or refuses a
// drop; the file is then unchanged.
std::vector<RemovedExtra> removeExtras(const std::filesystem::path& path);

} // namespace jov
