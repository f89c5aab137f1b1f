#pragma once
// The where clause of the maintenance windows' query by example, built from each window's table of
// criteria: which column a criterion tests and how. Plain C++, no Qt.
//
// Every fragment is fixed text, digits, or a string literal with its quotes doubled, so no criterion
// can change what a statement does.

#include "db/sqlite_statement.h"

#include <string>
#include <string_view>
#include <vector>

namespace jov::maintain {

enum class Match {
    WholeNumber, // " and <column> = " and the number as an integer literal
    Contains,    // " and <column> like " and '%<text>%', quotes doubled
};

struct Criterion {
    std::string field;  // how messages name it: "Author code", "Issue"
    std::string column; // the column it tests: "pk_authors", "issue"
    Match match = Match::Contains;
    std::string text; // exactly as typed; empty means no criterion
};

struct CriteriaClause {
    std::string sql;     // " where 1 = 1 and ..." when ok
    std::string message; // why a criterion was refused; empty when ok
    std::string field;   // the refused criterion's field and text
    std::string text;
    bool ok() const { return message.empty(); }
};

// '%' + text with every single quote doubled + '%', single-quoted (db/sqlite_statement.h).
using jov::containsLiteral;

// " where 1 = 1" and, for each criterion with a non-empty text in the order given, its condition.
// Nothing is trimmed: a text of blanks is a criterion. The first criterion at fault refuses the whole
// clause, naming the field: one that holds a NUL (by the rule of db/nul_character.h), or a
// whole-number criterion that is not a whole number (by the one rule of db/whole_number.h).
CriteriaClause buildCriteriaClause(const std::vector<Criterion>& criteria);

} // namespace jov::maintain
