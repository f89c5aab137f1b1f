// The where clause of the maintenance windows: first the plain function over a table of criteria,
// then the statements that each of the three windows builds from what a user types.

#include "tests/common/window_fixture.h"

#include "db/nul_character.h"
#include "dbui/db_lookup_combo_box.h"
#include "maintain/where_clause.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

namespace jov::test {
namespace {

using maintain::Criterion;
using maintain::Match;

// Each case fills either sql or message and leaves the other empty; the test compares both, so a
// refusal must also leave no partial clause behind.
struct WhereCase {
    const char* name;
    std::vector<Criterion> criteria;
    std::string sql;     // when accepted
    std::string message; // when refused
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const WhereCase& c, std::ostream* os) {
    *os << c.name;
}

// The caption goes into refusal messages, the column into the SQL. WholeNumber parses the text and
// writes the number back out, so "007" becomes pk_authors = 7.
const Criterion key(std::string text) {
    return {"Author code", "pk_authors", Match::WholeNumber, std::move(text)};
}
// Contains puts the text between percent signs in a like, with quotes doubled: O'Neil becomes
// '%O''Neil%'.
const Criterion name(std::string text) {
    return {"Author name", "author_name", Match::Contains, std::move(text)};
}
const Criterion notes(std::string text) {
    return {"Notes", "notes", Match::Contains, std::move(text)};
}
// The NUL is added as a std::string of length 1, because a text passed as const char* ends at its
// first NUL. nul("12", "") gives three characters, the last being the NUL.
const std::string nul(const char* before, const char* after) {
    return before + std::string(1, '\0') + after;
}

class WhereClauseCases : public ::testing::TestWithParam<WhereCase> {};

// ok() must agree with the message: a clause is accepted exactly when there is no message.
TEST_P(WhereClauseCases, BuildsTheClauseOrRefusesIt) {
    const WhereCase& c = GetParam();
    const maintain::CriteriaClause w = maintain::buildCriteriaClause(c.criteria);
    EXPECT_EQ(w.message, c.message);
    EXPECT_EQ(w.sql, c.sql);
    EXPECT_EQ(w.ok(), c.message.empty());
}

// The constant 1 = 1 lets every criterion be appended as " and ...", the first one included. An
// empty text is no criterion, but a single blank is: for a text it searches for a blank, for a
// number it is refused. Percent signs typed by the user stay wildcards. Twenty nines exceed even
// 64 bits and get a message of their own. The criteria are taken in order and the first fault
// wins: a NUL in the notes is named before the bad key that follows it, and "12" with a NUL after
// it is reported for the NUL, not as a bad number.
INSTANTIATE_TEST_SUITE_P(
    Rules, WhereClauseCases,
    ::testing::Values(
        WhereCase{"NoCriteria", {}, " where 1 = 1", ""},
        WhereCase{"EmptyTextsAreNoCriteria", {key(""), name(""), notes("")}, " where 1 = 1", ""},
        WhereCase{"KeyAsIntegerLiteral", {key("12")}, " where 1 = 1 and pk_authors = 12", ""},
        WhereCase{"KeyWithBlanksAround", {key("  12 \t")}, " where 1 = 1 and pk_authors = 12", ""},
        WhereCase{"KeyWithSigns", {key("+5"), key("-7")}, " where 1 = 1 and pk_authors = 5 and pk_authors = -7", ""},
        WhereCase{"KeyLeadingZeros", {key("007")}, " where 1 = 1 and pk_authors = 7", ""},
        WhereCase{"KeyOfLetters", {key("abc")}, "", "The Author code criterion \"abc\" is not a whole number."},
        WhereCase{"KeyOfBlanksOnly", {key(" ")}, "", "The Author code criterion \" \" is not a whole number."},
        WhereCase{"KeyWithInnerBlank", {key("1 2")}, "", "The Author code criterion \"1 2\" is not a whole number."},
        WhereCase{"KeyDecimal", {key("5.0")}, "", "The Author code criterion \"5.0\" is not a whole number."},
        WhereCase{
            "KeyInjection", {key("1 or 1=1")}, "", "The Author code criterion \"1 or 1=1\" is not a whole number."},
        WhereCase{"KeyTooLarge",
                  {key("99999999999999999999")},
                  "",
                  "The Author code criterion \"99999999999999999999\" is too large for a whole number."},
        WhereCase{"ContainsLiteral", {name("Smith")}, " where 1 = 1 and author_name like '%Smith%'", ""},
        WhereCase{"QuotesDoubled", {name("O'Neil")}, " where 1 = 1 and author_name like '%O''Neil%'", ""},
        WhereCase{
            "QuoteInjection", {name("x' or '1'='1")}, " where 1 = 1 and author_name like '%x'' or ''1''=''1%'", ""},
        WhereCase{"OneBlankIsACriterion", {name(" ")}, " where 1 = 1 and author_name like '% %'", ""},
        WhereCase{"NothingTrimmed", {name("  two  ")}, " where 1 = 1 and author_name like '%  two  %'", ""},
        WhereCase{"PercentIsAWildcard", {name("%")}, " where 1 = 1 and author_name like '%%%'", ""},
        WhereCase{"LineBreaksKept", {notes("a\nb")}, " where 1 = 1 and notes like '%a\nb%'", ""},
        WhereCase{"AllJoinedWithAndInOrder",
                  {key("3"), name("Ann"), notes("n")},
                  " where 1 = 1 and pk_authors = 3 and author_name like '%Ann%' and notes like '%n%'",
                  ""},
        // A NUL is refused before any statement is built, in a text or a number, wherever it stands.
        WhereCase{"NulInAText", {name(nul("Smi", "th"))}, "", holdsNulMessage("Author name")},
        WhereCase{"NulAlone", {notes(nul("", ""))}, "", holdsNulMessage("Notes")},
        WhereCase{"NulAfterAWholeNumber", {key(nul("12", ""))}, "", holdsNulMessage("Author code")},
        WhereCase{"NulBeforeAWholeNumber", {key(nul("", "12"))}, "", holdsNulMessage("Author code")},
        WhereCase{"TheFirstFaultIsNamed", {name("Ann"), notes(nul("a", "")), key("x")}, "", holdsNulMessage("Notes")},
        WhereCase{"ARefusedKeyRefusesTheWholeClause",
                  {name("Ann"), key("x"), notes("n")},
                  "",
                  "The Author code criterion \"x\" is not a whole number."}),
    [](const auto& test) { return std::string(test.param.name); });

// What a user types into a window's criteria controls (by objectName; a lookup's entry by its
// text), and the statements its ExecQry stores.
struct WindowCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    const char* window; // "authors", "subjects", "jov_idx"
    // A map hands the controls out in the order of their names, not as the case lists them. The
    // order of the conditions in the expected statement is therefore the window's own: the author
    // lookup is set before E_line, yet line comes first.
    std::map<std::string, std::string> typed;
    std::string result;
    // Left empty for the authors and subjects, where it is not compared.
    std::string count; // the index window's count statement
};

// Shows the case by its name in failure output.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// MaintainTest gives the windows over the filled file, and WithParamInterface adds the cases to a
// fixture that already derives from Test.
class WindowStatements : public MaintainTest, public ::testing::WithParamInterface<WindowCase> {};

// Works as a user does: show the window, enter criteria, fill in the controls, execute. Then it
// reads the stored statement from the dataset, so the window's own list of captions, columns and
// controls is tested together with the clause function.
TEST_P(WindowStatements, ExecQryStoresThePartsStatement) {
    const WindowCase& c = GetParam();
    // One side is made a std::string because == on two const char* would compare addresses and not
    // the names.
    TaskWindow* w = c.window == std::string("authors")    ? static_cast<TaskWindow*>(authors.get())
                    : c.window == std::string("subjects") ? static_cast<TaskWindow*>(subjects.get())
                                                          : static_cast<TaskWindow*>(jov_idx.get());
    w->showWindow();
    // Comes before the typing: the texts belong in the criteria controls, which this click brings
    // up.
    w->findChild<QPushButton*>("Btn_EntQry")->click();
    for (const auto& [control, text] : c.typed) {
        QWidget* target = w->findChild<QWidget*>(QString::fromStdString(control));
        ASSERT_NE(target, nullptr) << control;
        if (auto* e = qobject_cast<QLineEdit*>(target))
            e->setText(QString::fromStdString(text));
        else if (auto* m = qobject_cast<QPlainTextEdit*>(target))
            m->setPlainText(QString::fromStdString(text));
        else if (auto* l = qobject_cast<DBLookupComboBox*>(target)) {
            // The lookup is set by its visible text but adds a code to the statement: "John Smith"
            // gives cod_author = 12 and "Milling" cod_subject = 2, the keys that fillIndex stores.
            // findText gives -1 for an unknown text, so a name missing from the list stops the
            // test here instead of clearing the selection.
            const int row = l->findText(QString::fromStdString(text));
            ASSERT_GE(row, 0) << text;
            l->setCurrentIndex(row);
        }
    }
    // The index window names this button without the second underscore, hence the second search.
    QPushButton* exec = w->findChild<QPushButton*>("Btn_ExecQry");
    if (!exec)
        exec = w->findChild<QPushButton*>("BtnExecQry");
    ASSERT_NE(exec, nullptr);
    exec->click();
    // Several cases match no row, such as author 12 with the name O'Neil, so this also requires
    // that an empty result is not reported as an error.
    EXPECT_EQ(reported(), "");
    if (w == authors.get()) {
        // The comparison is exact, down to the two blanks before where and the order by that the
        // authors alone have.
        EXPECT_EQ(authors->Sqlite3DS_authors.sql(), c.result);
        EXPECT_TRUE(authors->Sqlite3DS_authors.active());
    } else if (w == subjects.get()) {
        EXPECT_EQ(subjects->Sqlite3DS_subjects.sql(), c.result);
        EXPECT_TRUE(subjects->Sqlite3DS_subjects.active());
    } else {
        EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.sql(), c.result);
        // The count must carry the same conditions as the rows, or the number shown would not fit
        // the list.
        EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx_count.sql(), c.count);
        EXPECT_TRUE(jov_idx->Sqlite3DS_jov_idx.active());
        // Both datasets must be open after the query, even when the criteria match no row.
        EXPECT_TRUE(jov_idx->Sqlite3DS_jov_idx_count.active());
    }
}

