// The plan of a press without a window: the criteria as typed, the operator and the word index's
// state against the statements, the notes of what was left out, the refusals and the stop.
#include "query/query_plan.h"

#include <gtest/gtest.h>

#include <optional>

using namespace jov::query;
using Kind = WordIndexState::Kind;
using Outcome = QueryPlan::Outcome;
using Problem = WhereClause::Problem;

namespace {

// A new operator stands for AND, so a single toggle gives OR.
QueryOperator orState() {
    QueryOperator op;
    op.toggle();
    return op;
}

// Means the same as a new operator but does not write the same: a new one joins with "AND", one
// toggled twice with "and". The statement texts below tell the two apart.
QueryOperator toggledBackToAnd() {
    QueryOperator op;
    op.toggle();
    op.toggle();
    return op;
}

// The defaults let a case name only the fields it fills. Fields left out stay empty, which the
// plan takes as no criterion.
struct Typed {
    std::string line = {}, issue = {}, year = {}, page = {}, author = {}, notes = {}, words = {};
};

// Copies the texts exactly as typed, untrimmed and unchecked, since bringing them into shape is
// part of what planQuery is tested for.
Criteria criteriaOf(const Typed& t) {
    Criteria c;
    c.line = t.line;
    c.issue = t.issue;
    c.year = t.year;
    c.page = t.page;
    c.author_name = t.author;
    c.notes = t.notes;
    c.words = t.words;
    return c;
}

// The common tail of every lookup in the word index, put after the selected columns. The word
// stands in double quotes inside the SQL string, so the index reads it as text to find and not as
// an operator of its match language.
const std::string lathe = "from jovapp_words where jovapp_words match '\"lathe\"'";
const std::string hits = "jovapp_hits(jovapp_words, 10.0, 10.0, 1.0, 5.0, 5.0)";
// The rank of a line from its hits and its five texts: by key, the view's; by texts, the tables'.
const std::string rankOf = "jovapp_rank(r.jovapp_hits, v.article_title, v.key_word, v.notes, v.author_name, v.subject)";
// Nulls become empty strings because these five are compared as one row value. A null in it would
// make the comparison null and drop a line that does match.
const std::string texts = "coalesce(article_title, ''), coalesce(key_word, ''), coalesce(notes, ''), "
                          "coalesce(author_name, ''), coalesce(subject, '')";
// The five texts as the tables give them for the keys that the index matches.
const std::string tableTexts = "coalesce(j.article_title, ''), coalesce(j.key_word, ''), coalesce(j.notes, ''), "
                               "coalesce(a.author_name, ''), coalesce(s.subject, '')";
// Left joins, so that a line without an author or a subject still takes part, with the missing
// name turned into an empty text.
const std::string tableJoins = " left join authors a on a.pk_authors = j.cod_author left join subjects s on "
                               "s.pk_subjects = j.cod_subject";
// Finds matches through a view that gives no key. The first half narrows the lines by their
// number, and the second compares the five texts with those of the matching table rows. The test
// for a null line is needed because "line in (...)" is never true for null, so an unnumbered line
// would otherwise be lost.
const std::string byTexts = "((line in (select line from jov_idx where pk_jov_idx in (select rowid " + lathe +
                            ")) or line is null) and (" + texts + ") in (select " + tableTexts + " from jov_idx j" +
                            tableJoins + " where j.pk_jov_idx in (select rowid " + lathe + ")))";

// One press: what was typed, the operator and the answer of the word index, followed by each part
// of the plan expected from them. The parts that an outcome does not use are expected to be empty.
struct Case {
    const char* what;
    Typed typed;
    QueryOperator op;
    // The word index's state when the plan may ask for it; none: it must not ask.
    std::optional<WordIndexState> index;
    Outcome outcome;
    // Both statements must select the same lines, or the number shown would not fit the result.
    // They differ only in the columns, the order and, for Words under AND, in a join that takes
    // the place of the key condition.
    std::string count, result; // Run
    // Notes on criteria that were left out while the query still runs. Issue comes before Words,
    // with "; " between them.
    std::string ignored;
    // The Issue text to put back in the window. No value means that the press ended before the
    // Issue was read, which is not the same as an empty text for an Issue left blank. "Between 1
    // AND 4" comes back as " between  1  and  4", and " 7 " as "7".
    std::optional<std::string> issueShown;
    // Names the first criterion that failed, in the order in which the plan reads them: with a bad
    // Line the Issue is not looked at, while a bad Page comes after it. The text is the one typed,
    // except for Issue, where it is the normalised one.
    Refusal refusal = {};    // Refused
    // Taken over unchanged from the index state that stopped the press.
    std::string reason = {}; // Stopped
};

const WordIndexState ready{Kind::Ready, jov::WordIndexLookup::ByKey, {}};
// The state for a view that lacks pk_jov_idx, where matches have to be found by the five texts and
// not by the key.
const WordIndexState readyByTexts{Kind::Ready, jov::WordIndexLookup::ByTexts, {}};

// The condition starts with "1 = 1" for AND and "1 <> 1" for OR, so each criterion can be added
// with its joining word in front and none is a special first one. With no criteria this alone
// decides: all lines or none. Words also set the order. Under AND each line must match, so the
// matches are joined to the view and ranked directly. Under OR a line may come from another
// criterion and have no rank, so the rank is looked up for each line and nulls go last. Excluded
// words give no rank, only an order by line.
const Case cases[] = {
    {"no criteria under AND: every line",
     {},
     {},
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1 ",
     "Select * from v_jov_idx  where 1 = 1 ",
     "",
     ""},
    {"no criteria under OR: no line",
     {},
     orState(),
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 <> 1 ",
     "Select * from v_jov_idx  where 1 <> 1 ",
     "",
     ""},
    {"the worked example",
     {.line = "5", .author = "lathe"},
     {},
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'",
     "Select * from v_jov_idx  where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'",
     "",
     ""},
    {"the worked example under OR",
     {.line = "5", .author = "lathe"},
     orState(),
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 <> 1  or  line = 5 or  author_name like '%lathe%'",
     "Select * from v_jov_idx  where 1 <> 1  or  line = 5 or  author_name like '%lathe%'",
     "",
     ""},
    {"AND toggled back joins with its own word",
     {.year = "1990"},
     toggledBackToAnd(),
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  and  year = 1990",
     "Select * from v_jov_idx  where 1 = 1  and  year = 1990",
     "",
     ""},
    {"an Issue condition, normalised and translated",
     {.issue = "Between 1 AND 4"},
     {},
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  issue between 1 and 4",
     "Select * from v_jov_idx  where 1 = 1  AND  issue between 1 and 4",
     "",
     " between  1  and  4"},
    {"an Issue that fails its check is left out, and said so",
     {.issue = "10-20", .author = "Smith"},
     {},
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  author_name like '%Smith%'",
     "Select * from v_jov_idx  where 1 = 1  AND  author_name like '%Smith%'",
     "Issue criterion ignored: \"-\" is not allowed",
     "10-20"},
    {"a Line that is no number stops the press before the Issue is read, and before the index is asked",
     {.line = "x", .issue = "Between 1 AND 4", .words = "lathe"},
     {},
     std::nullopt,
     Outcome::Refused,
     "",
     "",
     "",
     std::nullopt,
     {"Line", Problem::NotWholeNumber, "x"}},
    {"a Page that is too large stops it after the Issue",
     {.issue = "Between 1 AND 4", .page = "99999999999999999999", .words = "lathe"},
     {},
     std::nullopt,
     Outcome::Refused,
     "",
     "",
     "",
     " between  1  and  4",
     {"Page", Problem::TooLarge, "99999999999999999999"}},
    {"an Issue that forms no condition",
     {.issue = "between 5"},
     {},
     std::nullopt,
     Outcome::Refused,
     "",
     "",
     "",
     " between  5",
     {"Issue", Problem::IssueIncomplete, " between  5"}},
    {"a NUL in Words is refused in its place, last, without asking the index",
     {.year = "1990", .words = std::string("la\0the", 6)},
     {},
     std::nullopt,
     Outcome::Refused,
     "",
     "",
     "",
     "",
     {"Words", Problem::HoldsNul, std::string("la\0the", 6)}},
    {"Words that look for nothing ask nothing of the index",
     {.year = "1990", .words = " * - \"\" "},
     {},
     std::nullopt,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  year = 1990",
     "Select * from v_jov_idx  where 1 = 1  AND  year = 1990",
     "",
     ""},
    {"Words alone under AND: the matches joined to the view, ranked as they are found",
     {.words = "lathe"},
     {},
     ready,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  pk_jov_idx in (select rowid " + lathe + ")",
     "select v.* from (select rowid, " + hits + " as jovapp_hits " + lathe +
         ") r join v_jov_idx v on v.pk_jov_idx = r.rowid where 1 = 1  order by " + rankOf + ", v.line",
     "",
     ""},
    {"Words beside other criteria under AND: these narrow the joined matches",
     {.year = "1990", .author = "it's", .words = "lathe"},
     {},
     ready,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  year = 1990 AND  author_name like '%it''s%' AND  "
     "pk_jov_idx in (select rowid " +
         lathe + ")",
     "select v.* from (select rowid, " + hits + " as jovapp_hits " + lathe +
         ") r join v_jov_idx v on v.pk_jov_idx = r.rowid where 1 = 1  AND  year = 1990 AND  author_name like "
         "'%it''s%' order by " +
         rankOf + ", v.line",
     "",
     ""},
    {"Words under OR: each line looks its rank up, the lines of the other criteria after",
     {.notes = "x", .words = "lathe"},
     orState(),
     ready,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 <> 1  or  notes like '%x%' or  pk_jov_idx in (select rowid " +
         lathe + ")",
     "with jovapp_ranks (jovapp_key, jovapp_hits) as materialized (select rowid, " + hits + " " + lathe +
         ") Select * from v_jov_idx  where 1 <> 1  or  notes like '%x%' or  pk_jov_idx in (select rowid " + lathe +
         ") order by jovapp_rank((select jovapp_hits from jovapp_ranks where jovapp_key = pk_jov_idx), "
         "article_title, key_word, notes, author_name, subject) nulls last, line",
     "",
     ""},
    {"excluded words alone rank nothing: by line",
     {.words = "-lathe"},
     {},
     ready,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  pk_jov_idx not in (select rowid " + lathe + ")",
     "Select * from v_jov_idx  where 1 = 1  AND  pk_jov_idx not in (select rowid " + lathe + ") order by line",
     "",
     ""},
    {"a view without pk_jov_idx: its lines found and ranked by their five texts, under AND too",
     {.words = "lathe"},
     {},
     readyByTexts,
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  " + byTexts,
     "with jovapp_ranks (jovapp_title, jovapp_key_word, jovapp_notes, jovapp_author, jovapp_subject, jovapp_rank) as "
     "materialized (select " +
         tableTexts + ", jovapp_rank(" + hits +
         ", j.article_title, j.key_word, j.notes, a.author_name, s.subject) from jovapp_words join jov_idx j on "
         "j.pk_jov_idx = jovapp_words.rowid" +
         tableJoins + " where jovapp_words match '\"lathe\"') Select * from v_jov_idx  where 1 = 1  AND  " + byTexts +
         " order by (select jovapp_rank from jovapp_ranks where (jovapp_title, jovapp_key_word, jovapp_notes, "
         "jovapp_author, jovapp_subject) = (" +
         texts + ")) nulls last, line",
     "",
     ""},
    {"an index that cannot be used leaves Words out, said after the Issue",
     {.issue = "12a", .year = "1990", .words = "lathe"},
     {},
     WordIndexState{Kind::Unavailable, jov::WordIndexLookup::ByKey, "the file is read-only."},
     Outcome::Run,
     "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  year = 1990",
     "Select * from v_jov_idx  where 1 = 1  AND  year = 1990",
     "Issue criterion ignored: \"a\" is not allowed; Words criterion ignored: the file is read-only.",
     "12a"},
    {"a build the user cancelled stops the press",
     {.issue = " 7 ", .words = "lathe"},
     {},
     WordIndexState{Kind::Stopped, jov::WordIndexLookup::ByKey, "The word index was not made."},
     Outcome::Stopped,
     "",
     "",
     "",
     "7",
     {},
     "The word index was not made."},
};

} // namespace

// Runs each case through planQuery and compares the whole plan, including the parts that should
// have stayed empty, so that a refused press that still carried a statement would fail.
TEST(QueryPlan, CriteriaOperatorAndIndexStateGiveTheStatements) {
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int asked = 0;
        // The index state is passed as a function because getting it may mean building the index.
        // The plan should call it only once the other criteria have passed and Words holds
        // something to look for.
        const QueryPlan plan = planQuery(criteriaOf(k.typed), k.op, [&] {
            ++asked;
            EXPECT_TRUE(k.index.has_value()) << "the index is asked for";
            // A call that should not have come is reported above and then answered with a default
            // state, so the remaining checks of the case still run.
            return k.index.value_or(WordIndexState{});
        });
        // Exactly once when an answer was prepared, otherwise not at all. A second call could
        // start a second build or put its question to the user twice.
        EXPECT_EQ(asked, k.index ? 1 : 0);
        EXPECT_EQ(plan.outcome, k.outcome);
        EXPECT_EQ(plan.countStatement, k.count);
        EXPECT_EQ(plan.resultStatement, k.result);
        EXPECT_EQ(plan.ignored, k.ignored);
        // Compares optionals, so a missing value and an empty string count as different.
        EXPECT_EQ(plan.issueShown, k.issueShown);
        EXPECT_EQ(plan.refusal.field, k.refusal.field);
        EXPECT_EQ(plan.refusal.problem, k.refusal.problem);
        EXPECT_EQ(plan.refusal.text, k.refusal.text);
        EXPECT_EQ(plan.reason, k.reason);
    }
}

