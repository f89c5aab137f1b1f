#pragma once
// The query result printed as a table: a heading with the query's criteria, then line, issue,
// year, month, page, author, subject and title of every row in the dataset's order, the title row
// repeated on every page and the pages numbered. It paints on any paged device: the printer the
// print dialog set up, or a PDF file.

#include "db/dataset.h"
#include "query/query_criteria.h"
#include "query/query_operator.h"

#include <string>

class QPagedPaintDevice;

namespace jov::query {

// Each criterion that is not empty as its label and its text ("Author(s): Pike"), in the order of
// the criteria, joined by the operator ("AND" or "OR"); the words looked for in quotes. The Issue
// text is shown as the caller gives it: as the user typed it. No criterion at all reads
// "Every article (no criteria)".
std::string criteriaHeading(const Criteria& criteria, const QueryOperator& op);

// Paints the dataset's rows on device, which must be ready to paint (a printer set up, or a PDF
// writer). Returns the number of pages.
int printResult(QPagedPaintDevice& device, const Dataset& dataset, const std::string& heading);

} // namespace jov::query
