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
    // An insert whose key the dataset chose, not the user: when another program has taken that key
    // meanwhile, the row takes the next free one.
    bool keyChosen = false;
};

// By sequence number: the order of each row's first change.
using PendingChanges = std::map<std::uint32_t, PendingChange>;

// A row of another table, already in the file, whose column holds the key of one of this table's
// new rows while that row is still pending: an index line that names a new author. Should the new
// row take another key, the line follows it.
struct ReferringRow {
    std::string table; // unquoted
    std::string keyColumn;
    std::string column;
    Value rowKey;   // the line's own key
    Value refersTo; // the key it holds in column
};

// A column of another table that holds this table's keys, as jov_idx.cod_author holds authors' keys.
struct KeyUse {
    std::string table; // unquoted
    std::string column;
};

// A column of this table that holds keys of another table's rows: cod_author holds pk_authors of
// authors. A change that sets it to a key that the file does not hold is refused for its row alone.
struct Reference {
    std::string field; // as the dataset names it
    std::string table; // unquoted, with its key column
    std::string key;
    std::string what; // how a message names a row of the table: "author"
    int column = -1;  // the index of field among the target's columns
    // Keys of new rows that another dataset of the program holds pending: on their way to the file.
    std::vector<Value> pending;
};

struct WriteTarget {
    std::string dataset; // names the dataset in errors
    std::filesystem::path file;
    std::string table;                // as the dataset names it, unquoted
    std::vector<std::string> columns; // the dataset's fields, in their order
    int key = -1;                     // index of the key column; -1 without one (inserts only)
    // The highest whole-number key the dataset holds or has pending, asked for when a new row needs
    // another key, so that it takes none of those either.
    std::function<std::int64_t()> highestHeldKey;
    // A new row that needs another key takes one above their codes too.
    std::vector<KeyUse> keyUses;
    std::vector<ReferringRow> referringRows;
    std::vector<Reference> references;
};

// A new row whose chosen key another program had taken: it was written with the next free key, and
// the referring rows that held the old key (those that matched) now hold the new one.
struct NewKey {
    Value taken;
    Value given;
    std::vector<ReferringRow> moved;
};

// A change that could not be written, for a reason of its own; the others were written.
struct FailedChange {
    std::uint32_t seq;
    std::string row;    // "the row with pk_authors = 5"
    std::string reason; // the engine's message and result code
};

// What one committed transaction wrote.
struct CommittedBatch {
    std::vector<std::uint32_t> written; // sequence numbers of the changes it wrote
    // Rows inserted with a null key into an integer primary key, and the key the file gave each.
    std::map<std::uint32_t, Value> assignedKeys;
    std::map<std::uint32_t, NewKey> newKeys;
    // Updates that changed no row: another program deleted their rows, or their key names none.
    // Committed as nothing; not among written. A delete that finds its row gone is written: the
    // row is gone either way.
    std::vector<std::uint32_t> unmatched;
    std::vector<FailedChange> failed;
};

// Writes the changes: deletes first, then updates, then inserts, at most 400 changes in each
// transaction, calling committed after each commit. An update sets only the columns that the edit
// changed. Every statement is prepared before the first transaction begins, so that one that does
// not compile writes nothing.
//
// Each change runs under a savepoint of its own, so that a change the file refuses (a constraint, a
// trigger's refusal, a value too big) is rolled back alone and reported in failed, while the others
// are written. (A batch runs without the savepoints first, and again with them once a change in it
// fails.) A failure of the file itself (locked, not writable, full, a transaction the engine
// ended) rolls the open transaction back and throws DatabaseError, naming the statement and the row;
// the batches committed before it stay written.
//
// An insert or an update that sets a column of references to a key that the file does not hold (nor
// one of the reference's pending keys) is refused for its row alone, in the same transaction that
// would write it, and reported in failed: «the author with pk_authors = 101 was removed by another
// program; choose the author again».
//
// A new row whose chosen key another program took takes the next free one; when the highest whole
// number is taken, it is written with a null key for the engine to choose an unused one.
void writeChanges(sqlite3* db, const WriteTarget& target, const PendingChanges& changes,
                  const std::function<void(const CommittedBatch&)>& committed);

// The statement that gives the highest whole-number code of a key use, or NULL.
std::string highestCodeStatement(const KeyUse& use);

} // namespace jov