TEST(QueryPlan, TheCriteriaAsTheStatementsUseThem) {
    Criteria typed = criteriaOf({.issue = "IN 3 4", .author = "Smith", .words = "lathe"});
    QueryPlan plan = planQuery(typed, {}, [] { return ready; });
    // The normalised Issue is kept, in lower case and with blanks set around the word, and not the
    // "IN 3 4" that was typed. The flag beside it says that the text passed its check.
    EXPECT_EQ(plan.criteria.issue, " in  3 4");
    EXPECT_TRUE(plan.criteria.issuePassed);
    EXPECT_EQ(plan.criteria.author_name, "Smith");
    EXPECT_EQ(plan.criteria.words, "lathe");
    // Words left out are not the result's: no found words to mark, no Words in a print's heading.
    plan = planQuery(typed, {}, [] { return WordIndexState{Kind::Unavailable, {}, "locked."}; });
    EXPECT_EQ(plan.criteria.words, "");
    // No function is given for the index state. That is allowed here because Words is empty, so
    // the plan has no reason to ask.
    plan = planQuery(criteriaOf({.issue = "5'"}), {}, {});
    // An Issue that fails its check stays in the criteria as typed, though the statements leave it
    // out. Whoever reads it has to look at issuePassed as well.
    EXPECT_EQ(plan.criteria.issue, "5'");
    EXPECT_FALSE(plan.criteria.issuePassed);
}

