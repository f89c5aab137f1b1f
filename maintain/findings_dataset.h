#pragma once
// The findings of the checks as a dataset, so that the grid shows them, Ctrl+C copies them and the
// export and the print write them as they write a query's result. Five text fields, one row per
// finding: check, line, issue, values, why. It only shows: no row can be edited, added or deleted.

#include "db/navigable_dataset.h"
#include "maintain/index_checks.h"

#include <string>
#include <vector>

namespace jov::maintain {

class FindingsDataset final : public NavigableDataset {
public:
    explicit FindingsDataset(std::string name);

    // The dataset open on these findings, in their order, with row current (the last one when fewer
    // are left, none when there are none).
    void show(std::vector<Finding> findings, int row = 0);
    const std::vector<Finding>& findings() const { return findings_; }

    std::string name() const override { return name_; }
    // The rows come from show(): open alone opens on the findings held.
    void open() override;
    void close() override;
    bool active() const override { return active_; }
    int recordCount() const override { return active_ ? static_cast<int>(findings_.size()) : 0; }
    Value value(int row, int field) const override;
    ValueView valueView(int row, int field) const override;
    void setValue(int field, Value v) override;
    void setText(int field, std::string_view text) override;
    void insert() override;
    bool modified() const override { return false; }

private:
    [[noreturn]] void refuse() const;
    const std::string& text(int row, int field) const;
    void beginEdit(int row) override;
    void storeEdit(int) override {}
    void endEdit() override {}
    void dropInsertedRow(int) override {}
    void checkDeletable(int row) const override;
    void deleteRow(int) override {}

    std::string name_;
    bool active_ = false;
    std::vector<Finding> findings_;
    std::vector<std::string> checkNames_; // the name of each row's check
};

} // namespace jov::maintain
