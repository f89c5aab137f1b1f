#include "query/query_plan.h"

#include "db/nul_character.h"
#include "db/sqlite_statement.h"
#include "db/whole_number.h"
#include "db/word_rank.h"

namespace jov::query {

namespace {

std::string matching(const WordsMatch& words) {
    return " from jovapp_words where " + wordsMatchClause(words);
}

// Blanks at either end dropped and every run of them made one, as a message quotes a text. A
// normalised Issue text holds no other white space.
std::string simplified(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

QueryPlan refused(QueryPlan plan, const WhereClause& where) {
    plan.outcome = QueryPlan::Outcome::Refused;
    plan.refusal = {where.field, where.problem, where.text};
    return plan;
}

} // namespace

std::string refusalMessage(const Refusal& refusal, std::string_view shownText) {
    using Problem = WhereClause::Problem;
    switch (refusal.problem) {
    case Problem::HoldsNul:
        return holdsNulMessage(refusal.field);
    case Problem::IssueIncomplete:
        return "Incomplete Issue condition: " + simplified(refusal.text);
    case Problem::TooLarge:
        return wholeNumberMessage(refusal.field, shownText, WholeNumber::Status::TooLarge);
    case Problem::NotWholeNumber:
    case Problem::None:
        break;
    }
    return wholeNumberMessage(refusal.field, shownText, WholeNumber::Status::NotWhole);
}

QueryPlan planQuery(const Criteria& typed, const QueryOperator& op, const AskWordIndex& wordIndex) {
    QueryPlan plan;
    // The Line comes before the Issue: a Line that is no number stops the press before the Issue
    // text is normalised.
    if (auto problem = wholeNumberProblem(typed.line); problem != WhereClause::Problem::None) {
        WhereClause line;
        line.problem = problem;
        line.field = "Line";
        line.text = typed.line;
        return refused(std::move(plan), line);
    }
    Criteria& c = plan.criteria;
    c = typed;
    const NumFieldCheck issue = parseNumField(typed.issue);
    c.issue = issue.text;
    c.issuePassed = issue.passed;
    plan.issueShown = issue.text;

    const WhereClause where = buildWhereClause(op.startingClause(), op.joiningWord(), c);
    if (where.problem != WhereClause::Problem::None)
        return refused(std::move(plan), where);
    if (!c.issuePassed && !c.issue.empty())
        plan.ignored = "Issue criterion ignored: \"" + issue.offending + "\" is not allowed";

    WordIndexLookup lookup = WordIndexLookup::ByKey;
    WhereClause searched = where;
    if (!where.words.expression.empty()) {
        const WordIndexState index = wordIndex();
        switch (index.kind) {
        case WordIndexState::Kind::Ready:
            lookup = index.lookup;
            break;
        case WordIndexState::Kind::Unavailable:
            // The query runs on the other criteria, as it does without an Issue criterion that is
            // not allowed.
            c.words.clear();
            searched.words = {};
            plan.ignored +=
                (plan.ignored.empty() ? "" : "; ") + std::string("Words criterion ignored: ") + index.reason;
            break;
        case WordIndexState::Kind::Stopped:
            plan.outcome = QueryPlan::Outcome::Stopped;
            plan.reason = index.reason;
            return plan;
        }
    }
    Statements statements = statementsOf(searched, op, lookup);
    plan.countStatement = std::move(statements.count);
    plan.resultStatement = std::move(statements.result);
    return plan;
}

Statements statementsOf(const WhereClause& where, const QueryOperator& op, WordIndexLookup lookup) {
    const WordsMatch& words = where.words;
    if (words.expression.empty())
        return {std::string(countStatementHead) + where.sql, std::string(resultStatementHead) + where.sql};
    const std::string clause = where.sql + std::string(op.joiningWord()) + wordsCondition(words, lookup);
    Statements s{std::string(countStatementHead) + clause, {}};
    if (words.excludedOnly) {
        s.result = std::string(resultStatementHead) + clause + " order by line";
    } else if (!op.isOr() && lookup == WordIndexLookup::ByKey) {
        // Every line found holds the words: the index's matches, each with its hits from the one
        // pass that finds it, are joined to the view by key, and the other criteria narrow them. The
        // rank takes the line's texts from the view, which reads them anyway.
        s.result = "select v.* from (select rowid, " + std::string(wordIndexHits) + " as jovapp_hits" +
                   matching(words) + ") r join v_jov_idx v on v.pk_jov_idx = r.rowid" + where.sql + " order by " +
                   wordIndexRankOf("r.jovapp_hits", "v.article_title, v.key_word, v.notes, v.author_name, v.subject") +
                   ", v.line";
    } else if (lookup == WordIndexLookup::ByTexts) {
        // The ranks are worked out once, in one pass of the index, and each line looks its rank up: a
        // rank asked for line by line would make the index weigh every matching line again each time.
        s.result = "with jovapp_ranks (jovapp_title, jovapp_key_word, jovapp_notes, jovapp_author, jovapp_subject, "
                   "jovapp_rank) as materialized (" +
                   wordsRanks(words, lookup) + ") " + std::string(resultStatementHead) + clause +
                   " order by (select jovapp_rank from jovapp_ranks where (jovapp_title, jovapp_key_word, "
                   "jovapp_notes, jovapp_author, jovapp_subject) = (" +
                   std::string(wordsViewTexts) + ")) nulls last, line";
    } else {
        s.result = "with jovapp_ranks (jovapp_key, jovapp_hits) as materialized (" + wordsRanks(words, lookup) + ") " +
                   std::string(resultStatementHead) + clause + " order by " +
                   wordIndexRankOf("(select jovapp_hits from jovapp_ranks where jovapp_key = pk_jov_idx)",
                                   "article_title, key_word, notes, author_name, subject") +
                   " nulls last, line";
    }
    return s;
}

} // namespace jov::query
