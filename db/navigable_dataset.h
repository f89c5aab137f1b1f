#pragma once
// The navigation that every dataset shares: the current row, the bof and eof marks, and the rule
// that a move first posts a modified edit or cancels an unmodified one. A dataset keeps its rows
// and edit buffer; this class moves over them through recordCount(), state(), modified(), post()
// and cancel().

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

protected:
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
};

} // namespace jov
