// The import run, driven from the window as a user drives it: a workbook chosen, previewed, and
// "Start &Import" pressed; then the staging table, the three tables and the log are read back.
#include "tests/common/window_fixture.h"

#include "db/table_dataset.h"
#include "import/import_statements.h"
#include "shell/task_window.h"
#include "shell/timestamp.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace jov::test;
namespace stmt = jov::import;

namespace {

// Puts rows into the preview, sets the threshold, presses the import button and reads back the
// staging table, the authors, subjects and index lines, the log and the errors shown. A run opens
// the log, replaces the staging table, stages the rows above the threshold, then adds new authors,
// new subjects and index lines in that order. The tests follow this order and break it at one step
// after another to see what stays and what is undone. Many plant a marker row or an old log first,
// so that an untouched table or file can be told from a rebuilt one.
const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";

// Builds the log line expected for a staged row, with the numbers quoted too: 3 and 188.5 begin as
// values('3','188.5'. It quotes through the program's own sqlLiteral, so a fault in the quoting
// would not show here; one test below therefore checks the doubled apostrophes by hand.
std::string staging(const std::vector<std::string>& v) {
    std::string s = "insert into csv_index values(";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? "," : "") + stmt::sqlLiteral(v[i]);
    return s + ");";
}

// A timestamp line: the date and time as the system writes them, then "  End of file".
bool isEndLine(const std::string& line) {
    const std::string suffix = "  End of file";
    // The first test refuses a line without a timestamp and also keeps the subtraction below from
    // wrapping around on a line shorter than the suffix.
    if (line.size() <= suffix.size() || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const QString now = jov::timestampNow();
    const std::string stamp = line.substr(0, line.size() - suffix.size());
    // Same date; the time may have moved on by a second.
    return stamp.substr(0, 6) == now.toStdString().substr(0, 6);
}

// Adds nothing to the fixture: it gives these tests their suite name and HandMadeIndex a base.
class ImportRunTest : public ImportWindowTest {};

TEST_F(ImportRunTest, TheNewIssuesWithTheirAuthorsAndSubjects) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // The threshold comes from the file: 188 is the highest issue in jov_idx when the window is
    // shown.
    ASSERT_EQ(win->E_jov_last_issue->text(), "188");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();

    // Rows above 188, numerically: 188.5, 189, 189, 1000, 190; the two empty rows are skipped.
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"188.5", "189", "189", "1000", "190"}));
    // The statements pass issues as quoted text, so the types come from the column's affinity:
    // '188.5' becomes a real and '189' an integer. Comparing issues as numbers depends on this.
    EXPECT_EQ(scalarText(db(), "select typeof(issue) from csv_index where line = 3"), "real");
    EXPECT_EQ(scalarText(db(), "select typeof(issue) from csv_index where line = 6"), "integer");
    // The run leaves both codes at 0 in the staging table. The keys are looked up when the lines
    // are added, as in 7:189:4:4 below, where New Writer and Milling each hold key 4.
    EXPECT_EQ(scalarText(db(), "select cod_author || '/' || cod_subject from csv_index where line = 6"), "0/0");
    EXPECT_EQ(scalarText(db(), "select key_word from csv_index where line = 3"), "He said \"tick\" | tock")
        << "a doubled mark before the separator stays in the value";
    const std::string longTitle = scalarText(db(), "select article_title from csv_index where line = 3");
    EXPECT_GT(longTitle.size(), 241u) << "kept whole";
    EXPECT_EQ(longTitle.substr(longTitle.size() - 3), "fin");

    // "Issued Author" comes from a row whose year is Issued: not added.
    EXPECT_EQ(column(db(), "select author_name from authors order by pk_authors"),
              (std::vector<std::string>{"John Smith", "Ann O'Neil", "Arno Kestle", "New Writer", "Page Author"}));
    EXPECT_EQ(
        column(db(), "select subject from subjects order by pk_subjects"),
        (std::vector<std::string>{"Lathe work", "Clocks", "Copyright \xC2\xA9 notice", "Milling", "copyright page"}));
    // Copyright subjects and the Issued row give no index line.
    EXPECT_EQ(column(db(), "select line || ':' || issue || ':' || cod_author || ':' || cod_subject || ':' || "
                           "ifnull(notes, 'null') from jov_idx where issue > 188 order by line"),
              (std::vector<std::string>{"3:188.5:2:2:null", "7:189:4:4:null"}));

    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 12u) << log();
    EXPECT_EQ(lines[0], staging({"3", "188.5", "1990", "June", "7", "Clocks", "0", "Ann O'Neil", "0",
                                 "He said \"tick\" | tock", longTitle}));
    EXPECT_EQ(lines[1], staging({"6", "189", "1991", "January", "9", "Copyright \xC2\xA9 notice", "0", "Arno Kestle",
                                 "0", "Chicago; Arno Kestle", "Front matter"}));
    // Marker lines follow the statement of their own row. This row matches in its subject, author
    // and key word, and the key word gives two lines, 7 and 7A.
    EXPECT_EQ(lines[2], "Coluna 5:  Copyright \xC2\xA9 notice");
    EXPECT_EQ(lines[3], "Coluna 6:  Arno Kestle");
    EXPECT_EQ(lines[4], "Coluna 7:  Chicago; Arno Kestle");
    EXPECT_EQ(lines[5], "Coluna 7A:  Chicago; Arno Kestle");
    // The first 32 characters reach to the end of the Line value, enough to tell which row was
    // staged.
    EXPECT_EQ(lines[6].substr(0, 32), "insert into csv_index values('7'");
    EXPECT_EQ(lines[7],
              staging({"8", "1000", "Issued", "", "", "Clocks", "0", "Issued Author", "0", "", "Issued only"}));
    EXPECT_EQ(lines[8].substr(0, 32), "insert into csv_index values('9'");
    EXPECT_EQ(lines[9], "Authors passed. Check the Authors table to see if successfully! ");
    EXPECT_EQ(lines[10], "Subjects passed. Check the Subjects table to see if successfully!");
    EXPECT_TRUE(isEndLine(lines[11])) << lines[11];
    EXPECT_EQ(log().substr(log().size() - 2), "\r\n");

    // Nothing shown; the preview keeps what it showed, and the last registered issue is the file's
    // now.
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(win->E_jov_last_issue->text(), "189");
    EXPECT_EQ(win->E_cvs_index_rows->text(), "10");
    EXPECT_EQ(win->SdfDS_import.recordCount(), 9);

    // A second run in the same showing, from the same threshold, stages the same rows and adds nothing.
    const std::string lines1 = scalarText(db(), "select count(*) from jov_idx");
    // The field moved to 189 after the first run, so 188 has to be typed again to stage the same
    // five rows. Their issues now have lines and their names are known, so the counts stay.
    setThreshold(QStringLiteral("188"));
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(stagedIssues().size(), 5u);
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), lines1);
    EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "5");
    EXPECT_EQ(logLines().size(), 12u) << "the log of a run replaces the one before";

    // The next showing reads the new last issue, 189, and a later run imports again.
    hideWindow();
    showWith(fixture("import_new_issues.xls"));
    EXPECT_EQ(win->E_jov_last_issue->text(), "189");
    run();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"1000", "190"}));
}

