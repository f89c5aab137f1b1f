/*
 * Swaps a constant select into a count dataset just while it opens.
 */
#include "db/row_count.h"

#include "db/table_dataset.h"

namespace jov {

std::string rowCountStatement(int rows) {
    return "select " + std::to_string(rows) + " as linhas";
}

void openOnRowCount(TableDataset& count, int rows) {
    const std::string counted = count.sql();
    count.setSql(rowCountStatement(rows));
    try {
        count.open();
    } catch (...) {
        count.setSql(counted);
        throw;
    }
    // Observers of Opened, notified inside open, run before this and still find the constant
    // statement set.
    count.setSql(counted);
}

} // namespace jov
