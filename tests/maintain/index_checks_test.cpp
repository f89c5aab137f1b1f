// The checks of the index: a hand-made index with one slip of each kind and the findings against it
// as a table, a clean index that gives none, the marks "Not a mistake" and their lapse, the month
// names and the flaws of a text; each on our schema's file and on a hand-made one whose view is an
// inner join without pk_jov_idx, whose keys are no row ids and which has no index beyond them.

#include "db/connection.h"
#include "db/database_error.h"
#include "db/extras.h"
#include "db/schema.h"
#include "maintain/check_marks.h"
#include "maintain/check_run.h"
#include "maintain/index_checks.h"
#include "maintain/month_names.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"
#include "tests/maintain/slip_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace jov::maintain {
namespace {

using jov::test::execSql;

// A finding as the list shows it, and what "Edit…" opens.
std::string row(const Finding& f) {
    // The enumerator's numeric value picks the word, so these four must stand in the order in
    // which the type of f.opens declares its values. A kind put between two others without a word
    // here would shift the labels, and a fifth would index past the end.
    const char* opens[] = {"key", "line", "author", "subject"};
    return std::string(indexCheck(f.check).name) + " | " + f.place + " | " + f.issue + " | " + f.values + " | " +
           f.why + " | " + opens[static_cast<int>(f.opens)] + " " + std::to_string(f.openKey);
}

// Every TEST_P here runs twice against the same expected texts, once per kind of file, so a check
// that leans on a particular of one schema fails in one run and passes in the other.
class IndexChecksTest : public ::testing::TestWithParam<bool> {
protected:
    // The rows are one script for both schemas, so they may name only tables and columns that both
    // have. The tables come first, since the inserts need them.
    void make(const char* rows) {
        if (GetParam())
            test::makeHandMadeTables(file);
        else
            createIndexDatabase(file);
        execSql(file, rows);
    }
    // Runs the checks on the calling thread, without CheckRun. The findings stay in the order
    // runChecks gives them, so comparing with a list tests that order too.
    std::vector<std::string> findings() {
        const Connection c(file, Connection::Mode::ReadOnly, "test");
        std::vector<std::string> out;
        for (const Finding& f : runChecks(c))
            out.push_back(row(f));
        return out;
    }
    // The run as the window starts it, on a thread of its own, marks left out.
    CheckOutcome runOnThread() {
        CheckRun run(file);
        // wait gives up after 20 ms and says whether the run has ended, so the loop polls as a
        // window does that must stay responsive. Other tests call outcome() without it and still
        // get a finished result.
        while (!run.wait(std::chrono::milliseconds(20))) {
        }
        return run.outcome();
    }

