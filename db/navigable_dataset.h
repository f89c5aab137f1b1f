#pragma once
// The navigation and edit rules that every dataset shares: the current row, the bof and eof marks,
// the rule that a move first posts a modified edit or cancels an unmodified one, and the rules of
// edit, cancel and delete (edit on an empty dataset inserts, and that insert is cancelled rather
// than posted while it changes nothing; cancelling an insert takes its row away; deleting an
// inserted row cancels it), and post, which cancels rather than posts an edit that changesNothing().
// A dataset keeps its rows, fields and edit buffer; this class works over them through
// recordCount(), modified(), insert() and the hooks below, and holds the state and the fields.

#include "db/dataset.h"

namespace jov {

class NavigableDataset : public Dataset {
public:
    void first() final;
    void prior() final;
    void next() final;
    void last() final;
    bool bof() const final { return bof_; }
    bool eof() const final { return eof_; }
    int recNo() const final { return cur_; }
    void setRecNo(int row) final;
    DatasetState state() const final { return state_; }

    int fieldCount() const final { return static_cast<int>(fields_.size()); }
    const Field& field(int index) const final { return fields_.at(static_cast<std::size_t>(index)); }
    int fieldIndex(std::string_view name) const final;

    void edit() final;
    void post() final;
    void cancel() final;
    void remove() final;
    void checkRemovable() const final;
    bool changesNothing() const final;

    // What every move and insert does first, and what a window does before it writes or reads the
    // rows as they stand.
    void settleEdit() final;

protected:
    // The hooks of edit, cancel and delete, each over the dataset's own rows and edit buffer.
    // Fills the edit buffer from row and enters Edit state; throws to refuse the edit.
    virtual void beginEdit(int row) = 0;
    // Keeps the edit buffer as the current row's values, or throws to refuse them and stays in the
    // edit; endEdit follows.
    virtual void storeEdit(int row) = 0;
    // Runs last, once a post is done and the observers told.
    virtual void afterPosted() {}
    // Leaves Edit or Insert state for Browse, dropping the edit buffer.
    virtual void endEdit() = 0;
    // Takes away the row of an insert that was never posted.
    virtual void dropInsertedRow(int row) = 0;
    // Throws to refuse deleting row; by default every row can go.
    virtual void checkDeletable(int /*row*/) const {}
    // Takes away a row the user deletes (the edit buffer is dropped already).
    virtual void deleteRow(int row) = 0;
    // Runs last, once a delete is done and the observers told.
    virtual void afterDeleted() {}

    void setState(DatasetState s) { state_ = s; }
    bool editing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
    // Whether value(row, ...) is the edit buffer's: row is current and being edited or inserted.
    bool editsRow(int row) const { return editing() && row == cur_; }

    // Throws naming the dataset and what could not be done when it is closed.
    void checkActive(const char* operation) const;
    // Throws unless row and field name a value held.
    void checkValueAt(int row, int field) const;
    // Throws unless the dataset is in Edit or Insert state and field is one of its fields.
    void checkEditable(int field) const;
    // Makes row current with those marks, telling the observers when anything changed.
    void moveTo(int row, bool bof, bool eof);

    // The rows were read or dropped: the first row is current, or none.
    void resetCursor();
    // A new row stands at row and is current; the caller tells the observers.
    void enterRow(int row);
    // Rows were taken away: row, or the last row when fewer are left, is current; none when the
    // dataset is empty. The caller tells the observers.
    void settleCursor(int row);
    // Where insert puts a new row: after the current one, or first when there is none.
    int insertPosition() const { return cur_ < 0 ? 0 : cur_ + 1; }

    // The fields of the rows as open read them; none while closed.
    std::vector<Field> fields_;

private:
    DatasetState state_ = DatasetState::Inactive;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    // The insert in progress was begun by edit(): the user typed into an empty dataset.
    bool insertedByEdit_ = false;
};

} // namespace jov