TEST_F(ImportRunTest, UnderADecimalCommaLocaleIssuesStayNumbers) {
    NumericLocale comma("de_DE.UTF-8");
    // A machine without this locale would still write a point, and the checks for a comma would
    // fail for no fault of the program.
    if (!comma.ok())
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // Record 2 is the third row of the preview. The comma is in the preview only: the statement in
    // the log carries 188.5.
    EXPECT_EQ(win->SdfDS_import.text(2, stmt::Issue), "188,5") << "the conversion writes the locale's comma";
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(scalarText(db(), "select typeof(issue) || ' ' || issue from jov_idx where line = 3"), "real 188.5");
    // Forty characters cover the statement up to the closing quote of '188.5'.
    EXPECT_EQ(logLines()[0].substr(0, 40), "insert into csv_index values('3','188.5'");
    // The last issue is now a number: max(issue) does not stick at a text.
    hideWindow();
    // SQLite sorts any text above every number, so an issue stored as '188,5' would be the highest
    // from then on and later showings would start from it.
    showWith(fixture("import_new_issues.xls"));
    EXPECT_EQ(win->E_jov_last_issue->text(), "189");
    // A threshold typed with the comma is read as 188.5, and the row of that very issue is left
    // out.
    setThreshold("188,5");
    run();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"189", "189", "1000", "190"}));
}

// Pairs a threshold as typed with the issues expected in the staging table, in preview order.
struct ThresholdCase {
    const char* threshold;
    std::vector<std::string> staged;
};

TEST_F(ImportRunTest, TheThresholdIsReadAsANumberAndComparedNumerically) {
    // A row is staged when its issue is strictly above the threshold. 999 against 1000 shows that
    // numbers are compared: as texts, "1000" comes before "999" and nothing would be staged.
    // Blanks around the number and a leading sign are accepted.
    const ThresholdCase cases[] = {
        {"188", {"188.5", "1000"}},
        {" 188 ", {"188.5", "1000"}},
        {"188.5", {"1000"}},
        {"999", {"1000"}},
        {"+187", {"188", "188.5", "1000"}},
        {"-1", {"187", "188", "188.5", "1000"}},
        {"1000", {}},
    };
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|187\r\n2|188\r\n3|188.5\r\n4|1000\r\n");
    // The cases share one preview, and a run replaces the staging table, so no case sees rows of
    // the one before. Issues 187 and 188 are staged again although the index holds them: the
    // threshold alone decides what is staged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        setThreshold(c.threshold);
        run();
        EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
        desktop.errors.clear();
        EXPECT_EQ(stagedIssues(), c.staged);
    }
}