TEST(QueryPlan, EachRefusalSaysWhichCriterionAndWhatIsWrong) {
    struct Message {
        Refusal refusal;
        // The criterion as the message is to quote it, passed in beside the refusal so that the
        // caller can shorten it: 300 letters become "xxx" and an ellipsis. The messages for a NUL
        // and for an incomplete Issue do not use it and pass an empty text.
        std::string shown;
        std::string message;
        bool onMessageLine;
    };
    const Message messages[] = {
        {{"Line", Problem::NotWholeNumber, "5 or 1=1"},
         "5 or 1=1",
         "The Line criterion \"5 or 1=1\" is not a whole number.",
         false},
        {{"Year", Problem::TooLarge, "99999999999999999999"},
         "99999999999999999999",
         "The Year criterion \"99999999999999999999\" is too large for a whole number.",
         false},
        {{"Page", Problem::NotWholeNumber, std::string(300, 'x')},
         "xxx\u2026",
         "The Page criterion \"xxx\u2026\" is not a whole number.",
         false},
        {{"Author(s)", Problem::HoldsNul, std::string("a\0b", 3)},
         "",
         "The Author(s) criterion holds a NUL character (code 0), which a query cannot search for. Remove it and run "
         "the query again.",
         false},
        {{"Issue", Problem::IssueIncomplete, " between  5   and"},
         "",
         "Incomplete Issue condition: between 5 and",
         true},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(m.message);
        // The Issue message is made from the refusal's own text, trimmed and with each run of
        // blanks brought down to one: " between  5   and" is shown as "between 5 and". This is
        // stricter than the log's reduction, which would leave two of the three blanks.
        EXPECT_EQ(refusalMessage(m.refusal, m.shown), m.message);
        // Of these refusals only the incomplete Issue belongs on the window's message line.
        EXPECT_EQ(m.refusal.onMessageLine(), m.onMessageLine);
    }
}
