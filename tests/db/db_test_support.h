#pragma once
// Helpers of the database tests: a fresh index database in a temporary working folder, and
// plain SQL against it on a connection of the test's own.

#include "db/schema.h"
#include "tests/common/temp_workdir.h"

#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace jov::test {

// A connection of the test's own to a database file.
class Sql {
public:
    explicit Sql(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.string());
    }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void exec(const std::string& text) {
        char* err = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(m + " in: " + text);
        }
    }
    // The rows of a query, each value as text ("NULL" for null), columns joined by '|'.
    std::vector<std::string> rows(const std::string& text) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + text);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c)
                    row += '|';
                const unsigned char* t = sqlite3_column_text(st, c);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string one(const std::string& text) {
        auto r = rows(text);
        return r.empty() ? std::string() : r.front();
    }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A temporary working folder holding a new index database "JOV_idx.db".
struct IndexDb {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    IndexDb() { createIndexDatabase(path); }
};

} // namespace jov::test
