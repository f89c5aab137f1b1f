#pragma once
// The query window's criteria turned into SQL, without any widget: the Issue condition language
// (its normalisation and check, and its translation into a condition over the issue column),
// the whole-number criteria and the where clause.

#include "db/nul_character.h"
#include "db/sqlite_statement.h"
#include "query/words_match.h"

#include <optional>
#include <string>
#include <string_view>

namespace jov::query {

// Replaces every occurrence of from by to in one left-to-right pass over non-overlapping
// occurrences, never looking again at what it inserted.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// The outcome of the Issue check: the text as it stays in the Issue criterion, whether it passed,
// and, when it did not, the first character that is not allowed (one whole UTF-8 character).
struct NumFieldCheck {
    std::string text;
    bool passed = false;
    std::string offending;
};

// Lower-cases A to Z, trims blanks and control characters at both ends, checks that only digits,
// "<", ">", blanks and the keywords and, between, or, in, not, null remain, and when they do puts
// blanks around every keyword.
NumFieldCheck parseNumField(std::string_view typed);

// A normalised Issue text translated into a condition over the issue column. An empty text gives
// no condition; a text that forms no complete condition gives incomplete = true.
struct IssueCondition {
    std::string sql; // "issue = 5", "(issue = 10 or issue = 20)" ...; empty when there is none
    bool incomplete = false;
};
IssueCondition translateIssue(std::string_view normalised);

// The ten criteria in their fixed order, as their controls hold them. issue is the text that
// parseNumField left, with the outcome of its check.
struct Criteria {
    std::string line;
    std::string issue;
    bool issuePassed = true;
    std::string year;
    std::string month;
    std::string page;
    std::string author_name;
    std::string subject;
    std::string key_word;
    std::string article_title;
    std::string notes;
    // The words looked for in the word index (query/words_match.h); empty changes nothing.
    std::string words;
};

// A string literal for a substring match (db/sqlite_statement.h).
using jov::containsLiteral;

// The where clause of the ten criteria, or why there is none. The Words criterion is checked with
// them, in its place after Notes, and its match is kept beside the clause: how it joins the
// statements depends on the word index and the operator (query/query_plan.h).
struct WhereClause {
    enum class Problem { None, NotWholeNumber, TooLarge, HoldsNul, IssueIncomplete };
    std::string sql;
    Problem problem = Problem::None;
    std::string field; // the name of the field at fault ("Line", "Issue", "Author(s)" ...)
    std::string text;  // its text
    // The Words criterion's match; an empty expression when it looks for nothing.
    WordsMatch words;
};

// The rule for a NUL character belongs to every window (db/nul_character.h).
using jov::holdsNul;
using jov::holdsNulMessage;

// A Line, Year or Page criterion by the program's one rule for a whole number (db/whole_number.h):
// None when it is empty (no condition) or a whole number, else HoldsNul, NotWholeNumber or
// TooLarge. The query plan checks the Line with it before the Issue text is normalised, as the
// criteria come in order.
WhereClause::Problem wholeNumberProblem(std::string_view text);

// Starts with startingClause (" where 1 = 1 " or " where 1 <> 1 ") and appends joiningWord and
// the condition of every criterion but Words that is not empty, in the fixed order. The first
// criterion at fault, in that order (Words last), gives the problem instead, and no SQL.
WhereClause buildWhereClause(std::string_view startingClause, std::string_view joiningWord, const Criteria& c);

} // namespace jov::query
