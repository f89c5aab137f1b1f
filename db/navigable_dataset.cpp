/*
 * Keeps a current row over rows that a derived class holds, and steers edits on them through that
 * class's hooks. Moves call settleEdit() before moveTo(), so a refused post throws while the
 * cursor is still on the edited row. post(), cancel() and remove() change the rows, leave the edit
 * state through endEdit() and only then notify, so observers see the settled cursor and state. Row
 * -1 stands for no current row.
 */
#include "db/navigable_dataset.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace jov {

void NavigableDataset::checkActive(const char* operation) const {
    if (!active())
        throw std::runtime_error(name() + ": cannot " + operation + " a closed dataset");
}

void NavigableDataset::checkValueAt(int row, int field) const {
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        throw std::out_of_range(name() + ": no value at row " + std::to_string(row) + ", field " +
                                std::to_string(field));
}

void NavigableDataset::checkEditable(int field) const {
    if (!editing())
        throw std::runtime_error(name() + ": the dataset is not in edit or insert mode");
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range(name() + ": no field " + std::to_string(field));
}

int NavigableDataset::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (equalsNoCase(fields_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

void NavigableDataset::settleEdit() {
    if (!editing())
        return;
    // A move cancels an unmodified insert even when the navigator began it, whereas post() would
    // store that blank row.
    if (modified())
        post();
    else
        cancel();
}

void NavigableDataset::moveTo(int row, bool bof, bool eof) {
    // Compared before the assignments, so that repeating first() on row 0 raises no event.
    bool moved = row != cur_ || bof != bof_ || eof != eof_;
    cur_ = row;
    bof_ = bof;
    eof_ = eof;
    if (moved)
        notify(DatasetEvent::Scrolled);
}

void NavigableDataset::resetCursor() {
    bool empty = recordCount() == 0;
    cur_ = empty ? -1 : 0;
    bof_ = true;
    eof_ = empty;
}

void NavigableDataset::enterRow(int row) {
    cur_ = row;
    bof_ = eof_ = false;
    insertedByEdit_ = false;
}

void NavigableDataset::settleCursor(int row) {
    int count = recordCount();
    // With five rows, deleting row 4 leaves four, and min(4, 3) makes row 3 current; deleting row
    // 1 keeps the number 1, now the row that followed.
    cur_ = count == 0 ? -1 : std::min(row, count - 1);
    bof_ = eof_ = count == 0;
}

void NavigableDataset::first() {
    checkActive("move in");
    settleEdit();
    if (recordCount() == 0)
        moveTo(-1, true, true);
    else
        moveTo(0, true, false);
}

void NavigableDataset::last() {
    checkActive("move in");
    settleEdit();
    if (recordCount() == 0)
        moveTo(-1, true, true);
    else
        moveTo(recordCount() - 1, false, true);
}

void NavigableDataset::next() {
    checkActive("move in");
    settleEdit();
    // Reaching the last row does not set eof; one more step does. Of three rows, row 1 leads to
    // row 2 with eof false, then next() stays on 2 with eof true.
    if (cur_ + 1 < recordCount())
        moveTo(cur_ + 1, false, false);
    else
        moveTo(cur_, recordCount() == 0, true);
}

void NavigableDataset::prior() {
    checkActive("move in");
    settleEdit();
    if (cur_ > 0)
        moveTo(cur_ - 1, false, false);
    else
        moveTo(cur_, true, recordCount() == 0);
}

void NavigableDataset::setRecNo(int row) {
    checkActive("move in");
    // Taken before settleEdit(), which may end the insert. With a blank insert at 2 among six
    // rows, a request for row 4 becomes 3 once five are left.
    int insertedAt = state() == DatasetState::Insert ? cur_ : -1;
    int count = recordCount();
    settleEdit();
    // Cancelling an unmodified insert took its row away: the rows after it moved up by one.
    if (insertedAt >= 0 && recordCount() < count && row > insertedAt)
        --row;
    if (row < 0 || row >= recordCount())
        throw std::out_of_range(name() + ": no row " + std::to_string(row));
    moveTo(row, false, false);
}

// ---- the edit rules

void NavigableDataset::edit() {
    checkActive("edit");
    if (editing())
        return;
    if (recordCount() == 0) {
        insert();
        // Set after insert(), because enterRow() clears the flag for a new row.
        insertedByEdit_ = true;
        return;
    }
    beginEdit(cur_);
    notify(DatasetEvent::StateChanged);
}

bool NavigableDataset::changesNothing() const {
    // An insert from the navigator is the user's own choice of a new row, and is posted even
    // blank; one that typing began, and that holds nothing typed, is no row the user asked for.
    const DatasetState s = state();
    return (s == DatasetState::Edit || (s == DatasetState::Insert && insertedByEdit_)) && !modified();
}

void NavigableDataset::post() {
    checkActive("post to");
    if (!editing())
        return;
    if (changesNothing()) {
        cancel();
        return;
    }
    // Comes before endEdit(), which drops the buffer being stored. If it throws, the edit goes on
    // and no observer is told.
    storeEdit(cur_);
    endEdit();
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
    afterPosted();
}

void NavigableDataset::cancel() {
    if (state() == DatasetState::Insert) {
        const int at = cur_;
        dropInsertedRow(at);
        // Returns to the row before the dropped one: dropping row 3 makes row 2 current. For an
        // insert at 0, max() keeps the number from being -1.
        settleCursor(std::max(at - 1, 0));
    } else if (state() != DatasetState::Edit) {
        return;
    }
    endEdit();
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
}

void NavigableDataset::checkRemovable() const {
    // An inserted row passes, as remove() would only drop it; an empty dataset passes too, though
    // remove() throws for it.
    if (state() != DatasetState::Insert && cur_ >= 0 && cur_ < recordCount())
        checkDeletable(cur_);
}

void NavigableDataset::remove() {
    checkActive("delete from");
    if (state() == DatasetState::Insert) {
        cancel(); // the new row was never posted: deleting it is dropping it
        return;
    }
    if (recordCount() == 0)
        throw std::runtime_error(name() + ": cannot delete from an empty dataset");
    // Asked before endEdit(), so that a refusal leaves an edit in progress with its buffer.
    checkDeletable(cur_);
    const bool wasEditing = state() == DatasetState::Edit;
    endEdit();
    deleteRow(cur_);
    settleCursor(cur_);
    notify(DatasetEvent::RowsChanged);
    if (wasEditing)
        notify(DatasetEvent::StateChanged);
    afterDeleted();
}

} // namespace jov
