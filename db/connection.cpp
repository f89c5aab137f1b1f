#include "db/connection.h"

#include "db/sqlite_statement.h"
#include "db/word_rank.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace jov {

namespace {

int flagsOf(Connection::Mode mode) {
    switch (mode) {
    case Connection::Mode::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case Connection::Mode::Create:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case Connection::Mode::ReadWrite:
        break;
    }
    return SQLITE_OPEN_READWRITE;
}

} // namespace

std::filesystem::path fileOf(sqlite3* db) {
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? name : "";
}

void exec(sqlite3* db, std::string_view text, const std::string& task) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        Statement st;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &st.p, &tail);
        if (rc != SQLITE_OK)
            throwEngineError(task, db, rc, fileOf(db), std::string(p, end));
        const std::string statement(p, tail ? tail : end);
        p = tail ? tail : end;
        if (!st.p)
            continue; // blanks or a comment
        while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwEngineError(task, db, rc, fileOf(db), statement);
    }
}

Connection::Connection(const std::filesystem::path& file, Mode mode, std::string task)
    : file_(file), task_(std::move(task)) {
    // One thread uses a connection at a time, so the engine's own locking of it is not needed.
    sqlite3* p = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &p, flagsOf(mode) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The engine hands back a handle even when the open fails, only for its message.
        const std::string message = engineMessage(p, rc, file);
        sqlite3_close(p);
        throw DatabaseError(task_, rc, message + ": " + file.string());
    }
    try {
        registerWordRank(p);
    } catch (const DatabaseError& e) {
        sqlite3_close(p);
        throw DatabaseError(task_, e.code(), e.message() + ": " + file.string());
    }
    db_ = p;
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

Connection Connection::inMemory(std::string task) {
    Connection c;
    c.task_ = std::move(task);
    const int rc = sqlite3_open_v2(":memory:", &c.db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = engineMessage(c.db_, rc, {});
        sqlite3_close(c.db_);
        c.db_ = nullptr;
        throw DatabaseError(c.task_, rc, message);
    }
    registerWordRank(c.db_);
    return c;
}

Connection::~Connection() {
    // Statements still open on the handle (a caller's mistake) must not keep the file open for ever.
    sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)), task_(std::move(other.task_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        file_ = std::move(other.file_);
        task_ = std::move(other.task_);
    }
    return *this;
}

void Connection::exec(std::string_view text) const {
    jov::exec(db_, text, task_);
}

bool Connection::inTransaction() const {
    return db_ && !sqlite3_get_autocommit(db_);
}

Transaction::Transaction(sqlite3* db, std::string task, Kind kind) : db_(db), task_(std::move(task)), kind_(kind) {
    if (kind_ == Kind::Savepoint) {
        // A name of its own, so that nested guards never release each other's savepoints.
        static std::atomic<unsigned> next{0};
        name_ = "jovapp_sp" + std::to_string(++next);
        exec(db_, "SAVEPOINT " + name_, task_);
    } else {
        exec(db_, kind_ == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN", task_);
    }
    active_ = true;
}

Transaction::~Transaction() {
    rollback();
}

void Transaction::commit() {
    if (!active_)
        throw DatabaseError(task_, SQLITE_MISUSE, "the transaction was already ended");
    if (kind_ == Kind::Savepoint)
        exec(db_, "RELEASE " + name_, task_);
    else
        exec(db_, "COMMIT", task_);
    // A failed COMMIT (the lock of a reader elsewhere) leaves the transaction open, to be rolled back
    // when the guard goes; only a commit that went through ends it.
    active_ = false;
}

void Transaction::rollback() noexcept {
    if (!active_)
        return;
    active_ = false;
    // The engine rolls back by itself on some errors (a full disk, an interrupt, out of memory).
    if (sqlite3_get_autocommit(db_))
        return;
    if (kind_ == Kind::Savepoint) {
        const std::string text = "ROLLBACK TO " + name_ + "; RELEASE " + name_;
        sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

} // namespace jov