TEST_F(ImportRunTest, WhatIsNotANumberStopsTheRunAndSaysWhere) {
    // staged lists the issues expected to remain from rows before the stop, and said the fragments
    // that the one error message must hold.
    struct Case {
        const char* name;
        const char* threshold;
        std::string rows;
        std::vector<std::string> staged;
        std::vector<std::string> said;
    };
    // A number here is digits with at most one decimal separator: exponents, inf, hexadecimal and
    // group separators are refused. A bad threshold is reported at preview row 1, where it is
    // first needed. A bad issue in a later row leaves the earlier rows staged, as 200 and 201 are
    // when the third row has none.
    const Case cases[] = {
        {"threshold with letters", "18x", "1|200\r\n", {}, {"\"18x\"", "E_jov_last_issue", "preview row 1"}},
        {"threshold empty", "", "1|200\r\n", {}, {"\"\"", "E_jov_last_issue"}},
        {"threshold an exponent", "1e2", "1|200\r\n", {}, {"\"1e2\""}},
        {"empty issue, first row", "100", "7|\r\n8|200\r\n", {}, {"preview row 1", "Line \"7\"", "Issue \"\""}},
        {"empty issue, last row",
         "100",
         "7|200\r\n8|201\r\n9||1990\r\n",
         {"200", "201"},
         {"preview row 3", "Line \"9\""}},
        {"inf", "100", "7|200\r\n8|inf\r\n", {"200"}, {"preview row 2", "Issue \"inf\""}},
        {"hexadecimal", "100", "7|0x1A\r\n", {}, {"Issue \"0x1A\""}},
        {"two separators", "100", "7|1.2.3\r\n", {}, {"Issue \"1.2.3\""}},
        {"group separator", "100", "7|1,000\r\n", {}, {"Issue \"1,000\""}},
        {"a word", "100", "7|200\r\n8|n/a|2001\r\n9|201\r\n", {"200"}, {"preview row 2", "Line \"8\"", "\"n/a\""}},
    };
    showWith(fixture("import_new_issues.xls"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        previewText(title + c.rows);
        setThreshold(c.threshold);
        // Cleared per case, since errors are collected across runs and the check below expects
        // exactly one.
        desktop.errors.clear();
        run();
        ASSERT_EQ(desktop.errors.size(), 1);
        for (const auto& s : c.said)
            EXPECT_TRUE(desktop.errors[0].contains(QString::fromStdString(s))) << errors() << "\nlacks " << s;
        EXPECT_EQ(stagedIssues(), c.staged) << "the rows staged before it stay";
        EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "2") << "no set-based statement ran";
        EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
        EXPECT_EQ(logLines().size(), c.staged.size()) << "the staging lines, then nothing more";
    }
}

TEST_F(ImportRunTest, EmptyRowsAreSkippedWhereverTheyLie) {
    showWith(fixture("import_new_issues.xls"));
    // The rows of separators, the blank line and the row holding just blanks all count as empty,
    // at the start, in the middle and at the end.
    previewText(title + "||||||||\r\n\r\n1|200|2000||||Writer A||x\r\n  |  \r\n2|201|2000||||Writer B||y\r\n|\r\n");
    setThreshold("188");
    run();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"200", "201"}));
    // A row with some text but no issue still stops the run.
    previewText(title + "1|200\r\n||||||||A title only\r\n");
    run();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("preview row 2")) << errors();
}

TEST_F(ImportRunTest, ATitleLineAloneStagesNothingAndNeverReadsTheThreshold) {
    showWith(fixture("import_new_issues.xls"));
    // title_only.xls has no nine titles; the file is written by hand.
    previewText(title);
    EXPECT_EQ(win->SdfDS_import.recordCount(), 0);
    // This text would stop a run that has a row to compare. Here no row is reached, so it gives no
    // error.
    setThreshold("not a number");
    run();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_TRUE(stagedIssues().empty());
    const auto lines = logLines();
    // Nothing was staged, yet the run goes through to its end: the authors and subjects lines are
    // logged as usual, then the end line.
    ASSERT_EQ(lines.size(), 3u) << log();
    EXPECT_EQ(lines[0], "Authors passed. Check the Authors table to see if successfully! ");
    EXPECT_EQ(lines[1], "Subjects passed. Check the Subjects table to see if successfully!");
    EXPECT_TRUE(isEndLine(lines[2])) << lines[2];
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
}

