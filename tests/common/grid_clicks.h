#pragma once
// Mouse clicks on a data grid as a user makes them: on a column's title, and on a row.

#include "dbui/db_grid.h"

#include <QHeaderView>
#include <QTest>

namespace jov::test {

inline void clickTitle(DBGrid& grid, int column) {
    QHeaderView* header = grid.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// A click in the row's cell of the column given, with the keys held.
inline void clickRow(DBGrid& grid, int row, Qt::KeyboardModifiers modifiers = {}, int column = 0) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers,
                      grid.visualRect(grid.model()->index(row, column)).center());
}

} // namespace jov::test
