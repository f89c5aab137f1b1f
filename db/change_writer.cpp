#include "db/change_writer.h"

#include "db/connection.h"
#include "db/row_codec.h"
#include "db/sqlite_statement.h"
#include "db/visible_text.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <utility>

namespace jov {

namespace {

constexpr std::size_t kChangesPerTransaction = 400;

int bindCell(sqlite3_stmt* st, int index, const row_codec::Cell& c, sqlite3_destructor_type lifetime) {
    switch (c.kind) {
    case row_codec::Cell::Integer:
        return sqlite3_bind_int64(st, index, c.integer);
    case row_codec::Cell::Real:
        return sqlite3_bind_double(st, index, c.real);
    case row_codec::Cell::Text:
        return sqlite3_bind_text64(st, index, c.bytes, c.length, lifetime, SQLITE_UTF8);
    default:
        return sqlite3_bind_null(st, index);
    }
}

// Binds a row's stored values straight from the row storage, each with its stored type; with a
// mask, only the fields marked '1'. Returns the number of values bound.
int bindRow(sqlite3_stmt* st, const char* data, std::size_t count, const std::string* mask = nullptr) {
    const char* p = data;
    int bound = 0;
    for (std::size_t f = 0; f < count; ++f) {
        bool wanted = !mask || (*mask)[f] == '1';
        if (wanted)
            bindCell(st, ++bound, p ? row_codec::readCell(p) : row_codec::Cell{}, SQLITE_STATIC);
        if (p)
            p = row_codec::skip(p);
    }
    return bound;
}

// A failure that belongs to the change that met it: the file refused this row (a constraint, a
// trigger's refusal, a value of the wrong kind or too big), and the transaction goes on without it.
// Anything else (the file locked, not writable, full, or a transaction that the engine rolled back
// itself) would meet every change the same way.
bool failsAlone(sqlite3* db, int rc) {
    if (sqlite3_get_autocommit(db))
        return false;
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_ERROR:
        return true;
    default:
        return false;
    }
}

std::optional<Value> columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return Value{static_cast<std::int64_t>(sqlite3_column_int64(st, c))};
    case SQLITE_FLOAT:
        return Value{sqlite3_column_double(st, c)};
    case SQLITE_NULL:
        return std::nullopt;
    default:
        return Value{std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, c)))};
    }
}

class Writer {
public:
    Writer(sqlite3* db, const WriteTarget& target, const PendingChanges& changes)
        : db_(db), target_(target), changes_(changes), table_(quoteId(target.table)),
          keyName_(target.key >= 0 ? quoteId(target.columns[static_cast<std::size_t>(target.key)]) : "") {}

    void write(const std::function<void(const CommittedBatch&)>& committed) {
        orderChanges();
        prepareAll();
        std::size_t done = 0;
        while (done < order_.size()) {
            std::size_t end = std::min(done + kChangesPerTransaction, order_.size());
            CommittedBatch batch;
            std::vector<std::uint32_t> written;
            // A savepoint for every change costs a copy of each page it writes. So a batch runs
            // without them first, and only when a change fails is it rolled back and run again
            // with them: the outcome is the same, and a batch without failures pays nothing.
            std::optional<Transaction> transaction;
            for (bool guarded : {false, true}) {
                batch = CommittedBatch();
                written.clear();
                lastGiven_ = 0;
                transaction.emplace(db_, target_.dataset, Transaction::Kind::Deferred);
                bool failed = false;
                for (std::size_t i = done; i < end && !failed; ++i) {
                    Written w = step(i, batch, guarded);
                    failed = w == Written::Failed && !guarded;
                    if (w == Written::Yes)
                        written.push_back(order_[i]);
                }
                if (!failed)
                    break;
                transaction.reset(); // taken back, to run again guarded
            }
            transaction->commit();
            batch.written = std::move(written);
            committed(batch);
            done = end;
        }
    }

private:
    struct Update {
        std::string text;
        Statement st;
    };
    struct Step {
        std::uint32_t seq;
        const PendingChange* change;
        const std::string* mask; // the changed columns of an update
    };
    enum class Written { Yes, No, Failed };
    // A statement's outcome: SQLITE_DONE, or the engine's code with its message.
    struct Outcome {
        int rc = SQLITE_DONE;
        std::string message;
        bool ok() const { return rc == SQLITE_DONE; }
    };

    void orderChanges() {
        for (ChangeKind kind : {ChangeKind::Delete, ChangeKind::Update, ChangeKind::Insert})
            for (const auto& [seq, change] : changes_)
                if (change.kind == kind) {
                    order_.push_back(seq);
                    steps_.push_back(Step{seq, &change, nullptr});
                }
    }