TEST_F(ImportRunTest, TextsAreStagedUnchangedAndEveryRowIsTestedForMarkersOnce) {
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|10||||Copyright \xC2\xA9 first|||\r\n" // not staged, still tested
                        "2|200|2000|Ma'y|1|O'Brien's \"shop\"|Arno Kestle Jr|chicago; Arno Kestle|It's \"new\"\r\n"
                        "3|201|2000|||Copyright \xC2\xA9 last||Chicago|\r\n");
    // Puts issue 10 under the threshold while 200 and 201 stay above it.
    setThreshold("100");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(scalarText(db(), "select subject from csv_index where line = 2"), "O'Brien's \"shop\"");
    EXPECT_EQ(scalarText(db(), "select month from csv_index where line = 2"), "Ma'y");
    EXPECT_EQ(scalarText(db(), "select article_title from csv_index where line = 2"), "It's \"new\"");
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 7u) << log();
    // The first row leaves a marker line and no insert before it: the test for markers does not
    // depend on staging.
    EXPECT_EQ(lines[0], "Coluna 5:  Copyright \xC2\xA9 first");
    EXPECT_EQ(lines[1], staging({"2", "200", "2000", "Ma'y", "1", "O'Brien's \"shop\"", "0", "Arno Kestle Jr", "0",
                                 "chicago; Arno Kestle", "It's \"new\""}));
    // The expected literal is written out by hand here: the apostrophe is doubled, the double
    // quotes are left as they are.
    EXPECT_NE(lines[1].find("'O''Brien''s \"shop\"'"), std::string::npos);
    EXPECT_EQ(lines[2], "Coluna 6:  Arno Kestle Jr");
    EXPECT_EQ(lines[3], "Coluna 7A:  chicago; Arno Kestle") << "lower-case chicago gives no Coluna 7 line";
    EXPECT_EQ(lines[4].substr(0, 32), "insert into csv_index values('3'");
    EXPECT_EQ(lines[5], "Coluna 5:  Copyright \xC2\xA9 last");
    // The key word Chicago with a capital gives the Coluna 7 line, which the lower-case one above
    // did not.
    EXPECT_EQ(lines[6], "Coluna 7:  Chicago");
}

// Kept as given: an Issued row adds nothing; a copyright subject adds its author and subject but
// no line; a lower threshold stages older rows but never copies an issue's lines twice.
TEST_F(ImportRunTest, IssuedRowsCopyrightSubjectsAndALowerThreshold) {
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|300|Issued|||Subject I|Author I||\r\n"
                        "2|301|2001|||Copyright Notes|Author C||\r\n"
                        "3|302|2001|||COPYRIGHT|Author C||\r\n");
    setThreshold("188");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(column(db(), "select author_name from authors where pk_authors > 2"),
              std::vector<std::string>{"Author C"});
    EXPECT_EQ(column(db(), "select subject from subjects where pk_subjects > 2 order by 1"),
              (std::vector<std::string>{"COPYRIGHT", "Copyright Notes"}));
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");

    // Lower than the last registered issue: 187 and 188 are staged, but they already have lines.
    previewText(title + "1|187|1990|May|3|Lathe work|John Smith|lathe|Old article\r\n"
                        "2|188|1990|June|5|Clocks|Ann O'Neil|clock|Again\r\n"
                        "3|189|1991|July|5|Clocks|Ann O'Neil|clock|New\r\n");
    // All three issues lie above 100 and are staged, but 187 and 188 already have lines, so just
    // 189 adds one.
    setThreshold("100");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"187", "188", "189"}));
    // The old title of 188 is still there, not "Again": a staged row does not update a line the
    // index holds.
    EXPECT_EQ(column(db(), "select issue || ' ' || article_title from jov_idx order by pk_jov_idx"),
              (std::vector<std::string>{"187 Old article", "188 Last registered", "189 New"}));
}

TEST_F(ImportRunTest, NullsInTheTablesDoNotStopTheImport) {
    // In SQL, "x not in (...)" is never true once the list holds a null. A test for new names or
    // issues that let these nulls in would find nothing new and add nothing, without any error.
    // The null issue does not move the threshold either, since max skips nulls.
    execSql(db(), "insert into jov_idx (pk_jov_idx, issue) values (50, null);"
                  "insert into authors values (50, null, null);"
                  "insert into subjects values (50, null, null);");
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|200|2000|||New Subject|New Author||\r\n");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(scalarText(db(), "select count(*) from authors where author_name = 'New Author'"), "1");
    EXPECT_EQ(scalarText(db(), "select count(*) from subjects where subject = 'New Subject'"), "1");
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx where issue = 200"), "1");
}

