#pragma once
// What a press of "ExecQr&y" does, decided without any widget: from the criteria as typed, the
// operator state and the word index's state, either the count and result statements to log and
// run (with a note for every criterion left out), or a refusal that names the criterion at fault,
// or a stop. The where clause is built once; the statements are shaped here around the Words
// criterion's match expression, which they carry as one quoted literal.

#include "db/word_index.h"
#include "query/query_criteria.h"
#include "query/query_operator.h"
#include "query/words_match.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace jov::query {

inline constexpr std::string_view countStatementHead = "Select count(*) as linhas from v_jov_idx ";
inline constexpr std::string_view resultStatementHead = "Select * from v_jov_idx ";

// What the word index can do for a press, as the window found it when the plan asked.
struct WordIndexState {
    enum class Kind {
        Ready,       // sound: the press searches it, finding the view's lines by lookup
        Unavailable, // the press runs without the Words criterion; reason says why
        Stopped      // the user cancelled the index's build: no query now; reason says so
    };
    Kind kind = Kind::Ready;
    WordIndexLookup lookup = WordIndexLookup::ByKey;
    std::string reason;
};

// Asked at most once a press, and only when the Words criterion has something to look for and no
// criterion is refused: the window may have to make the index first.
using AskWordIndex = std::function<WordIndexState()>;

// A criterion that stops the press before anything is logged.
struct Refusal {
    std::string field; // "Line", "Issue", "Words" ...
    WhereClause::Problem problem = WhereClause::Problem::None;
    std::string text; // the criterion's text (the Issue's as normalised)
    // An Issue that forms no condition is told on the window's message line, the criteria back on
    // view to be corrected; any other refusal in a message box over the criteria.
    bool onMessageLine() const { return problem == WhereClause::Problem::IssueIncomplete; }
};

// The message of a refusal; shownText is the criterion's text as the message may quote it (a long
// one cut short).
std::string refusalMessage(const Refusal& refusal, std::string_view shownText);

struct QueryPlan {
    enum class Outcome { Run, Refused, Stopped };
    Outcome outcome = Outcome::Run;

    // The Issue text as its check normalised it, which the Issue criterion shows from now on; none
    // when a Line at fault stopped the press before the Issue was read.
    std::optional<std::string> issueShown;

    // Run: the criteria as the statements use them (the Issue normalised, with its check's outcome;
    // Words empty when the index could not search them), the two statements, and a note of every
    // criterion left out, in the order of the criteria, joined by "; "; empty when none was.
    Criteria criteria;
    std::string countStatement;
    std::string resultStatement;
    std::string ignored;

    // Refused.
    Refusal refusal;

    // Stopped: why, as the user reads it.
    std::string reason;
};

// The press, from the criteria as their controls hold them (the Issue as typed: the plan runs its
// check) and the operator state of the next query.
QueryPlan planQuery(const Criteria& typed, const QueryOperator& op, const AskWordIndex& wordIndex);

// The two statements of a where clause under the operator, the Words criterion's match found by
// lookup. Both carry the same where clause, the Words condition in its place after Notes:
// - count: countStatementHead and the where clause;
// - result: resultStatementHead and the where clause. With words to look for, the best matches
//   first (the index's bm25 rank: title and key words weighted above author and subject, and those
//   above notes), then by line. Under AND, on a view that shows pk_jov_idx, the lines are the
//   index's matches joined to the view and ranked in the same pass of the index; otherwise each
//   line looks its rank up among the matches, the lines that other criteria brought under OR after
//   them. With excluded words alone, by line.
struct Statements {
    std::string count;
    std::string result;
};
Statements statementsOf(const WhereClause& where, const QueryOperator& op,
                        WordIndexLookup lookup = WordIndexLookup::ByKey);

// The Words condition over the view, and the matching rows with their ranks: query/words_match.h.

} // namespace jov::query
