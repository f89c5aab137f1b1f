#pragma once
// The one owner of the program's connections to an index file, and of its transactions.
//
// Every task that opens the file (a dataset, the import's prediction and record, the merge, the word
// index, the backup) opens it here: with the same flags, the same busy timeout, and an error that names
// the task and the file. A handle that the engine gave back from a failed open is closed before the
// error leaves, so nothing leaks. No other file of the program opens the database or writes a rollback:
// a Transaction guard rolls back when it goes without commit(). Each connection has the functions that
// rank the word index's lines (db/word_rank.h).

#include "db/database_error.h"

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace jov {

// How long a connection waits out another program's brief lock before a statement fails with "locked".
inline constexpr int busyTimeoutMs = 2000;

class Connection {
public:
    enum class Mode {
        ReadWrite, // the file must exist
        ReadOnly,  // nothing can reach the file, and the write lock is never taken
        Create,    // made when missing (a new index, a backup copy)
    };

    // task: how a failure names the work ("Duplicate authors", "Sqlite3DS_jov_idx"). Throws DatabaseError
    // naming the task and the file when the file cannot be opened.
    Connection(const std::filesystem::path& file, Mode mode, std::string task);
    // A connection to a database in memory, for work that must not touch any file.
    static Connection inMemory(std::string task);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }
    operator sqlite3*() const { return db_; }
    const std::filesystem::path& file() const { return file_; }
    const std::string& task() const { return task_; }

    // Runs every statement of text; throws DatabaseError naming the task, the file and the text.
    void exec(std::string_view text) const;
    // Whether a transaction is open on this connection.
    bool inTransaction() const;

private:
    Connection() = default;
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::string task_;
};

// Runs every statement of text on db; throws DatabaseError naming the task, db's file and the text. For
// code that is lent a handle (a dataset's, a test's) rather than owning a Connection.
void exec(sqlite3* db, std::string_view text, const std::string& task);

// The file of db's main database, as the engine opened it; empty for a database in memory.
std::filesystem::path fileOf(sqlite3* db);

// A transaction of its own, or a savepoint inside one that is already open. It begins when made,
// writes when commit() is called, and rolls back when it goes without commit(): on an exception, or
// any early return. A rollback that the engine already made itself (a full disk, an interrupt) is not
// made twice.
class Transaction {
public:
    enum class Kind {
        Immediate, // "BEGIN IMMEDIATE": takes the write lock at once, so a lock held elsewhere fails here,
                   // before anything is done
        Deferred,  // "BEGIN": for a read that must see one state of the file
        Savepoint, // "SAVEPOINT": nested in the transaction that the caller holds open, or a
                   // transaction of its own when none is open
    };

    Transaction(sqlite3* db, std::string task, Kind kind = Kind::Immediate);
    explicit Transaction(const Connection& c, Kind kind = Kind::Immediate) : Transaction(c.get(), c.task(), kind) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // Takes everything back now; the guard then does nothing more.
    void rollback() noexcept;
    bool active() const { return active_; }

private:
    sqlite3* db_;
    std::string task_;
    Kind kind_;
    std::string name_; // the savepoint's name
    bool active_ = false;
};

} // namespace jov
