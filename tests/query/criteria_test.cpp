// The criteria without a window: InStr, the Issue check and its translation, whole numbers and the
// where clause.
#include "db/instr.h"
#include "query/query_criteria.h"
#include "query/query_plan.h"

#include <gtest/gtest.h>

using namespace jov::query;

// Places count from 1 and 0 stands for not found, so a caller can test the result as a truth
// value. The search minds case: "B" is found at 2 in "ABC" and not at all in "abc".
TEST(InStr, FindsTheFirstPlaceOrNothing) {
    struct Case {
        std::string text, sought;
        int occurrence, expected;
    };
    // The corners to keep: an empty sought text is found at 1 in "abc" but gives 0 in an empty
    // text, and an occurrence other than 1 gives 0 here even where a second "bc" stands at place 5
    // of "abcabc".
    const Case cases[] = {
        {"abcabc", "bc", 1, 2},
        {"abcabc", "a", 1, 1},
        {"abcabc", "c", 1, 3},
        {"abc", "abc", 1, 1},
        {"abc", "abcd", 1, 0},
        {"abc", "x", 1, 0},
        {"abc", "B", 1, 0},
        {"ABC", "B", 1, 2},
        {"abc", "", 1, 1},
        {"", "", 1, 0},
        {"", "a", 1, 0},
        {"abcabc", "bc", 2, 0},
        {"abcabc", "bc", 0, 0},
        {"abc", "b", -1, 0},
        {"1234567890<> ", " ", 1, 13},
        {"1234567890<> ", "=", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jov::InStr(c.text, c.sought, c.occurrence), c.expected)
            << "«" << c.text << "» «" << c.sought << "» " << c.occurrence;
}

// The check trims the text, puts the words it knows in small letters with a space on either side,
// then looks for the first character that fits nothing. A text that passes comes back padded; one
// that fails comes back without the padding, with that character in offending.
TEST(ParseNumField, NormalisesAndChecksAsTheWindowShowsIt) {
    struct Case {
        std::string typed, shown;
        bool passes;
        std::string offending;
    };
    // The added spaces join the typed ones: "Between 10 AND 20" becomes " between " + " 10 " + "
    // and " + " 20", hence the double spaces. The leading space stays because trimming comes
    // before padding. "5 or 1=1" fails at "=", so its "or" is shown as typed. For "Ünïcode" the
    // offending text is the whole letter, which is more than one byte in UTF-8.
    const Case cases[] = {
        {"1234", "1234", true, ""},
        {"  57 ", "57", true, ""},
        {"<5", "<5", true, ""},
        {"10 20 30", "10 20 30", true, ""},
        {"Between 10 AND 20", " between  10  and  20", true, ""},
        {"10 or 20", "10  or  20", true, ""},
        {">100 and <200", ">100  and  <200", true, ""},
        {"not null", " not   null ", true, ""},
        {"null", " null ", true, ""},
        {"in 3", " in  3", true, ""},
        {"   ", "", true, ""},
        {"", "", true, ""},
        {"\t 12\n", "12", true, ""},
        {"BETWEEN 5 AND 9", " between  5  and  9", true, ""},
        {"10-20", "10-20", false, "-"},
        {"<=5", "<=5", false, "="},
        {"in (1,2)", "in (1,2)", false, "("},
        {"nor 5", "nor 5", false, "n"},
        {"12a", "12a", false, "a"},
        {"5 or 1=1", "5 or 1=1", false, "="},
        {"Ünïcode", "Ünïcode", false, "Ü"},
        {"5'", "5'", false, "'"},
    };
    for (const auto& c : cases) {
        NumFieldCheck r = parseNumField(c.typed);
        EXPECT_EQ(r.text, c.shown) << c.typed;
        EXPECT_EQ(r.passed, c.passes) << c.typed;
        EXPECT_EQ(r.offending, c.offending) << c.typed;
    }
}

// The text made by a replacement is not searched again: five spaces hold two pairs and one left
// over, so they shrink to three, not to one. The same rule lets "a" be replaced by "aa" without
// running on for ever, and an empty sought text leaves the input as it was.
TEST(ReplaceAll, OnePassOverNonOverlappingOccurrences) {
    EXPECT_EQ(replaceAll("a  b", "  ", " "), "a b");
    EXPECT_EQ(replaceAll("a   b", "  ", " "), "a  b");
    EXPECT_EQ(replaceAll("a    b", "  ", " "), "a  b");
    EXPECT_EQ(replaceAll("a     b", "  ", " "), "a   b");
    EXPECT_EQ(replaceAll("or", "or", " or "), " or ");
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("x", "", "y"), "x");
}

