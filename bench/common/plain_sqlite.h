#pragma once
// SQL run on a benchmark's file with the plain library, outside any timing: to make or change the
// file a figure is measured on.

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace jov::bench {

// Runs sql on file on a connection of its own; throws the engine's message when it fails.
inline void execFile(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

} // namespace jov::bench