TEST_F(ImportRunTest, ANameHeldTwiceGivesOneLinePerArticleWithTheLowestKey) {
    // Each of the names used below is now held twice. A plain join would give four lines per
    // article, two authors times two subjects, so eight in place of two. Twice must give key 8,
    // the lowest, though 9 is inserted first.
    execSql(db(), "insert into authors values (7, 'Ann O''Neil', 'again'), (9, 'Twice', null), (8, 'Twice', null);"
                  "insert into subjects values (9, 'Clocks', 'again');");
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|200|2000|||Clocks|Ann O'Neil||a\r\n2|200|2000|||Clocks|Twice||b\r\n");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(column(db(), "select article_title || ' ' || cod_author || ' ' || cod_subject from jov_idx "
                           "where issue = 200 order by line"),
              (std::vector<std::string>{"a 2 2", "b 8 2"}));
}

TEST_F(ImportRunTest, ALogThatCannotBeCreatedDoesNothingElse) {
    showWith(fixture("import_new_issues.xls"));
    // The marker row would vanish if the run replaced the staging table before it found that the
    // log cannot be opened.
    execSql(db(), "insert into csv_index (line) values (99);");
    // A directory of the log's name makes creating the file fail whatever rights the user has.
    std::filesystem::create_directory(dir.file("ins_xls_JOV_idx.log"));
    run();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("ins_xls_JOV_idx.log")) << errors();
    EXPECT_EQ(scalarText(db(), "select line from csv_index"), "99") << "the staging table was not touched";
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
}

TEST_F(ImportRunTest, WithoutAWorkbookPreviewedInThisShowingNoRunStarts) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(win->Btn_analyze->isEnabled());
    hideWindow();
    // The marker row and the old log must both outlast the presses below: a run that got as far as
    // its first steps would replace them.
    execSql(db(), "insert into csv_index (line) values (1);");
    writeFile(dir.file("ins_xls_JOV_idx.log"), "the last run's log\r\n");
    // A workbook that cannot be read, which leaves the earlier rows on show, then a cancelled dialog,
    // which leaves none.
    for (const std::string& workbook : {fixture("encrypted.xls"), std::string()}) {
        SCOPED_TRACE(workbook);
        desktop.errors.clear();
        showWith(workbook);
        // The encrypted workbook gives one error, the cancelled dialog none.
        ASSERT_EQ(desktop.errors.size(), workbook.empty() ? 0 : 1) << errors();
        EXPECT_EQ(win->SdfDS_import.recordCount(), workbook.empty() ? 0 : 9);
        EXPECT_FALSE(win->Btn_analyze->isEnabled());
        EXPECT_EQ(win->Btn_analyze->toolTip().toStdString(),
                  workbook.empty()
                      ? Tjov_import_dbf::noWorkbookHint
                      : "Choose a workbook that can be read first: the rows shown are from an earlier one.");
        EXPECT_EQ(win->E_cvs_index_rows->text(), "") << "the intermediate file holds no rows";
        // The button is disabled, so this press must do nothing.
        run();
        desktop.errors.clear();
        // Calling the handler directly passes by the disabled button: the handler has to refuse by
        // itself, and it does so by throwing.
        EXPECT_THROW(win->Btn_analyzeClick(), std::runtime_error);
        EXPECT_EQ(scalarText(db(), "select line from csv_index"), "1") << "nothing staged";
        EXPECT_EQ(log(), "the last run's log\r\n");
        EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
        hideWindow();
    }
    // A workbook that can be read gives back the button and its usual hint, so the refusal lasts
    // no longer than the showing.
    showWith(fixture("import_new_issues.xls"));
    EXPECT_TRUE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->Btn_analyze->toolTip(), "Start the import action");
}

TEST_F(ImportRunTest, AStatementTheDatabaseRefusesEndsTheRunAndIsReported) {
    struct Case {
        const char* name;
        // Holds what follows "create trigger ", so the trigger is named refuse, the name that the
        // clean-up drops.
        const char* trigger; // made on the file before the run, dropped after it
        std::size_t logLines;
    };
    // The line counts are the two staged rows, one line per adding statement that passed, and the
    // roll-back line: 2 + 0 + 1 for the authors, 2 + 1 + 1 for the subjects, 2 + 2 + 1 for the
    // index lines.
    const Case cases[] = {
        {"the new-authors statement", "refuse before insert on authors begin select raise(abort, 'refused'); end;", 3},
        {"the new-subjects statement", "refuse before insert on subjects begin select raise(abort, 'refused'); end;",
         4},
        {"the new-index-lines statement", "refuse before insert on jov_idx begin select raise(abort, 'refused'); end;",
         5},
    };
    showWith(fixture("import_new_issues.xls"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        execSql(db(), std::string("create trigger ") + c.trigger);
        previewText(title + "1|200|2000|||S1|A1||\r\n2|201|2000|||S2|A2||\r\n");
        desktop.errors.clear();
        run();
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains("refused")) << errors();
        // The staged rows outlive the failure: the roll-back takes in the adding statements, not
        // the staging before them.
        EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"200", "201"}));
        // The three statements are kept together or not at all.
        EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "2") << "no earlier statement's rows stay";
        EXPECT_EQ(scalarText(db(), "select count(*) from subjects"), "2");
        EXPECT_EQ(logLines().size(), c.logLines) << log();
        EXPECT_EQ(logLines().back(), stmt::addingRolledBackLogLine);
        EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
        EXPECT_FALSE(win->Btn_undo_import->isEnabled()) << "nothing to undo";
        // The trigger has to go before the next case creates its own under the same name. After a
        // correct roll-back the deletes find nothing; they keep a failed case from spoiling the
        // next.
        execSql(db(), "drop trigger refuse; delete from authors where pk_authors > 2;"
                      "delete from subjects where pk_subjects > 2;");
    }
}

