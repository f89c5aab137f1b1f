#pragma once
// The navigation and edit rules that every dataset shares: the current row, the bof and eof marks,
// the rule that a move first posts a modified edit or cancels an unmodified one, and the rules of
// edit, cancel and delete (edit on an empty dataset inserts, and that insert is cancelled rather
// than posted while it changes nothing; cancelling an insert takes its row away; deleting an
// inserted row cancels it). A dataset keeps its rows and edit buffer; this class works over them
// through recordCount(), state(), modified(), post(), insert() and the hooks below; its post
// cancels, rather than posts, an edit that changesNothing().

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

    void edit() final;
    void cancel() final;
    void remove() final;
    bool changesNothing() const final;

protected:
    // The hooks of edit, cancel and delete, each over the dataset's own rows and edit buffer.
    // Fills the edit buffer from row and enters Edit state; throws to refuse the edit.
    virtual void beginEdit(int row) = 0;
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

    // Throws naming the dataset and what could not be done when it is closed.
    void checkActive(const char* operation) const;
    // Posts a modified edit, cancels an unmodified one: what every move and insert does first.
    void checkBrowseMode();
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

private:
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    // The insert in progress was begun by edit(): the user typed into an empty dataset.
    bool insertedByEdit_ = false;
};

} // namespace jov
