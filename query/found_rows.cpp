/*
 * Holds a search's answer in memory and serves it row by row. readRows() encodes a statement's
 * rows into a batch's arena, show() or append() takes the batch over, and the row pointers stay
 * good because the arenas they point into are kept beside them until close() or the next show().
 * setOrder() rearranges the pointers and records in rank_ where each row stood in the answer,
 * which is what statementOrder() and clearOrder() use to get that order back. Calls that would
 * change a row end in refuse(), which throws.
 */
#include "query/found_rows.h"

#include "db/row_codec.h"

#include <sqlite3.h>

#include <stdexcept>

namespace jov::query {

int FoundRows::readRows(sqlite3_stmt* st, Batch& batch) {
    const int n = sqlite3_column_count(st);
    // A batch that comes with its fields filled keeps their names and types; otherwise both are
    // taken from this statement.
    const bool typed = !batch.fields.empty();
    if (!typed) {
        batch.fields.resize(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            const char* name = sqlite3_column_name(st, c);
            batch.fields[static_cast<std::size_t>(c)].name = name ? name : "";
        }
    }
    std::vector<row_codec::Cell> cells(static_cast<std::size_t>(n));
    bool first = !typed;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::size_t size = 0;
        for (int c = 0; c < n; ++c) {
            row_codec::Cell& cell = cells[static_cast<std::size_t>(c)];
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                cell.kind = row_codec::Cell::Integer;
                cell.integer = sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                cell.kind = row_codec::Cell::Real;
                cell.real = sqlite3_column_double(st, c);
                break;
            case SQLITE_NULL:
                cell.kind = row_codec::Cell::Null;
                break;
            default: // a text, or a blob kept as its bytes
                cell.kind = row_codec::Cell::Text;
                // SQLite's pointer is fetched before its length, and lasts until the next step at
                // the latest, so the row is encoded before the loop steps again.
                cell.bytes = sqlite3_column_type(st, c) == SQLITE_TEXT
                                 ? reinterpret_cast<const char*>(sqlite3_column_text(st, c))
                                 : static_cast<const char*>(sqlite3_column_blob(st, c));
                cell.length = static_cast<std::size_t>(sqlite3_column_bytes(st, c));
            }
            size += row_codec::encodedSize(cell);
        }
        batch.rows.push_back(row_codec::encode(*batch.arena, cells, size));
        // The first row alone decides the types: 12 makes a column Integer, while a NULL there
        // makes it Text, whatever later rows hold.
        if (first) {
            for (int c = 0; c < n; ++c) {
                const row_codec::Cell::Kind k = cells[static_cast<std::size_t>(c)].kind;
                batch.fields[static_cast<std::size_t>(c)].type = k == row_codec::Cell::Integer ? FieldType::Integer
                                                                 : k == row_codec::Cell::Real  ? FieldType::Real
                                                                                               : FieldType::Text;
            }
            first = false;
        }
    }
    // An interrupted or failed read leaves no half answer: the row pointers go together with the
    // arena they point into.
    if (rc != SQLITE_DONE) {
        batch.rows.clear();
        batch.arena->clear();
    }
    return rc;
}

FoundRows::FoundRows(std::string name) : name_(std::move(name)) {}

void FoundRows::show(Batch batch) {
    fields_ = std::move(batch.fields);
    arenas_.clear();
    arenas_.push_back(std::move(batch.arena));
    rows_ = std::move(batch.rows);
    rank_.clear();
    ordered_ = false;
    active_ = true;
    setState(DatasetState::Browse);
    resetCursor();
    notify(DatasetEvent::Opened);
}

void FoundRows::append(Batch batch) {
    if (!active_ || batch.rows.empty())
        return;
    const bool wasEmpty = rows_.empty();
    for (const char* row : batch.rows) {
        // Added rows follow the whole answer: with 100 rows held in a set order, the first new one
        // gets rank 100. The size is read before the row is added.
        if (ordered_)
            rank_.push_back(static_cast<int>(rows_.size()));
        rows_.push_back(row);
    }
    arenas_.push_back(std::move(batch.arena));
    // Only an empty dataset needs its cursor set anew; otherwise the current row stays.
    if (wasEmpty)
        resetCursor();
    notify(DatasetEvent::RowsAdded);
}

void FoundRows::close() {
    if (!active_)
        return;
    active_ = false;
    rows_.clear();
    arenas_.clear();
    rank_.clear();
    ordered_ = false;
    fields_.clear();
    setState(DatasetState::Inactive);
    resetCursor();
    notify(DatasetEvent::Closed);
}

Value FoundRows::value(int row, int field) const {
    checkValueAt(row, field);
    return row_codec::decode(rows_[static_cast<std::size_t>(row)], field);
}

ValueView FoundRows::valueView(int row, int field) const {
    checkValueAt(row, field);
    return row_codec::view(rows_[static_cast<std::size_t>(row)], field);
}

void FoundRows::refuse() const {
    throw std::logic_error(name_ + ": the articles found are shown, not edited here: \"Edit\u2026\" opens the "
                                   "index entry window on the current one");
}

void FoundRows::setValue(int, Value) {
    refuse();
}
void FoundRows::setText(int, std::string_view) {
    refuse();
}
void FoundRows::insert() {
    refuse();
}
void FoundRows::beginEdit(int) {
    refuse();
}
void FoundRows::checkDeletable(int) const {
    refuse();
}

void FoundRows::statementOrder(std::vector<int>& rows) const {
    if (!ordered_) {
        Dataset::statementOrder(rows);
        return;
    }
    // Turns rank_ round: ranks {2, 0, 1} give rows {1, 2, 0}, since the row now second came first
    // in the answer.
    rows.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows[static_cast<std::size_t>(rank_[i])] = static_cast<int>(i);
}

void FoundRows::setOrder(const std::vector<int>& order) {
    checkActive("order the rows of");
    const std::size_t count = rows_.size();
    if (order.size() != count)
        throw std::invalid_argument(name_ + ": an order of " + std::to_string(order.size()) + " rows for " +
                                    std::to_string(count) + " rows");
    // Where each old row goes, with -1 for not placed yet, which also finds a row named twice.
    // Nothing is changed until the whole order has been checked.
    std::vector<int> placeOf(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        const int row = order[i];
        if (row < 0 || static_cast<std::size_t>(row) >= count || placeOf[static_cast<std::size_t>(row)] >= 0)
            throw std::invalid_argument(name_ + ": an order that does not hold each row once");
        placeOf[static_cast<std::size_t>(row)] = static_cast<int>(i);
    }
    std::vector<const char*> rows(count);
    std::vector<int> ranks(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto from = static_cast<std::size_t>(order[i]);
        rows[i] = rows_[from];
        // On rows already ordered, the old rank travels with its row, so rank_ still counts from
        // the answer's order and not from the last one.
        ranks[i] = ordered_ ? rank_[from] : order[i];
    }
    rows_ = std::move(rows);
    rank_ = std::move(ranks);
    ordered_ = true;
    // The cursor follows its row to the new place; Scrolled is told only when that place has
    // another number.
    const int was = recNo();
    if (was >= 0)
        enterRow(placeOf[static_cast<std::size_t>(was)]);
    notifyNewOrder();
    if (was >= 0 && placeOf[static_cast<std::size_t>(was)] != was)
        notify(DatasetEvent::Scrolled);
}

void FoundRows::clearOrder() {
    if (!ordered_)
        return;
    // setOrder() itself turns ordered_ on and fills rank_, so both are reset after it.
    setOrder(statementOrder());
    ordered_ = false;
    rank_.clear();
}

} // namespace jov::query
