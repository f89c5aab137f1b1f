#pragma once
// Writing a table dataset's pending changes to its table: the statements, their batches and
// transactions, and what a failure says. The dataset keeps the pending list; this is the part that
// talks to the engine.

#include "db/dataset.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace jov {

enum class ChangeKind { Insert, Update, Delete };

// One row's change waiting to be written. The rows are encoded by db/row_codec.h.
struct PendingChange {
    ChangeKind kind;
    Value key;                      // the key as read (update, delete)
    const char* data = nullptr;     // the values to write (insert, update)
    const char* original = nullptr; // the values as read (update)
};

// By sequence number: the order of each row's first change.
using PendingChanges = std::map<std::uint32_t, PendingChange>;

struct WriteTarget {
    std::string dataset; // names the dataset in errors
    std::filesystem::path file;
    std::string table;                // as the dataset names it, unquoted
    std::vector<std::string> columns; // the dataset's fields, in their order
    int key = -1;                     // index of the key column; -1 without one (inserts only)
};

// What one committed transaction wrote.
struct CommittedBatch {
    std::vector<std::uint32_t> written; // sequence numbers of the changes it wrote
    // Rows inserted with a null key into an integer primary key, and the key the file gave each.
    std::map<std::uint32_t, Value> assignedKeys;
    // Updates and deletes that changed no row: another program deleted their rows, or their key
    // names none. Committed as nothing; not among written.
    std::vector<std::uint32_t> unmatched;
};

// Writes the changes: deletes first, then updates, then inserts, at most 400 statements in each
// transaction, calling committed after each commit. An update sets only the columns that the edit
// changed. Every statement is prepared before the first transaction begins, so that one that does
// not compile writes nothing. On a failure the open transaction is rolled back and DatabaseError is
// thrown, naming the statement and the row; the batches committed before it stay written.
void writeChanges(sqlite3* db, const WriteTarget& target, const PendingChanges& changes,
                  const std::function<void(const CommittedBatch&)>& committed);

} // namespace jov