    // Must stay above file: members are initialised in the order of declaration, and the path is
    // built from this directory.
    test::TempWorkdir dir;
    std::filesystem::path file = dir.file("JOV_idx.db");
};

// One script holds the clean rows and then the slips, so whatever is reported beyond the clean
// index comes from the slips.
TEST_P(IndexChecksTest, EverySlipIsFound) {
    make((std::string(cleanIndex) + slips).c_str());
    const std::vector<std::string> expected = {
        "Line number repeated | 40 | 5 | 40 (2 lines) | 2 index lines have this line number (pk_jov_idx 40, 97) | "
        "line 40",
        "Line numbers missing | 59 | 8 | 60 | no line has this number, between 59 and 61 | line 59",
        "Issue far above the lines before | 96 | 23 | 23 | more than 10 above 12, the highest issue of the lines "
        "before it | key 96",
        "Issues missing | 95 | 12 | 13\u201322 | no line has these 10 issues, between 12 and 23 | key 95",
        "Issue with few lines | 96 | 23 | 1 line | fewer than a quarter of 8, the median count of lines per issue | "
        "key 96",
        "Year goes down | 49 | 7 | 1989 after 1990 | issue 7 is of 1989, issue 6 before it of 1990 | key 49",
        "Two years in one issue | 20 | 3 | 1991 (issue: 1990) | issue 3 is of 1990 in 7 of its 8 lines | key 20",
        "Two months in one issue | 12 | 2 | \"Febuary\" (issue: \"February\") | issue 2 is of \"February\" in 7 of "
        "its 8 lines | key 12",
        "Not a month | 12 | 2 | \"Febuary\" | no month is called so; the nearest name is \"February\" | key 12",
        "Page not a whole number | 36 | 5 | \"12a\" | a text, not a whole number: a query by page never finds it | "
        "key 36",
        "Author code of no author | 3 | 1 | author code 99 | no author has this code, so the line shows none | key 3",
        "Subject code of no subject | 4 | 1 | subject code 77 | no subject has this code, so the line shows none | "
        "key 4",
        "Author of no line | author 5 |  | \"Eve Unused\" | no index line has this author | author 5",
        "Subject of no line | subject 4 |  | \"Unused topic\" | no index line has this subject | subject 4",
        "Blank at the start or end | 65 | 9 | \"Boiler stays \" | a blank at the end of the title | key 65",
        "Blank at the start or end | subject 3 |  | \"Milling \" | a blank at the end of the subject | subject 3",
        "Double blank | 66 | 9 | \"gear  cutting\" | two blanks in a row in the key words | key 66",
        "Control character | 67 | 9 | \"see\\tpage 4\" | a control character (\\t) in the notes | key 67",
        "Only punctuation | 68 | 9 | \"--\" | nothing but punctuation in the key words | key 68",
        "Same title in two issues | 2 | 1, 10 | \"Article 2\" in issues 1, 10 | by \"Cy North\" in 2 issues: a "
        "reprint, or a slip | key 2",
        "Two articles on one page | 41 | 6 | page 2: lines 41, 42 | 2 articles start on page 2 of issue 6, by "
        "different authors with different titles | key 41",
    };
    // The whole vectors are compared, so a finding too many or one out of order fails as a missing
    // one does.
    EXPECT_EQ(findings(), expected);
}

TEST_P(IndexChecksTest, ACleanIndexGivesNoFinding) {
    make(cleanIndex);
    EXPECT_EQ(findings(), std::vector<std::string>{});
}

// A mark is tied to the values of its finding as well as to its place. The test marks three
// findings, sees them left out, changes what each one names and sees them listed again.
TEST_P(IndexChecksTest, AMarkHoldsWhileTheValuesStayTheSame) {
    make((std::string(cleanIndex) + slips).c_str());
    CheckOutcome first = runOnThread();
    ASSERT_EQ(first.marked, 0u);
    // The base for the second run, which must list exactly three fewer.
    const std::size_t all = first.findings.size();
    std::vector<Finding> chosen;
    for (const Finding& f : first.findings)
        if (f.check == CheckId::TitleRepeated || f.check == CheckId::AuthorUnused || f.check == CheckId::LineGap)
            chosen.push_back(f);
    // Each of the three checks finds one slip in this index. Were one to find two, the "all - 3"
    // below would no longer be the right count.
    ASSERT_EQ(chosen.size(), 3u);
    markNotMistakes(file, chosen);
    // Marked again, a finding keeps one mark.
    markNotMistakes(file, std::vector<Finding>{chosen.front()});
    // Four marks were asked for, three and then the first again, yet three rows are stored.
    EXPECT_EQ(test::querySql(file, "select count(*) from jovapp_check_ok"), "3");
    EXPECT_EQ(extraVersion(Connection(file, Connection::Mode::ReadOnly, "test"), checkOkTable), 1);

    CheckOutcome second = runOnThread();
    EXPECT_EQ(second.marked, 3u);
    EXPECT_EQ(second.findings.size(), all - 3);
    for (const Finding& f : second.findings)
        EXPECT_TRUE(f.check != CheckId::TitleRepeated && f.check != CheckId::AuthorUnused &&
                    f.check != CheckId::LineGap)
            << row(f);

    // The values a finding names change: its mark no longer holds. The repeated title, reprinted in
    // a third issue; the unused author, renamed; the missing line number, now two.
    execSql(file, "update jov_idx set cod_author = (select cod_author from jov_idx where pk_jov_idx = 2), "
                  "article_title = 'Article 2' where pk_jov_idx = 90;"
                  "update authors set author_name = 'Eve Unused Again' where pk_authors = 5;"
                  "delete from jov_idx where pk_jov_idx = 61;");
    CheckOutcome third = runOnThread();
    EXPECT_EQ(third.marked, 0u);
    std::vector<std::string> relisted;
    for (const Finding& f : third.findings)
        if (f.check == CheckId::TitleRepeated || f.check == CheckId::AuthorUnused || f.check == CheckId::LineGap)
            relisted.push_back(row(f));
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    // Other findings are not compared here, since the three statements may change those too.
    EXPECT_EQ(relisted, (std::vector<std::string>{
                            "Line numbers missing | 59 | 8 | 60\u201361 | no line has these 2 numbers, between 59 and "
                            "62 | line 59",
                            "Author of no line | author 5 |  | \"Eve Unused Again\" | no index line has this author | "
                            "author 5",
                            "Same title in two issues | 2 | 1, 10, 12 | \"Article 2\" in issues 1, 10, 12 | by \"Cy "
                            "North\" in 3 issues: a reprint, or a slip | key 2",
                        }));
}

TEST_P(IndexChecksTest, AMarkIsNotWrittenWhileAnotherProgramHoldsTheFile) {
    make((std::string(cleanIndex) + slips).c_str());
    const CheckOutcome outcome = runOnThread();
    {
        // The lock lasts to the end of this block, so the queries after it see the file released.
        test::FileLock lock(file);
        // The checks only read: they run while the file is locked.
        EXPECT_EQ(runOnThread().findings.size(), outcome.findings.size());
        EXPECT_THROW(markNotMistakes(file, outcome.findings), DatabaseError);
    }
    // The table of marks is not there either: a refused write leaves no trace of its own in the
    // file.
    EXPECT_EQ(test::querySql(file, "select count(*) from sqlite_master where name like 'jovapp%'"), "0");
    EXPECT_EQ(runOnThread().marked, 0u);
}

// The stop races with the thread, so both endings are accepted. What is ruled out is a list cut
// short: a stopped run gives no findings, a completed one gives them.
TEST_P(IndexChecksTest, AStoppedRunFindsNothingAndReportsNoError) {
    make((std::string(cleanIndex) + slips).c_str());
    CheckRun run(file);
    run.stop();
    const CheckOutcome outcome = run.outcome();
    // Stopped before its end, or done before the stop reached it.
    if (outcome.stopped) {
        EXPECT_TRUE(outcome.findings.empty());
    } else {
        EXPECT_FALSE(outcome.findings.empty());
    }
}

TEST(CheckRun, AFileThatIsNoIndexIsAnError) {
    test::TempWorkdir dir;
    test::writeFile(dir.file("JOV_idx.db"), "not a database, only text");
    // Starting the run does not throw. The thread's error is kept and comes out of outcome(), on
    // the thread that asks.
    CheckRun run(dir.file("JOV_idx.db"));
    try {
        run.outcome();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The message has to name the task that failed as well as the engine's reason, so both
        // parts are looked for.
        EXPECT_NE(std::string(e.what()).find("Check the index"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    test::TempWorkdir empty;
    CheckRun missing(empty.file("JOV_idx.db"));
    EXPECT_THROW(missing.outcome(), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(empty.file("JOV_idx.db"))) << "a read-only run makes no file";
}

TEST(MonthNames, TheTwelveTheirShortFormsAndTwoJoined) {
    // A pair of months is corrected half by half: "Jly/Aug" becomes "July/Aug", its good half kept
    // as typed. Blanks around the slash are accepted, while a leading one makes " May" no month
    // though its nearest is "May". Three months, a doubled slash or a hyphen get no suggestion.
    const struct {
        const char* text;
        bool month;
        const char* nearest; // for a text that is none; "" when none is near
    } cases[] = {
        {"January", true, ""},
        {"JAN", true, ""},
        {"jan.", true, ""},
        {"Sept", true, ""},
        {"Sept.", true, ""},
        {"Sep", true, ""},
        {"Jul/Aug", true, ""},
        {"July / August", true, ""},
        {"Dec/Jan", true, ""},
        {"Febuary", false, "February"},
        {"Agust", false, "August"},
        {"Sepember", false, "September"},
        {"Octobre", false, "October"},
        {"Jnue", false, "June"},
        {"Mai", false, "May"},
        {"Jly/Aug", false, "July/Aug"},
        {" May", false, "May"},
        {"May.", true, ""},
        {"Jul//Aug", false, ""},
        {"Jul/Aug/Sep", false, ""},
        {"Issued", false, ""},
        {"13", false, ""},
        {"Summer", false, ""},
        {"Jan-Feb", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMonthName(c.text), c.month) << c.text;
        // The nearest name is asked for texts that are no month; for the others the table's third
        // column is not read.
        if (!c.month) {
            EXPECT_EQ(nearestMonthName(c.text).value_or(""), c.nearest) << c.text;
        }
    }
}

TEST(TextFlaws, EachFlawOfTheFiveTexts) {
    const struct {
        // A std::string, not a char pointer, so that the text with a NUL inside keeps its full
        // length of 6; the case passes that length because a plain literal would end at the NUL.
        std::string text;
        // A memo may hold line breaks, so "\r\n" is no flaw there, while a tab is one in both
        // kinds of text.
        bool memo;
        const char* flaws; // l leading blank, t trailing, d double, p only punctuation; then the control
    } cases[] = {
        {"A simple lathe", false, ""},
        {" A simple lathe", false, "l"},
        {"A simple lathe ", false, "t"},
        {" ", false, "lt"},
        {"A  simple", false, "d"},
        {"A\tsimple", false, "\\t"},
        {"two\nlines", false, "\\n"},
        {"two\r\nlines", true, ""},
        {"tab\tin notes", true, "\\t"},
        {std::string("nul\0in", 6), false, "\\0"},
        {"next\xC2\x85line", false, "\\u0085"},
        {"--", false, "p"},
        {"?", false, "p"},
        {"\xE2\x80\x94 \xE2\x80\xA6", false, "p"}, // an em dash and an ellipsis
        {"\xC3\x98y", false, ""},                  // a word of letters beyond ASCII
        {"42", false, ""},
        {"", false, ""},
        {" -- ", false, "ltp"},
    };
    // The letters are gathered in the fixed order l, t, d, p and then the control, so the table
    // must spell them so: " -- " gives "ltp".
    for (const auto& c : cases) {
        const TextFlaws f = textFlaws(c.text, c.memo);
        std::string got;
        if (f.leadingBlank)
            got += 'l';
        if (f.trailingBlank)
            got += 't';
        if (f.doubleBlank)
            got += 'd';
        if (f.onlyPunctuation)
            got += 'p';
        got += f.control;
        EXPECT_EQ(got, c.flaws) << c.text;
        EXPECT_EQ(f.any(), !got.empty()) << c.text;
    }
}

TEST(IndexChecks, EveryCheckIsNamedAndDescribedOnTheHelpPage) {
    const std::string help = test::readFile(std::filesystem::path(JOV_SOURCE_DIR) / "demo" / "JOV_Indexes_help.htm");
    ASSERT_FALSE(help.empty());
    // The name must be the exact content of a dt element on the page, so renaming a check means
    // changing the page with it.
    for (const IndexCheck& c : indexChecks())
        EXPECT_NE(help.find("<dt>" + std::string(c.name) + "</dt>"), std::string::npos) << c.name;
}

// The generator turns the parameter into the suffix of the test's name, which GoogleTest allows to
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothFiles, IndexChecksTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "HandMade" : "OurSchema"; });

} // namespace
} // namespace jov::maintain