    bool any(ChangeKind kind) const {
        return std::any_of(changes_.begin(), changes_.end(), [&](const auto& c) { return c.second.kind == kind; });
    }

    void prepare(const std::string& text, Statement& st) {
        prepareStatement(db_, text, st, target_.dataset, target_.file);
    }

    void prepareAll() {
        std::string columns, marks;
        for (std::size_t f = 0; f < target_.columns.size(); ++f) {
            columns += (f ? "," : "") + quoteId(target_.columns[f]);
            marks += f ? ",?" : "?";
        }
        deleteText_ = "DELETE FROM " + table_ + " WHERE " + keyName_ + " = ?;";
        insertText_ = "INSERT INTO " + table_ + " (" + columns + ") VALUES (" + marks + ");";
        if (any(ChangeKind::Delete))
            prepare(deleteText_, delete_);
        // An update sets the columns that the edits changed, so that the indexes of the other
        // columns are left alone; one statement for each set of changed columns.
        for (Step& s : steps_) {
            if (s.change->kind != ChangeKind::Update)
                continue;
            std::string mask = row_codec::changedFields(s.change->original, s.change->data, target_.columns.size());
            auto [it, added] = updates_.try_emplace(mask);
            if (added && mask.find('1') != std::string::npos) {
                std::string settings;
                for (std::size_t f = 0; f < mask.size(); ++f)
                    if (mask[f] == '1')
                        settings += (settings.empty() ? "" : ",") + quoteId(target_.columns[f]) + " = ?";
                it->second.text = "UPDATE " + table_ + " SET " + settings + " WHERE " + keyName_ + " = ?;";
                prepare(it->second.text, it->second.st);
            }
            s.mask = &it->first;
        }
        if (any(ChangeKind::Insert))
            prepare(insertText_, insert_);
        for (const Reference& r : target_.references)
            if (r.column >= 0 && (any(ChangeKind::Insert) || any(ChangeKind::Update)))
                prepare("SELECT 1 FROM " + quoteId(r.table) + " WHERE " + quoteId(r.key) + " = ?;",
                        referenceQueries_[static_cast<std::size_t>(r.column)]);
        if (std::any_of(changes_.begin(), changes_.end(), [](const auto& c) { return c.second.keyChosen; }))
            for (const KeyUse& use : target_.keyUses)
                prepare(highestCodeStatement(use), codeQueries_.emplace_back());
    }

    std::string keyField() const {
        return target_.key >= 0 ? target_.columns[static_cast<std::size_t>(target_.key)] : "";
    }

    Value newRowKey(const PendingChange& c) const { return row_codec::decode(c.data, target_.key); }

    // How a message names the row of a change.
    std::string rowName(const PendingChange& c) const {
        if (c.kind != ChangeKind::Insert)
            return "the row with " + keyField() + " = " + visibleText(displayText(c.key));
        if (target_.key >= 0 && !isNull(newRowKey(c)))
            return "the new row with " + keyField() + " = " + visibleText(displayText(newRowKey(c)));
        return "a new row";
    }

    // Throws, which rolls the batch back: what failed would fail every change after it too.
    [[noreturn]] void failAll(const Outcome& o, const std::string& statement) {
        throw DatabaseError(target_.dataset, o.rc, o.message, statement);
    }

    Outcome stepped(sqlite3_stmt* st) {
        Outcome o;
        o.rc = sqlite3_step(st);
        if (!o.ok())
            o.message = engineMessage(db_, o.rc, target_.file);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return o;
    }