TEST(TranslateIssue, EveryFormBecomesARealCondition) {
    struct Case {
        std::string typed, condition;
    };
    // "and" binds tighter than "or", which the inner brackets of "<5 or >100 and <200" show. The
    // first "and" after "between" belongs to the range, so in "between 1 and 5 and 7" the second
    // one starts a new condition, issue = 7. A "not" before a comparison turns into the opposite
    // operator: "not <5" gives issue >= 5. Numbers in a row make a list, with or without "in".
    const Case cases[] = {
        {"1234", "issue = 1234"},
        {"<5", "issue < 5"},
        {">100", "issue > 100"},
        {"> 100", "issue > 100"},
        {">100 and <200", "(issue > 100 and issue < 200)"},
        {"10 or 20", "(issue = 10 or issue = 20)"},
        {"10 20 30", "issue in (10, 20, 30)"},
        {"in 10 20 30", "issue in (10, 20, 30)"},
        {"in 3", "issue in (3)"},
        {"not in 3 4", "issue not in (3, 4)"},
        {"between 10 and 20", "issue between 10 and 20"},
        {"Between 10 AND 20", "issue between 10 and 20"},
        {"not between 10 and 20", "issue not between 10 and 20"},
        {"not 5", "issue <> 5"},
        {"<>5", "issue <> 5"},
        {"null", "issue is null"},
        {"not null", "issue is not null"},
        {"NOT NULL", "issue is not null"},
        {"<5 or >100 and <200", "(issue < 5 or (issue > 100 and issue < 200))"},
        {"between 1 and 5 and 7", "(issue between 1 and 5 and issue = 7)"},
        {"between 1 and 5 or between 8 and 9", "(issue between 1 and 5 or issue between 8 and 9)"},
        {"not <5", "issue >= 5"},
        {"not >5", "issue <= 5"},
        {"not <>5", "issue = 5"},
        {"10or20", "(issue = 10 or issue = 20)"},
        {"notnull", "issue is not null"},
        {"null or 3", "(issue is null or issue = 3)"},
    };
    for (const auto& c : cases) {
        // The translation is given the checked text, not the typed one: the padding is what parts
        // "10or20" into 10, or and 20. The assertion ends the test at a refused text, since its
        // translation would tell nothing.
        NumFieldCheck n = parseNumField(c.typed);
        ASSERT_TRUE(n.passed) << c.typed;
        IssueCondition r = translateIssue(n.text);
        EXPECT_FALSE(r.incomplete) << c.typed;
        EXPECT_EQ(r.sql, c.condition) << c.typed;
    }
}

// The character check looks at the pieces and not at their order, so each of these texts passes it
// and must be caught by the translation, which then gives no SQL at all rather than the part it
// could read.
TEST(TranslateIssue, TextsThatFormNoConditionAreIncomplete) {
    for (std::string typed : {"between 5",
                              "and",
                              "5 <",
                              ">5 10",
                              "between 5 and",
                              "between and 5",
                              "in",
                              "not",
                              "not not 5",
                              "or 5",
                              "5 or",
                              "5 and and 6",
                              "<",
                              "<>",
                              "><5",
                              "<<5",
                              "null 5",
                              "in not 5",
                              "between 1 or 2",
                              "5 not",
                              "5 null"}) {
        NumFieldCheck n = parseNumField(typed);
        ASSERT_TRUE(n.passed) << typed;
        IssueCondition r = translateIssue(n.text);
        EXPECT_TRUE(r.incomplete) << typed;
        EXPECT_EQ(r.sql, "") << typed;
    }
    // An empty Issue also gives empty SQL but is not incomplete, so a caller has to read the flag
    // to tell a criterion left blank from one that cannot be used.
    EXPECT_FALSE(translateIssue("").incomplete);
    EXPECT_EQ(translateIssue("").sql, "");
}