TEST_F(ImportRunTest, AStagingStatementThatFailsKeepsTheRowsBeforeIt) {
    showWith(fixture("import_new_issues.xls"));
    // A view of the same name cannot be dropped by "drop table": the run's first statement fails.
    execSql(db(), "drop table csv_index; create view csv_index as select 1 as line;");
    previewText(title + "1|200\r\n");
    desktop.errors.clear();
    run();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("drop table if exists csv_index")) << errors();
    // The log is opened before the first statement, so a file exists, but no row has been staged
    // to write into it.
    EXPECT_EQ(log(), "") << "the log is empty";
    // Puts a real table back, so that the drop at the start of the next run works again.
    execSql(db(), "drop view csv_index; create table csv_index (line integer);");
    hideWindow();
    showWith(fixture("import_new_issues.xls"));

    // A NUL byte ends the statement's text for the engine, which then refuses it: the run ends at
    // that row, and the rows staged before it stay.
    previewText(title + "1|200\r\n2|201\r\n3|202|||||" + std::string("a\0b", 3) + "\r\n4|203\r\n");
    // The text is built with its length, 3, because a plain character pointer would end at the NUL
    // and the case would test an ordinary "a". Rows 1 and 2 go in, row 3 fails, and row 4 is not
    // reached.
    desktop.errors.clear();
    run();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("preview row 3 (Line \"3\")")) << errors();
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"200", "201"}));
    // Two lines for two staged rows: the refused statement leaves none, so the log does not claim
    // a row that is not in the table.
    EXPECT_EQ(logLines().size(), 2u) << log();
    // recNo counts from 0, so 2 is what the message calls preview row 3.
    EXPECT_EQ(win->SdfDS_import.recNo(), 2) << "the preview shows the row the run stopped at";
    EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "2");
}

TEST_F(ImportRunTest, ALockedFileStopsTheRunAndLosesNothing) {
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|200|2000|||S1|A1||\r\n");
    // The marker row tells, after the lock is gone, whether the refused run had dropped or emptied
    // the table.
    execSql(db(), "insert into csv_index (line) values (99);");
    FileLock lock(db());
    desktop.errors.clear();
    run();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("locked")) << errors();
    lock.release();
    EXPECT_EQ(scalarText(db(), "select count(*) from csv_index"), "1") << "the staging table is as it was";
    EXPECT_EQ(win->SdfDS_import.recordCount(), 1) << "the preview keeps its rows";
    // The same preview can be run again without choosing the workbook anew. The error list was not
    // cleared, so a size of 1 means that this second run added no error.
    run();
    EXPECT_EQ(desktop.errors.size(), 1) << errors();
    EXPECT_EQ(stagedIssues(), std::vector<std::string>{"200"});
}

