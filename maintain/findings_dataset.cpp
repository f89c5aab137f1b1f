/*
 * Holds a list of findings and serves it as a read-only table of text. show() takes the list,
 * looks up the check names and opens the dataset; text() then picks the string for a cell, and
 * value() and valueView() wrap it. The editing calls that could change a row end in refuse(),
 * which throws.
 */
#include "maintain/findings_dataset.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace jov::maintain {

FindingsDataset::FindingsDataset(std::string name) : name_(std::move(name)) {}

void FindingsDataset::show(std::vector<Finding> findings, int row) {
    findings_ = std::move(findings);
    // Kept in step with findings_, one name per row, so that text() can return a reference to a
    // stored string.
    checkNames_.clear();
    for (const Finding& f : findings_)
        checkNames_.emplace_back(indexCheck(f.check).name);
    fields_ = {{"check", FieldType::Text, 0},
               {"line", FieldType::Text, 0},
               {"issue", FieldType::Text, 0},
               {"values", FieldType::Text, 0},
               {"why", FieldType::Text, 0}};
    // Set before the cursor is placed, because recordCount() gives 0 while the dataset is
    // inactive.
    active_ = true;
    setState(DatasetState::Browse);
    settleCursor(std::max(row, 0));
    notify(DatasetEvent::Opened);
}

void FindingsDataset::open() {
    // The list is moved into show's parameter and from there back into findings_, so nothing is
    // lost.
    if (!active_)
        show(std::move(findings_));
}

// The findings are kept, so open() can show them again.
void FindingsDataset::close() {
    if (!active_)
        return;
    active_ = false;
    setState(DatasetState::Inactive);
    resetCursor();
    notify(DatasetEvent::Closed);
}

const std::string& FindingsDataset::text(int row, int field) const {
    checkValueAt(row, field);
    const Finding& f = findings_[static_cast<std::size_t>(row)];
    switch (field) {
    case 0:
        return checkNames_[static_cast<std::size_t>(row)];
    case 1:
        return f.place;
    case 2:
        return f.issue;
    case 3:
        return f.values;
    default:
        return f.why;
    }
}

Value FindingsDataset::value(int row, int field) const {
    return text(row, field);
}

ValueView FindingsDataset::valueView(int row, int field) const {
    ValueView v;
    v.kind = ValueView::Kind::Text;
    v.text = text(row, field);
    return v;
}

void FindingsDataset::refuse() const {
    throw std::runtime_error(name_ + ": the findings are only shown; change the line itself with Edit\u2026");
}

void FindingsDataset::setValue(int, Value) {
    refuse();
}
void FindingsDataset::setText(int, std::string_view) {
    refuse();
}
void FindingsDataset::insert() {
    refuse();
}
void FindingsDataset::beginEdit(int) {
    refuse();
}
void FindingsDataset::checkDeletable(int) const {
    refuse();
}

} // namespace jov::maintain
