#pragma once
// A count dataset given the number of rows that a result dataset of the same criteria holds
// already, instead of counting them again in the file.

#include <string>

namespace jov {

class TableDataset;

// A one-row statement that gives a count dataset a number of rows: "select 12 as linhas". It reads
// nothing of the file.
std::string rowCountStatement(int rows);

// Opens count on rowCountStatement(rows). Its own statement stays its SQL text, to run when it is
// next opened on its own (the windows read their datasets again after a change to the whole file).
// Throws what the open throws, the statement put back first.
void openOnRowCount(TableDataset& count, int rows);

} // namespace jov