TEST_F(ImportRunTest, ACommitThatFailsStagesNoRowAndTheLogSaysSo) {
    showWith(fixture("import_new_issues.xls"));
    std::string rows;
    // The many rows keep the run's transaction open long enough for the reader thread to get in.
    // The issues run from 200 to 249, so every row is above the threshold and staged.
    for (int i = 0; i < 30000; ++i)
        rows +=
            std::to_string(i) + "|" + std::to_string(200 + i % 50) + "|2000|||S|A||title " + std::to_string(i) + "\r\n";
    previewText(title + rows);
    execSql(db(), "insert into csv_index (line) values (-1);");
    // Another program starts reading while the run's transaction is open (the file's write lock is
    // taken, and others still read the file as it was), and keeps its read open past the commit's wait
    // for the file: the commit cannot take its lock.
    std::atomic<bool> held{false};
    // Tells whether the run has written its closing line, from the last 200 bytes of the log.
    // Opening at the end makes tellg give the size, and a file that is absent counts as 0. Both
    // endings are looked for, so a run that succeeds against expectation also lets the reader go
    // instead of holding it until the deadline.
    auto logEnded = [&] {
        std::ifstream in(dir.file("ins_xls_JOV_idx.log"), std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        // Guards the seek below, which would otherwise go to a place before the start of the file.
        if (size < 200)
            return false;
        std::string tail(200, '\0');
        in.seekg(size - 200);
        in.read(tail.data(), 200);
        return tail.find(stmt::stagingLostLogLine) != std::string::npos ||
               tail.find("End of file") != std::string::npos;
    };
    // The run takes up the test's own thread, so the reader needs another one, with a connection
    // of its own to act as a second program.
    std::thread reader([&] {
        sqlite3* other = nullptr;
        sqlite3_open(db().c_str(), &other);
        auto countRows = [](void* out, int, char** values, char**) {
            *static_cast<long*>(out) = values[0] ? std::atol(values[0]) : -1;
            return 0;
        };
        // A limit for both waits, so a run that never takes the lock or never ends its log cannot
        // hang the test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            // Used as a probe: success means that no one else is writing. The lock is given back
            // at once, so that the run can take it.
            if (sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr) == SQLITE_OK) {
                sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr); // nobody is writing yet
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            // The run holds the write lock: a read of the file as it was before the run gets in.
            long staged = -1;
            // The transaction is left open after the select, which keeps the read lock. Without
            // the begin, the lock would end with the statement and the commit could go through.
            if (sqlite3_exec(other, "begin; select count(*) from csv_index;", countRows, &staged, nullptr) ==
                    SQLITE_OK &&
                staged >= 0) {
                // Set from the reader thread and read after the join. It separates a commit that
                // was really blocked from a test in which the reader came too late.
                held = true;
                // Held until the run has ended its log, however long the staging takes.
                while (std::chrono::steady_clock::now() < until && !logEnded())
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
                break;
            }
            // The begin may have worked although the select did not, so the transaction is closed
            // before the next try.
            sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(other);
    });
    // An older log with an end line would make logEnded true at once, and the reader would let go
    // too early.
    std::filesystem::remove(dir.file("ins_xls_JOV_idx.log"));
    desktop.errors.clear();
    run();
    // Joined before any fatal check: leaving the test with the thread still joinable would end the
    // whole program.
    reader.join();
    ASSERT_TRUE(held) << "the reader never got in";
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].startsWith("No row was staged")) << errors();
    EXPECT_TRUE(desktop.errors[0].contains("locked")) << errors();
    // The marker alone is back: the replacement of the table was undone together with the rows.
    EXPECT_EQ(scalarText(db(), "select group_concat(line) from csv_index"), "-1") << "the staging table as it was";
    EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "2");
    const auto lines = logLines();
    // The staged rows and the three statements commit together: the log holds all that the run did,
    // then the line that says none of it stays.
    ASSERT_EQ(lines.size(), 30003u);
    EXPECT_EQ(lines[30000], stmt::authorsLogLine);
    EXPECT_EQ(lines[30001], stmt::subjectsLogLine);
    EXPECT_EQ(lines.back(), stmt::stagingLostLogLine);
}

TEST_F(ImportRunTest, EditsInThePreviewAreStagedAsTheyStand) {
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|200|2000|||S1|A1||\r\n2|100|2000|||S2|A2||\r\n");
    auto& ds = win->SdfDS_import;
    // Record 1 is the second row, of issue 100. It would be skipped at the threshold of 150, so
    // finding 250 staged proves that the edit was used.
    ds.setRecNo(1);
    ds.edit();
    ds.setText(stmt::Issue, "250");
    ds.setText(stmt::ArticleTitle, "typed, not posted");
    ds.insert(); // posts the edit, then a new row that the run posts too
    ds.setText(stmt::Line, "3");
    ds.setText(stmt::Issue, "260");
    setThreshold("150");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"200", "250", "260"}));
    EXPECT_EQ(scalarText(db(), "select article_title from csv_index where issue = 250"), "typed, not posted");
    // The new row was still being typed when the run began. Browse shows that the run posted it
    // first, and 260 above shows that it was staged.
    EXPECT_EQ(ds.state(), jov::DatasetState::Browse);
    // Edits live in the dataset: the converted file on disk keeps what the workbook gave.
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")).find("typed"), std::string::npos);
}

// A window of the program whose authors dataset keeps its changes pending until it closes.
class PendingAuthorsWindow : public jov::TaskWindow {
public:
    // Opened once its settings are made. The automatic key hands out the next free number on
    // insert, and saving on close leaves that row pending in memory while its key is already
    // taken.
    explicit PendingAuthorsWindow(const std::filesystem::path& db) : jov::TaskWindow("authors", nullptr) {
        authors.setFileName(db);
        authors.setTableName("authors");
        authors.setKeyField("pk_authors");
        authors.setAutoKey(true);
        authors.setSaveOnClose(true);
        authors.open();
    }
    // Hands the program the dataset with pending changes, so that the import can write them before
    // it starts.
    std::vector<jov::TableDataset*> writtenDatasets() override { return {&authors}; }
    // The dataset's name appears in the question the user gets when a write fails, as one test
    // below checks.
    jov::TableDataset authors{"Sqlite3DS_authors"};
};

