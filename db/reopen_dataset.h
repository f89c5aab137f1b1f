#pragma once
// Reading a dataset's rows afresh after the file changed under it (a merge, an import, an undo), without
// losing the user's place.

#include <string_view>

namespace jov {

class TableDataset;

// Closes and opens the dataset, then makes current the row that has the same value of keyField as
// the row that was current; when that row is gone, the next row by key (the least key above it, or
// the highest below it when it was the last); without that field, or without numbers for keys, the
// row at the same position (the last one when fewer rows are left). A closed dataset stays closed.
// Closing writes what a save-on-close dataset holds pending, so the caller writes it first.
void reopenKeepingRow(TableDataset& dataset, std::string_view keyField);

} // namespace jov