TEST(WhereClause, LineYearAndPageFollowTheOneRuleForAWholeNumber) {
    using P = WhereClause::Problem;
    struct Case {
        std::string text;
        std::string digits; // the number in the condition; empty when the criterion is refused
        P problem;
    };
    // The number is written anew from its value, not copied from the text: "+7" and "007" both
    // give 7, and " -0 " gives 0. Spaces and tabs around it are allowed, but not between sign and
    // digits. The limits are those of a signed 64-bit integer; one step beyond either end is
    // TooLarge, not NotWholeNumber. The NUL case gives its length, as a string built from the bare
    // literal would end before the NUL.
    const Case cases[] = {
        {"5", "5", P::None},
        {"1984", "1984", P::None},
        {"-3", "-3", P::None},
        {"+7", "7", P::None},
        {"007", "7", P::None},
        {" 5", "5", P::None},
        {"5 ", "5", P::None},
        {"\t 1990 \t", "1990", P::None},
        {" -0 ", "0", P::None},
        {"9223372036854775807", "9223372036854775807", P::None},
        {"-9223372036854775808", "-9223372036854775808", P::None},
        {"9223372036854775808", "", P::TooLarge},
        {"-9223372036854775809", "", P::TooLarge},
        {" 123456789012345678901234567890 ", "", P::TooLarge},
        {" ", "", P::NotWholeNumber},
        {"-", "", P::NotWholeNumber},
        {"+-5", "", P::NotWholeNumber},
        {"- 5", "", P::NotWholeNumber},
        {"5 5", "", P::NotWholeNumber},
        {"5.0", "", P::NotWholeNumber},
        {"1e3", "", P::NotWholeNumber},
        {"0x10", "", P::NotWholeNumber},
        {"5 or 1=1", "", P::NotWholeNumber},
        {"5; drop table authors", "", P::NotWholeNumber},
        {"5--", "", P::NotWholeNumber},
        {"\xEF\xBC\x95", "", P::NotWholeNumber}, // a full-width five
        {std::string("5\0", 2), "", P::HoldsNul},
    };
    // Pointers to members let the same table of texts run through all three fields, so a rule
    // changed for one column alone shows up here.
    const std::pair<std::string Criteria::*, std::string> fields[] = {
        {&Criteria::line, "line"}, {&Criteria::year, "year"}, {&Criteria::page, "page"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("«" + c.text + "»");
        EXPECT_EQ(wholeNumberProblem(c.text), c.problem);
        for (const auto& [member, column] : fields) {
            Criteria k;
            k.*member = c.text;
            WhereClause w = buildWhereClause(" where 1 = 1 ", " AND ", k);
            EXPECT_EQ(w.problem, c.problem) << column;
            if (c.problem == P::None) {
                // The two spaces after AND are one from the connective and one that opens each
                // condition.
                EXPECT_EQ(w.sql, " where 1 = 1  AND  " + column + " = " + c.digits);
            } else {
                // A refused criterion empties the whole clause, the opening "where" included, and
                // text keeps what was typed, untrimmed, for the message.
                EXPECT_EQ(w.sql, "");
                EXPECT_EQ(w.text, c.text);
            }
        }
    }
    // A blank field is no fault, while a single space in the table above is one: emptiness is
    // judged before any trimming.
    EXPECT_EQ(wholeNumberProblem(""), P::None);
}

// The opening condition must be neutral for its connective: 1 = 1 changes nothing under AND, and 1
// <> 1 changes nothing under or. Swapped, "1 = 1 or ..." would match every row and "1 <> 1 AND
// ..." none.
TEST(WhereClause, TheWorkedExampleInBothStates) {
    Criteria c;
    c.line = "5";
    c.author_name = "lathe";
    WhereClause andState = buildWhereClause(" where 1 = 1 ", " AND ", c);
    EXPECT_EQ(andState.problem, WhereClause::Problem::None);
    EXPECT_EQ(andState.sql, " where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'");
    std::string count = std::string(countStatementHead) + andState.sql;
    EXPECT_EQ(count,
              "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'");
    EXPECT_EQ(buildWhereClause(" where 1 <> 1 ", " or ", c).sql,
              " where 1 <> 1  or  line = 5 or  author_name like '%lathe%'");
}

// The conditions follow a fixed order whatever the order of assignment. Number columns are
// compared with "=", text columns with like between % signs, and the line break in notes goes into
// the literal unchanged.
TEST(WhereClause, EveryCriterionInItsOrder) {
    Criteria c;
    c.line = "1";
    c.issue = parseNumField("10 or 20").text;
    c.year = "1990";
    c.month = "May";
    c.page = "12";
    c.author_name = "Smith";
    c.subject = "Lathe";
    c.key_word = "tool";
    c.article_title = "A title";
    c.notes = "line one\nline two";
    EXPECT_EQ(buildWhereClause(" where 1 = 1 ", " and ", c).sql,
              " where 1 = 1  and  line = 1 and  (issue = 10 or issue = 20) and  year = 1990 and  month like '%May%'"
              " and  page = 12 and  author_name like '%Smith%' and  subject like '%Lathe%' and  key_word like "
              "'%tool%' and  article_title like '%A title%' and  notes like '%line one\nline two%'");
}

// The blank Issue vanishes because parseNumField trims it to nothing; the two spaces in subject
// are kept and searched for. Each quote is doubled so that it cannot end the literal: the two
// quotes in "'';--" become four.
TEST(WhereClause, OnlyIssueIsTrimmedAndQuotesAreDoubled) {
    Criteria c;
    c.issue = parseNumField("   ").text;
    c.month = "it's";
    c.subject = "  ";
    EXPECT_EQ(buildWhereClause(" where 1 = 1 ", " AND ", c).sql,
              " where 1 = 1  AND  month like '%it''s%' AND  subject like '%  %'");
    EXPECT_EQ(containsLiteral("'';--"), "'%'''';--%'");
}

TEST(WhereClause, AnIssueThatFailedTheCheckAddsNothing) {
    Criteria c;
    NumFieldCheck n = parseNumField("10-20");
    c.issue = n.text;
    // The flag makes the builder pass over the Issue and still use the year, unlike a fault in
    // Line, Year or Page, which leaves no clause.
    c.issuePassed = n.passed;
    c.year = "1990";
    EXPECT_EQ(buildWhereClause(" where 1 = 1 ", " AND ", c).sql, " where 1 = 1  AND  year = 1990");
}

TEST(WhereClause, ReportsTheFirstFieldAtFault) {
    struct Case {
        Criteria c;
        WhereClause::Problem problem;
        std::string field, text;
    };
    // Builds a Criteria with just the fields a case needs, so that each case fits in the table as
    // one expression.
    auto with = [](auto set) {
        Criteria c;
        set(c);
        return c;
    };
    const Case cases[] = {
        {with([](Criteria& c) { c.line = "5 or 1=1"; }), WhereClause::Problem::NotWholeNumber, "Line", "5 or 1=1"},
        {with([](Criteria& c) { c.year = "5; drop table authors"; }), WhereClause::Problem::NotWholeNumber, "Year",
         "5; drop table authors"},
        {with([](Criteria& c) { c.page = " "; }), WhereClause::Problem::NotWholeNumber, "Page", " "},
        {with([](Criteria& c) { c.issue = parseNumField("between 5").text; }), WhereClause::Problem::IssueIncomplete,
         "Issue", " between  5"},
        {with([](Criteria& c) {
             // Two fields are at fault; Line comes before Page in the order of the clause, so Line
             // is named.
             c.line = "x";
             c.page = "y";
         }),
         WhereClause::Problem::NotWholeNumber, "Line", "x"},
    };
    for (const auto& k : cases) {
        WhereClause w = buildWhereClause(" where 1 = 1 ", " AND ", k.c);
        EXPECT_EQ(w.problem, k.problem) << k.text;
        // The field is the caption shown to the user, such as "Line", not the column name, and for
        // an Issue the text reported is the padded form.
        EXPECT_EQ(w.field, k.field);
        EXPECT_EQ(w.text, k.text);
        EXPECT_EQ(w.sql, "");
    }
}

TEST(WhereClause, ACriterionHoldingANulIsRefusedByName) {
    // The length is given because a string made from the literal alone would stop at the NUL and
    // hold just "a".
    const std::string nul("a\0b", 3);
    const std::pair<std::string Criteria::*, const char*> fields[] = {
        {&Criteria::line, "Line"},       {&Criteria::issue, "Issue"},       {&Criteria::year, "Year"},
        {&Criteria::month, "Month"},     {&Criteria::page, "Page"},         {&Criteria::author_name, "Author(s)"},
        {&Criteria::subject, "Subject"}, {&Criteria::key_word, "Key word"}, {&Criteria::article_title, "Article title"},
        {&Criteria::notes, "Notes"},
    };
    for (const auto& [member, field] : fields) {
        SCOPED_TRACE(field);
        // A NUL in the middle, at the end and as the whole text: in a number field it must be
        // reported as HoldsNul, ahead of NotWholeNumber. The Issue is refused too, although its
        // failed check would otherwise have it passed over.
        for (const std::string& text : {nul, std::string("5\0", 2), std::string(1, '\0')}) {
            Criteria c;
            c.*member = text;
            c.issuePassed = false; // as the check leaves an Issue text with a NUL inside
            WhereClause w = buildWhereClause(" where 1 = 1 ", " AND ", c);
            EXPECT_EQ(w.problem, WhereClause::Problem::HoldsNul);
            EXPECT_EQ(w.field, field);
            EXPECT_EQ(w.sql, "");
        }
    }
    // The first criterion at fault is the one named.
    Criteria both;
    both.month = nul;
    both.page = "x";
    EXPECT_EQ(buildWhereClause(" where 1 = 1 ", " AND ", both).field, "Month");
    EXPECT_EQ(holdsNulMessage("Author(s)"), "The Author(s) criterion holds a NUL character (code 0), which a query "
                                            "cannot search for. Remove it and run the query again.");
    EXPECT_FALSE(holdsNul("a b"));
    EXPECT_TRUE(holdsNul(nul));
}