// Numbers are written back in plain form: " 12 " gives 12 and "+2" gives 2. Texts go in as typed,
// so the month jan, the lone percent sign and a_b stand unchanged between the percent signs.
// IndexAllTen sets every criterion once and fixes their order; IndexOnlyAnAuthor shows that a
// lookup left alone adds nothing.
INSTANTIATE_TEST_SUITE_P(
    ThreeWindows, WindowStatements,
    ::testing::Values(
        // The twins: the same criteria, other columns, and only the authors in key order.
        WindowCase{"AuthorsNone", "authors", {}, "Select * from authors  where 1 = 1 order by pk_authors", ""},
        WindowCase{"SubjectsNone", "subjects", {}, "Select * from subjects  where 1 = 1", ""},
        WindowCase{"AuthorsAll",
                   "authors",
                   {{"E_pk_authors", " 12 "}, {"M_author_name", "O'Neil"}, {"M_notes", " "}},
                   "Select * from authors  where 1 = 1 and pk_authors = 12 and author_name like '%O''Neil%' and "
                   "notes like '% %' order by pk_authors",
                   ""},
        WindowCase{"SubjectsAll",
                   "subjects",
                   {{"E_pk_subjects", " 12 "}, {"M_subject", "O'Neil"}, {"M_notes", " "}},
                   "Select * from subjects  where 1 = 1 and pk_subjects = 12 and subject like '%O''Neil%' and "
                   "notes like '% %'",
                   ""},
        WindowCase{"IndexNone",
                   "jov_idx",
                   {},
                   "Select * from jov_idx  where 1 = 1",
                   "Select count(*) as linhas from jov_idx  where 1 = 1"},
        WindowCase{"IndexAllTen",
                   "jov_idx",
                   {{"E_line", "1"},
                    {"E_issue", "+2"},
                    {"E_year", " 1990"},
                    {"E_month", "jan"},
                    {"E_page", "10 "},
                    {"DBLCB_author_name", "John Smith"},
                    {"DBLCB_subjects", "Milling"},
                    {"E_key_word", "it's"},
                    {"M_article_title", "%"},
                    {"M_notes", "a_b"}},
                   "Select * from jov_idx  where 1 = 1 and line = 1 and issue = 2 and year = 1990 and month like "
                   "'%jan%' and page = 10 and cod_author = 12 and cod_subject = 2 and key_word like '%it''s%' and "
                   "article_title like '%%%' and notes like '%a_b%'",
                   "Select count(*) as linhas from jov_idx  where 1 = 1 and line = 1 and issue = 2 and year = 1990 "
                   "and month like '%jan%' and page = 10 and cod_author = 12 and cod_subject = 2 and key_word like "
                   "'%it''s%' and article_title like '%%%' and notes like '%a_b%'"},
        WindowCase{"IndexOnlyAnAuthor",
                   "jov_idx",
                   {{"DBLCB_author_name", "Ann O'Neil"}},
                   "Select * from jov_idx  where 1 = 1 and cod_author = 3",
                   "Select count(*) as linhas from jov_idx  where 1 = 1 and cod_author = 3"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace jov::test
