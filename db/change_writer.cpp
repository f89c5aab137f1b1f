#include "db/change_writer.h"

#include "db/row_codec.h"
#include "db/sqlite_statement.h"

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <utility>

namespace jov {

namespace {

constexpr std::size_t kStatementsPerTransaction = 400;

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

int run(sqlite3* db, const char* text) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, text, nullptr, nullptr, &err);
    sqlite3_free(err);
    return rc;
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
            std::size_t end = std::min(done + kStatementsPerTransaction, order_.size());
            CommittedBatch batch;
            int rc = run(db_, "BEGIN;");
            if (rc != SQLITE_OK)
                throwEngineError(target_.dataset, db_, rc, target_.file, "BEGIN;");
            for (std::size_t i = done; i < end; ++i)
                step(i, batch);
            rc = run(db_, "COMMIT;");
            if (rc != SQLITE_OK) {
                std::string message = engineMessage(db_, rc, target_.file);
                run(db_, "ROLLBACK;");
                throw DatabaseError(target_.dataset, rc, message, "COMMIT;");
            }
            for (std::size_t i = done; i < end; ++i)
                if (std::find(batch.unmatched.begin(), batch.unmatched.end(), order_[i]) == batch.unmatched.end())
                    batch.written.push_back(order_[i]);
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

    void prepareAll() {
        std::string columns, marks;
        for (std::size_t f = 0; f < target_.columns.size(); ++f) {
            columns += (f ? "," : "") + quoteId(target_.columns[f]);
            marks += f ? ",?" : "?";
        }
        deleteText_ = "DELETE FROM " + table_ + " WHERE " + keyName_ + " = ?;";
        insertText_ = "INSERT INTO " + table_ + " (" + columns + ") VALUES (" + marks + ");";
        if (any(ChangeKind::Delete))
            prepareStatement(db_, deleteText_, delete_, target_.dataset, target_.file);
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
                prepareStatement(db_, it->second.text, it->second.st, target_.dataset, target_.file);
            }
            s.mask = &it->first;
        }
        if (any(ChangeKind::Insert))
            prepareStatement(db_, insertText_, insert_, target_.dataset, target_.file);
    }

    void step(std::size_t i, CommittedBatch& batch) {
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
                return; // edited back to the values as read: nothing to write
            text = &u.text;
            st = u.st.p;
            int bound = bindRow(st, c.data, n, s.mask);
            bindCell(st, bound + 1, row_codec::cellOf(c.key), SQLITE_TRANSIENT);
        } else {
            text = &insertText_;
            st = insert_.p;
            bindRow(st, c.data, n);
        }
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            std::string message = engineMessage(db_, rc, target_.file);
            sqlite3_reset(st);
            run(db_, "ROLLBACK;");
            std::string what = *text;
            const std::string& keyField =
                target_.key >= 0 ? target_.columns[static_cast<std::size_t>(target_.key)] : "";
            if (c.kind != ChangeKind::Insert)
                what += " -- the row with " + keyField + " = " + displayText(c.key);
            else if (target_.key >= 0)
                what +=
                    " -- the new row with " + keyField + " = " + displayText(row_codec::decode(c.data, target_.key));
            throw DatabaseError(target_.dataset, rc, message, what);
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (c.kind != ChangeKind::Insert && sqlite3_changes(db_) == 0)
            batch.unmatched.push_back(s.seq);
        if (c.kind == ChangeKind::Insert && target_.key >= 0 && isNull(row_codec::decode(c.data, target_.key)))
            if (auto key = assignedKey())
                batch.assignedKeys.emplace(s.seq, std::move(*key));
    }

    // A row inserted with a null key into an integer primary key gets its key from the engine. The
    // row in memory takes that key, so that a later update or delete of it names the row it was
    // written as rather than "= NULL", which matches nothing.
    std::optional<Value> assignedKey() {
        if (!keyOfRowidPrepared_) {
            keyOfRowidPrepared_ = true;
            std::string text = "SELECT " + keyName_ + " FROM " + table_ + " WHERE rowid = ?;";
            try {
                prepareStatement(db_, text, keyOfRowid_, target_.dataset, target_.file);
            } catch (const DatabaseError&) {
                // A table without rowid: its rows keep the key they were written with.
            }
        }
        if (!keyOfRowid_.p)
            return std::nullopt;
        sqlite3_bind_int64(keyOfRowid_.p, 1, sqlite3_last_insert_rowid(db_));
        std::optional<Value> key;
        if (sqlite3_step(keyOfRowid_.p) == SQLITE_ROW) {
            switch (sqlite3_column_type(keyOfRowid_.p, 0)) {
            case SQLITE_INTEGER:
                key = Value{static_cast<std::int64_t>(sqlite3_column_int64(keyOfRowid_.p, 0))};
                break;
            case SQLITE_FLOAT:
                key = Value{sqlite3_column_double(keyOfRowid_.p, 0)};
                break;
            case SQLITE_NULL:
                break;
            default:
                key = Value{std::string(reinterpret_cast<const char*>(sqlite3_column_text(keyOfRowid_.p, 0)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(keyOfRowid_.p, 0)))};
            }
        }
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
};

} // namespace

void writeChanges(sqlite3* db, const WriteTarget& target, const PendingChanges& changes,
                  const std::function<void(const CommittedBatch&)>& committed) {
    Writer(db, target, changes).write(committed);
}

} // namespace jov
