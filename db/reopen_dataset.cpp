/*
 * Notes the current row's number and key value, closes and opens the dataset, then searches for
 * that key and falls back to the number.
 */
#include "db/reopen_dataset.h"

#include "db/table_dataset.h"

#include <algorithm>

namespace jov {

void reopenKeepingRow(TableDataset& dataset, std::string_view keyField) {
    if (!dataset.active())
        return;
    const int row = dataset.recNo();
    const int keyIndex = keyField.empty() ? -1 : dataset.fieldIndex(keyField);
    const Value key = row >= 0 && keyIndex >= 0 ? dataset.value(row, keyIndex) : Value{};
    dataset.close();
    dataset.open();
    const int count = dataset.recordCount();
    if (count == 0 || row < 0)
        return;
    // A null key identifies no row, so it skips the search.
    if (!isNull(key) && keyIndex < dataset.fieldCount())
        for (int r = 0; r < count; ++r)
            if (dataset.value(r, keyIndex) == key) {
                dataset.setRecNo(r);
                return;
            }
    // With row 7 noted and 5 rows left, row 4 becomes current.
    dataset.setRecNo(std::min(row, count - 1));
}

} // namespace jov