    // Writes change i, guarded: under its own savepoint. An update whose row is gone is noted and
    // not written. A change that fails alone is, when guarded, rolled back to the savepoint and
    // noted; unguarded, it is Failed and the batch is to run again guarded.
    Written step(std::size_t i, CommittedBatch& batch, bool guarded) {
        const Step& s = steps_[i];
        const PendingChange& c = *s.change;
        const std::size_t n = target_.columns.size();
        sqlite3_stmt* st = nullptr;
        const std::string* text = nullptr;
        if (c.kind == ChangeKind::Delete) {
            text = &deleteText_;
            st = delete_.p;
            bindCell(st, 1, row_codec::cellOf(c.key), SQLITE_TRANSIENT);
        } else if (c.kind == ChangeKind::Update) {
            Update& u = updates_.at(*s.mask);
            if (!u.st.p)
                return Written::Yes; // edited back to the values as read: nothing to write
            text = &u.text;
            st = u.st.p;
            int bound = bindRow(st, c.data, n, s.mask);
            bindCell(st, bound + 1, row_codec::cellOf(c.key), SQLITE_TRANSIENT);
        } else {
            text = &insertText_;
            st = insert_.p;
            bindRow(st, c.data, n);
        }
        // Checked before anything of the change is written, so that a refusal needs no savepoint.
        if (std::string missing = missingReference(c, s.mask, *text); !missing.empty()) {
            sqlite3_clear_bindings(st);
            batch.failed.push_back(FailedChange{s.seq, rowName(c), std::move(missing)});
            return Written::No;
        }
        std::optional<Transaction> savepoint;
        if (guarded) {
            try {
                savepoint.emplace(db_, target_.dataset, Transaction::Kind::Savepoint);
            } catch (...) {
                sqlite3_clear_bindings(st);
                throw;
            }
        }
        Outcome o = stepped(st);
        bool written = o.ok();
        if (o.ok()) {
            if (c.kind == ChangeKind::Update && sqlite3_changes(db_) == 0) {
                batch.unmatched.push_back(s.seq);
                written = false;
            }
            if (c.kind == ChangeKind::Insert && target_.key >= 0 && isNull(newRowKey(c)))
                if (auto key = assignedKey())
                    batch.assignedKeys.emplace(s.seq, std::move(*key));
        } else if (!failsAlone(db_, o.rc)) {
            failAll(o, *text + " -- " + rowName(c));
        } else if (!guarded) {
            return Written::Failed;
        } else if (c.kind == ChangeKind::Insert && c.keyChosen && keyTaken(newRowKey(c))) {
            o = writeWithNextFreeKey(s, batch);
            written = o.ok();
            if (!o.ok() && !failsAlone(db_, o.rc))
                failAll(o, insertText_ + " -- " + rowName(c));
        }
        if (!o.ok()) {
            savepoint.reset(); // the change taken back alone
            batch.failed.push_back(
                FailedChange{s.seq, rowName(c), o.message + " (SQLite result code " + std::to_string(o.rc) + ")"});
        }
        if (savepoint)
            savepoint->commit();
        return written ? Written::Yes : Written::No;
    }

