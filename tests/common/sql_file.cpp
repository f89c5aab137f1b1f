/*
 * Runs plain SQL on a SQLite file for the tests, reads results back as text and can hold the
 * file's write lock. Each object owns one connection until its destructor or release, and the free
 * functions open one for a single call. A failure to open, lock, run or step throws
 * std::runtime_error with SQLite's message.
 */
#include "tests/common/sql_file.h"

#include "db/word_rank.h"

#include <sqlite3.h>
#include <stdexcept>

namespace jov::test {

Sql::Sql(const std::filesystem::path& path, Functions functions) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed
        // here: a constructor that throws never gets its destructor run.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path.string() + ": " + message);
    }
    if (functions == Functions::Program)
        jov::registerWordRank(db_);
}

Sql::~Sql() {
    sqlite3_close(db_);
}

void Sql::exec(const std::string& script) {
    char* err = nullptr;
    if (sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw std::runtime_error(message + " in: " + script);
    }
}

std::vector<std::string> Sql::rows(const std::string& query, const std::vector<std::string>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, query.data(), static_cast<int>(query.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + query);
    for (std::size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                          SQLITE_TRANSIENT);
    std::vector<std::string> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (c)
                row += '|';
            // The text call comes first because it converts the value, so the byte count then
            // measures that text: the integer 187 gives "187" and 3 bytes.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row += t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : "NULL";
        }
        out.push_back(row);
    }
    // Copied before finalizing, while the step is still the latest call. The statement must be
    // finalized before the throw, as sqlite3_close refuses a connection with open statements.
    std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(message + " in: " + query);
    return out;
}

std::string Sql::one(const std::string& query, const std::vector<std::string>& params) {
    auto r = rows(query, params);
    return r.empty() ? std::string() : r.front();
}

FileLock::FileLock(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot lock " + file.string() + ": " + message);
    }
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    // After an explicit release the destructor comes here again and finds the null handle.
    if (!db_)
        return;
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

void execSql(const std::filesystem::path& file, const std::string& script) {
    Sql(file).exec(script);
}

std::string querySql(const std::filesystem::path& file, const std::string& query,
                     const std::vector<std::string>& params) {
    return Sql(file).one(query, params);
}

} // namespace jov::test
