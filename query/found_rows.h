#pragma once
// The articles a Find search found, as a dataset that the grid, the record and the exports read:
// rows read elsewhere (on the searching thread's own connection) and handed over whole, more of
// them added when the user goes on to them. It only shows: no row can be edited, inserted or
// deleted. Its rows can be put in another order, as a grid's column title does.

#include "db/arena.h"
#include "db/navigable_dataset.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace jov::query {

class FoundRows final : public NavigableDataset {
public:
    // Rows of one statement, stored as the table dataset stores its rows, to be handed over.
    struct Batch {
        std::vector<Field> fields;
        std::unique_ptr<Arena> arena = std::make_unique<Arena>();
        std::vector<const char*> rows;
    };
    // Steps st to its end, adding its rows to batch, whose fields are the statement's columns (each
    // typed by its first value). Returns SQLITE_DONE, or the engine's code for the step that failed.
    static int readRows(sqlite3_stmt* st, Batch& batch);

    explicit FoundRows(std::string name);

    // The rows of a new answer, in their order, from the first one: the dataset is open on them.
    void show(Batch batch);
    // More rows of the same answer, after those held; the current row and any order set stay.
    void append(Batch batch);

    std::string name() const override { return name_; }
    // The rows come from show(): open alone changes nothing.
    void open() override {}
    void close() override;
    bool active() const override { return active_; }
    int recordCount() const override { return static_cast<int>(rows_.size()); }
    Value value(int row, int field) const override;
    ValueView valueView(int row, int field) const override;
    void setValue(int field, Value v) override;
    void setText(int field, std::string_view text) override;
    void insert() override;
    bool modified() const override { return false; }

    bool canOrder() const override { return true; }
    bool ordered() const override { return ordered_; }
    using Dataset::statementOrder;
    void statementOrder(std::vector<int>& rows) const override;
    void setOrder(const std::vector<int>& order) override;
    void clearOrder() override;

private:
    [[noreturn]] void refuse() const;
    void beginEdit(int row) override;
    void storeEdit(int) override {}
    void endEdit() override {}
    void dropInsertedRow(int) override {}
    void checkDeletable(int row) const override;
    void deleteRow(int) override {}

    std::string name_;
    bool active_ = false;
    std::vector<std::unique_ptr<Arena>> arenas_;
    std::vector<const char*> rows_;
    // While ordered_, the place of each row of rows_ in the answer's order.
    std::vector<int> rank_;
    bool ordered_ = false;
};

} // namespace jov::query