    // Why the change cannot be written: a column of references set to a key that the file does not
    // hold. Empty when every such column it writes names a row that is there, or on its way.
    std::string missingReference(const PendingChange& c, const std::string* mask, const std::string& text) {
        if (c.kind == ChangeKind::Delete)
            return {};
        for (const Reference& r : target_.references) {
            if (r.column < 0 || (c.kind == ChangeKind::Update && (!mask || (*mask)[r.column] != '1')))
                continue;
            const Value v = row_codec::decode(c.data, r.column);
            if (isNull(v) || std::find(r.pending.begin(), r.pending.end(), v) != r.pending.end())
                continue;
            sqlite3_stmt* q = referenceQueries_.at(static_cast<std::size_t>(r.column)).p;
            bindCell(q, 1, row_codec::cellOf(v), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(q);
            sqlite3_reset(q);
            sqlite3_clear_bindings(q);
            if (rc == SQLITE_ROW)
                continue;
            if (rc != SQLITE_DONE)
                failAll({rc, engineMessage(db_, rc, target_.file)}, text + " -- " + rowName(c));
            return "the " + r.what + " with " + r.key + " = " + visibleText(displayText(v)) +
                   " was removed by another program; choose the " + r.what + " again";
        }
        return {};
    }

    bool keyTaken(const Value& key) {
        if (!keyTakenQuery_.p)
            prepare("SELECT 1 FROM " + table_ + " WHERE " + keyName_ + " = ?;", keyTakenQuery_);
        bindCell(keyTakenQuery_.p, 1, row_codec::cellOf(key), SQLITE_TRANSIENT);
        bool taken = sqlite3_step(keyTakenQuery_.p) == SQLITE_ROW;
        sqlite3_reset(keyTakenQuery_.p);
        return taken;
    }

    // One more than the highest key in the file, of the codes that use the keys, among the dataset's
    // rows, and given so far; none when that is the highest whole number. The write lock that this
    // transaction holds keeps another program from taking it meanwhile.
    std::optional<std::int64_t> nextFreeKey() {
        if (!maxKeyQuery_.p)
            prepare("SELECT max(" + keyName_ + ") FROM " + table_ + ";", maxKeyQuery_);
        std::int64_t highest = 0;
        auto take = [&](sqlite3_stmt* q) {
            if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_type(q, 0) != SQLITE_NULL)
                highest = std::max(highest, static_cast<std::int64_t>(sqlite3_column_int64(q, 0)));
            sqlite3_reset(q);
        };
        take(maxKeyQuery_.p);
        for (Statement& q : codeQueries_)
            take(q.p);
        if (!heldKey_)
            heldKey_ = target_.highestHeldKey ? target_.highestHeldKey() : 0;
        highest = std::max({highest, *heldKey_, lastGiven_});
        if (highest == std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        lastGiven_ = highest + 1;
        return lastGiven_;
    }

    // The insert of a new row whose chosen key another program has taken: the row takes the next
    // free key, and the rows of other tables written with the old key follow it, by their own keys
    // and only while they still hold the old one.
    Outcome writeWithNextFreeKey(const Step& s, CommittedBatch& batch) {
        const PendingChange& c = *s.change;
        const std::optional<std::int64_t> next = nextFreeKey();
        NewKey k{newRowKey(c), next ? Value{*next} : Value{}, {}};
        bindRow(insert_.p, c.data, target_.columns.size());
        bindCell(insert_.p, target_.key + 1, row_codec::cellOf(k.given), SQLITE_TRANSIENT);
        Outcome o = stepped(insert_.p);
        if (!o.ok())
            return o;
        if (!next) {
            // No whole number is left above the highest key: the engine chose an unused one.
            std::optional<Value> chosen = assignedKey();
            if (!chosen || isNull(*chosen))
                return {SQLITE_CONSTRAINT, "no whole-number key is left for the new row"};
            k.given = std::move(*chosen);
        }
        for (const ReferringRow& r : target_.referringRows) {
            if (r.refersTo != k.taken)
                continue;
            const std::string text = "UPDATE " + quoteId(r.table) + " SET " + quoteId(r.column) + " = ? WHERE " +
                                     quoteId(r.keyColumn) + " = ? AND " + quoteId(r.column) + " = ?;";
            Statement& st = follow_[text];
            if (!st.p) {
                try {
                    prepare(text, st);
                } catch (const DatabaseError& e) {
                    return {e.code(), e.message()};
                }
            }
            bindCell(st.p, 1, row_codec::cellOf(k.given), SQLITE_TRANSIENT);
            bindCell(st.p, 2, row_codec::cellOf(r.rowKey), SQLITE_TRANSIENT);
            bindCell(st.p, 3, row_codec::cellOf(k.taken), SQLITE_TRANSIENT);
            o = stepped(st.p);
            if (!o.ok())
                return o;
            if (sqlite3_changes(db_) > 0)
                k.moved.push_back(r);
        }
        batch.newKeys.emplace(s.seq, std::move(k));
        return o;
    }

    // A row inserted with a null key into an integer primary key gets its key from the engine. The
    // row in memory takes that key, so that a later update or delete of it names the row it was
    // written as rather than "= NULL", which matches nothing.
    std::optional<Value> assignedKey() {
        if (!keyOfRowidPrepared_) {
            keyOfRowidPrepared_ = true;
            std::string text = "SELECT " + keyName_ + " FROM " + table_ + " WHERE rowid = ?;";
            try {
                prepare(text, keyOfRowid_);
            } catch (const DatabaseError&) {
                // A table without rowid: its rows keep the key they were written with.
            }
        }
        if (!keyOfRowid_.p)
            return std::nullopt;
        sqlite3_bind_int64(keyOfRowid_.p, 1, sqlite3_last_insert_rowid(db_));
        std::optional<Value> key;
        if (sqlite3_step(keyOfRowid_.p) == SQLITE_ROW)
            key = columnValue(keyOfRowid_.p, 0);
        sqlite3_reset(keyOfRowid_.p);
        return key;
    }

    sqlite3* db_;
    const WriteTarget& target_;
    const PendingChanges& changes_;
    const std::string table_;
    const std::string keyName_;
    std::vector<std::uint32_t> order_;
    std::vector<Step> steps_;
    std::string deleteText_, insertText_;
    Statement delete_, insert_;
    std::map<std::string, Update> updates_;
    Statement keyOfRowid_;
    bool keyOfRowidPrepared_ = false;
    Statement keyTakenQuery_, maxKeyQuery_;
    std::map<std::size_t, Statement> referenceQueries_; // by the column of the reference
    std::deque<Statement> codeQueries_;
    std::optional<std::int64_t> heldKey_;
    std::int64_t lastGiven_ = 0;
    std::map<std::string, Statement> follow_;
};

} // namespace

std::string highestCodeStatement(const KeyUse& use) {
    // Only the codes that are whole numbers (as integers, or as the texts or reals of one) can name
    // a key; the others would sort above every number.
    const std::string code = quoteId(use.column);
    return "SELECT max(CAST(" + code + " AS INTEGER)) FROM " + quoteId(use.table) + " WHERE CAST(" + code +
           " AS INTEGER) = " + code + ";";
}

void writeChanges(sqlite3* db, const WriteTarget& target, const PendingChanges& changes,
                  const std::function<void(const CommittedBatch&)>& committed) {
    Writer(db, target, changes).write(committed);
}

} // namespace jov