TEST_F(ImportRunTest, ChangesPendingInOtherWindowsAreWrittenFirst) {
    PendingAuthorsWindow authorsWindow(db());
    // The new author takes key 3, the key the import's first new author would take.
    authorsWindow.authors.insert();
    authorsWindow.authors.setFieldValue("author_name", std::string("Typed Elsewhere"));
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|200|2000|||S1|Imported Author||\r\n");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // The typed author is in the file with key 3 before the import looks for the next one, so the
    // imported author gets 4. The other order would have both claim key 3.
    EXPECT_EQ(column(db(), "select pk_authors || ' ' || author_name from authors where pk_authors > 2"),
              (std::vector<std::string>{"3 Typed Elsewhere", "4 Imported Author"}));
    EXPECT_EQ(authorsWindow.authors.pendingCount(), 0u);
}

TEST_F(ImportRunTest, PendingChangesThatCannotBeWrittenRunNothing) {
    PendingAuthorsWindow authorsWindow(db());
    // The condition limits the refusal to the typed author, so the failure can only come from the
    // pending write and not from the import's own insert.
    execSql(db(), "create trigger refuse before insert on authors when new.author_name = 'Refused' "
                  "begin select raise(abort, 'refused by the file'); end;");
    writeFile(dir.file("ins_xls_JOV_idx.log"), "the last run's log\r\n");
    // Together with the old log, this row shows that cancelling leaves both the staging table and
    // the log alone.
    execSql(db(), "insert into csv_index (line) values (99);");
    authorsWindow.authors.insert();
    authorsWindow.authors.setFieldValue("author_name", std::string("Refused"));
    showWith(fixture("import_new_issues.xls"));
    previewText(title + "1|200|2000|||S1|Imported Author||\r\n");
    run(); // the question's escape answer: "&Cancel"
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    // The failure is put as a question and not as an error, hence the empty error list above.
    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    const QString question = desktop.choiceQuestions[0];
    EXPECT_TRUE(question.startsWith("These changes could not be written to the database file:\n"))
        << question.toStdString();
    EXPECT_TRUE(question.contains("Sqlite3DS_authors: 1 change (")) << question.toStdString();
    EXPECT_TRUE(question.contains("refused by the file")) << question.toStdString();
    EXPECT_TRUE(question.endsWith("The import waits until they are written. Retry the writes, or cancel the import?"))
        << question.toStdString();
    EXPECT_EQ(desktop.choiceAnswerLists[0], (QStringList{"&Retry", "&Cancel"}));
    EXPECT_EQ(log(), "the last run's log\r\n") << "nothing was run";
    EXPECT_EQ(scalarText(db(), "select count(*) from csv_index"), "1");
    // The change stays pending, so the user loses nothing and can try again later.
    EXPECT_EQ(authorsWindow.authors.pendingCount(), 1u) << "the typed author is kept";
}

// A file made by hand: other declared types, extra columns, another column order in csv_index.
class HandMadeIndex : public ImportRunTest {
protected:
    void makeDatabase() override {
        // Only one author, one subject and one index line to start with, so the last issue is 187
        // and not 188 as in the other tests.
        execSql(jov::databasePath(), R"(
create table authors (pk_authors integer primary key, author_name varchar(80), notes memo, born date);
create table subjects (pk_subjects INTEGER PRIMARY KEY, subject nvarchar(200), notes blob, area text default 'x');
create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, month char(20),
    page bigint, cod_author int, cod_subject int, key_word text, article_title text, notes text, checked boolean);
create table csv_index (issue text, line text);
insert into authors values (1, 'John Smith', null, '1950-01-01');
insert into subjects values (1, 'Lathe work', null, 'a');
insert into jov_idx values (1, 1, 187, 1990, 'May', 3, 1, 1, 'k', 't', null, 1);
)");
    }
};

TEST_F(HandMadeIndex, TakesTheNewIssues) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(win->E_jov_last_issue->text(), "187");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // Starting from 187, the row of issue 188 is staged too: six rows where the usual file takes
    // five.
    EXPECT_EQ(stagedIssues(), (std::vector<std::string>{"188", "188.5", "189", "189", "1000", "190"}));
    EXPECT_EQ(scalarText(db(), "select count(*) from authors"), "5");
    // The extra column gets its declared default, so the insert has to name its columns. Values
    // given by position would not fit a table with a column more.
    EXPECT_EQ(scalarText(db(), "select area from subjects where subject = 'Milling'"), "x");
    EXPECT_EQ(column(db(), "select issue from jov_idx where issue > 187 order by line"),
              (std::vector<std::string>{"188", "188.5", "189"}));
    // The key is stored as a number under the int type as well, which joins on cod_author rely on.
    EXPECT_EQ(scalarText(db(), "select typeof(cod_author) from jov_idx where issue = 189"), "integer");
}

} // namespace
