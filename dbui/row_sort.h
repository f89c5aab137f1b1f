#pragma once
// Sorting a dataset's rows by one field, as a click on a grid's column title does. The rows read
// are sorted where they are: no statement runs again.
//
// A field's numbers come first, by value (a text that is a number in full, such as "12" in a text
// column, counts as that number), then its texts, by the collator with case and accents ignored,
// then its empty values (null or empty text), which stay last in either direction. Descending
// turns the numbers and texts round, texts first. Equal values keep the statement's order.

#include "db/dataset.h"

#include <Qt>
#include <vector>

class QCollator;

namespace jov {

// The dataset's rows, as numbered now, in the order of field. Each distinct text is given its
// collation key once.
std::vector<int> sortedRows(const Dataset& dataset, int field, Qt::SortOrder order, const QCollator& collator);

// Puts the dataset's rows in the order of field, by the user's locale, keeping the current row.
// An edit in progress is posted (or cancelled when it changed nothing) first, as a move does.
void sortRows(Dataset& dataset, int field, Qt::SortOrder order);

} // namespace jov
