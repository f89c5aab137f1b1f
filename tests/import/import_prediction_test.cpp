// What the summary under the grid and the marks of its rows say a run will add, against what the run
// then adds, on a table of previews; on our schema's file and on one made by hand.
#include "tests/common/window_fixture.h"

#include "shell/colour_pairs.h"

#include "dbui/db_grid.h"
#include "import/import_prediction.h"
#include "import/import_statements.h"

#include <QColor>
#include <QFont>
#include <QLabel>

#include <set>

using namespace jov::test;
namespace imp = jov::import;

namespace {

// Takes the prediction for a preview, checks the grid's marks against it, then runs the real
// import and compares what the tables gained with what was foretold. The parameterised tests run
// on two shapes of database file, picked by a bool when the file is made. The main test walks a
// table of cases over one window and one file, so a case has to delete the rows it added before
// the next one starts. The other tests pin the summary's wording, its delay after typing, its
// absence without a workbook and its working under a write lock.
const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";

// A user's file: other declared types, no index beyond the keys, a view that is a left join and a
// staging table of another shape; filled as our schema's file is.
void makeHandMadeImportIndex(const std::filesystem::path& file) {
    // csv_index has just two columns here, so the run's insert of eleven values can succeed only
    // once the table has been replaced.
    execSql(file, R"(
create table authors (pk_authors integer primary key, author_name varchar(80), notes memo);
create table subjects (pk_subjects INTEGER PRIMARY KEY, subject nvarchar(200), notes blob);
create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, month char(20),
    page bigint, cod_author int, cod_subject int, key_word text, article_title text, notes text);
create view v_jov_idx as select j.line, j.issue, j.year, j.month, j.page, a.author_name, s.subject, j.key_word,
    j.article_title, j.notes from jov_idx j left join authors a on a.pk_authors = j.cod_author
    left join subjects s on s.pk_subjects = j.cod_subject;
create table csv_index (issue text, line text);
)");
    fillSmallIndex(file);
}

// The parameter picks the file: true for the hand-made one, false for our schema's. Both start
// with the same rows, so the expected numbers and texts hold for either.
class PredictionTest : public ImportWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void makeDatabase() override {
        if (GetParam())
            makeHandMadeImportIndex(db());
        else
            ImportWindowTest::makeDatabase();
    }
    // The base must set up first, since showWith needs the database. A fatal failure here keeps
    // the test body from running, so no test works on a window that failed to load.
    void SetUp() override {
        ImportWindowTest::SetUp();
        showWith(fixture("import_new_issues.xls"));
        ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    }
    // refreshSummary is called directly, after both texts are in place, so a test can read the
    // summary at once instead of waiting for the delay that follows an edit.
    void preview(const std::string& rows, const char* threshold) {
        previewText(title + rows);
        setThreshold(QString::fromLatin1(threshold));
        win->refreshSummary();
    }
    std::string summary() const { return win->L_run_summary->text().toStdString(); }
    // Asks the grid's model, as painting does, for column 0 alone: that cell stands for the whole
    // row in these tests.
    QVariant cell(int row, int role) const {
        auto* model = win->DBG_jov_idx_import->model();
        return model->data(model->index(row, 0), role);
    }
    long long count(const char* table) const {
        return std::stoll(scalarText(db(), std::string("select count(*) from ") + table));
    }
};

struct Case {
    // The name goes into the failure trace. The threshold stays a text because the window reads it
    // from an edit field, where it need not be a number.
    const char* name;
    const char* threshold;
    std::string rows;
};

// The fixture index holds issues 187 and 188, the authors John Smith and Ann O'Neil, the subjects
// Lathe work and Clocks.
const Case cases[] = {
    {"NewIssuesOnly", "188",
     "1|189|1991|||Clocks|John Smith||a|\r\n2|189|1991|||Milling|New Writer||b|\r\n"
     "3|190|1991|||Clocks|Ann O'Neil||c|\r\n4|192|1992|||Lathe work|John Smith||d|\r\n"},
    {"OldAndNewMixed", "188",
     "1|187|1990|||Clocks|John Smith||a|\r\n2|188|1990|||Clocks|Old Writer||b|\r\n"
     "3|189|1991|||Gears|Ann O'Neil||c|\r\n4|188.5|1991|||Clocks|Half Writer||d|\r\n"},
    {"ADuplicateAuthorName", "188",
     "1|189|1991|||Clocks|New Writer||a|\r\n2|189|1991|||Clocks|\"  New Writer\"||b|\r\n"
     "3|190|1991|||Clocks|New Writer||c|\r\n"},
    {"AnIssuedRow", "188", "1|189|1991|||Clocks|John Smith||a|\r\n2|190|Issued|||Fresh subject|Issued Author||b|\r\n"},
    {"ACopyrightSubject", "188",
     "1|189|1991|||Copyright \xC2\xA9 notice|Arno Kestle||a|\r\n2|189|1991|||copyright page|John Smith||b|\r\n"
     "3|190|1991|||Clocks|John Smith||c|\r\n"},
    {"ABadIssue", "188",
     "1|189|1991|||Clocks|John Smith||a|\r\n2|190|1991|||Clocks|New Writer||b|\r\n"
     "283|4x|1991|||Clocks|John Smith||c|\r\n4|191|1991|||Clocks|John Smith||d|\r\n"},
    {"AnEmptyRow", "188", "1|189|1991|||Clocks|John Smith||a|\r\n||||||||\r\n3|190|1991|||Clocks|New Writer||c|\r\n"},
    {"ALoweredThreshold", "186",
     "1|187|1990|||Clocks|Another Writer||a|\r\n2|188|1990|||Clocks|John Smith||b|\r\n"
     "3|189|1991|||Clocks|John Smith||c|\r\n"},
    // One issue written two ways, copyright in capitals, and a new name on a row of an issue the index
    // holds as well as on a new one.
    {"IssuesWrittenTwoWaysAndCapitals", "186",
     "1|189|1991|||Clocks|Twice Writer||a|\r\n2|+189|1991|||COPYRIGHT|Twice Writer||b|\r\n"
     "3|188|1990|||Copy right|Old Issue Writer||c|\r\n4|190|1991|||Copy right|Old Issue Writer||d|\r\n"},
    // Names trimmed of blanks around them but not of the wider characters next to the blanks.
    {"NamesWithBlanksAndWideCharacters", "188",
     "1|189|1991|||\"\tClocks \"|\" \xC3\xA9mile Writer\xC3\xA9\t\"||a|\r\n"
     "2|189|1991|||Clocks|\xC3\xA9mile Writer\xC3\xA9||b|\r\n3|190|1991|||\" \"|1234||c|\r\n"},
};

TEST_P(PredictionTest, TheSummaryAndTheMarksTellWhatTheRunAdds) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preview(c.rows, c.threshold);
        // Kept as a value from before the run: the run changes the tables, and a prediction made
        // afterwards would find the names and issues already there.
        const imp::Prediction p = win->prediction();
        // One outcome is expected per preview row, empty rows included. This is fatal on a
        // mismatch because the loop below uses one index for both.
        ASSERT_EQ(p.rows.size(), static_cast<std::size_t>(win->SdfDS_import.recordCount()));
        // The marks, row by row, and the rows that will give a line or be staged.
        std::multiset<std::string> predictedLines, predictedStaged;
        for (int row = 0; row < static_cast<int>(p.rows.size()); ++row) {
            SCOPED_TRACE(row);
            const imp::RowOutcome o = p.rows[static_cast<std::size_t>(row)];
            const std::string line(win->SdfDS_import.text(row, imp::Line));
            // The Line texts go into multisets, so two rows with the same Line count twice and a
            // row staged or added once too often shows up.
            if (o == imp::RowOutcome::AddsLine)
                predictedLines.insert(line);
            if (o == imp::RowOutcome::AddsLine || o == imp::RowOutcome::Issued || o == imp::RowOutcome::Copyright ||
                o == imp::RowOutcome::IssueInIndex || o == imp::RowOutcome::NoLine)
                predictedStaged.insert(line);
            const QColor colour = cell(row, Qt::ForegroundRole).value<QColor>();
            // The grey and the red readable against the grid's background (shell/colour_pairs.h).
            const QPalette& palette = win->DBG_jov_idx_import->palette();
            // The expected colours come from the grid's own palette, so the test holds under a
            // light or a dark theme.
            const QColor grey = jov::colourPair(jov::ColourRole::PreviewSkipped, palette).text;
            const QColor red = jov::colourPair(jov::ColourRole::PreviewStops, palette).text;
            const bool italic = cell(row, Qt::FontRole).value<QFont>().italic();
            const QString hint = cell(row, Qt::ToolTipRole).toString();
            switch (o) {
            case imp::RowOutcome::Skipped:
            case imp::RowOutcome::IssueInIndex:
                EXPECT_EQ(colour, grey);
                EXPECT_FALSE(hint.isEmpty());
                break;
            case imp::RowOutcome::NotReached:
                EXPECT_EQ(colour, grey);
                break;
            case imp::RowOutcome::Stops:
                EXPECT_EQ(colour, red);
                EXPECT_TRUE(hint.contains("is not a number")) << hint.toStdString();
                break;
            case imp::RowOutcome::Issued:
            case imp::RowOutcome::Copyright:
                EXPECT_TRUE(italic);
                EXPECT_FALSE(hint.isEmpty());
                break;
            // AddsLine and NoLine end here: such rows carry neither a colour nor italics, so an
            // unset QColor is what is expected.
            default:
                EXPECT_FALSE(colour.isValid());
                EXPECT_FALSE(italic);
            }
        }
        const long long lines = count("jov_idx"), authors = count("authors"), subjects = count("subjects");
        // Splits the old index lines from those of the run: a new integer primary key is one above
        // the highest, so keys above this are the run's. The ifnull gives 0 for an empty table,
        // which keeps the SQL built from this text valid.
        const std::string highest = scalarText(db(), "select ifnull(max(pk_jov_idx), 0) from jov_idx");
        desktop.errors.clear();
        run();
        // A run that stops reports one error and adds nothing to the three tables, so in ABadIssue
        // the predicted counts compared below must all be 0.
        EXPECT_EQ(desktop.errors.size(), p.stopRow >= 0 ? 1 : 0) << errors();

        EXPECT_EQ(count("jov_idx") - lines, p.lines);
        EXPECT_EQ(count("authors") - authors, p.authors);
        EXPECT_EQ(count("subjects") - subjects, p.subjects);
        // Issues are compared as a sorted list without repeats: 189 and +189 are one issue once
        // stored as numbers.
        EXPECT_EQ(column(db(), "select distinct issue from jov_idx where pk_jov_idx > " + highest + " order by issue"),
                  p.issues);

        // The names listed are the names added, each with the staged rows that name it.
        std::multiset<std::string> listedAuthors, listedSubjects;
        for (const imp::NewName& n : p.newAuthors)
            listedAuthors.insert(n.name);
        for (const imp::NewName& n : p.newSubjects)
            listedSubjects.insert(n.name);
        // The starting file has two authors and two subjects, so keys above 2 belong to the run. A
        // change to the starting rows must change this 2 here and in the clean-up at the end of
        // the loop.
        const std::vector<std::string> newAuthors =
            column(db(), "select author_name from authors where pk_authors > 2");
        const std::vector<std::string> newSubjects = column(db(), "select subject from subjects where pk_subjects > 2");
        EXPECT_EQ(listedAuthors, std::multiset<std::string>(newAuthors.begin(), newAuthors.end()));
        EXPECT_EQ(listedSubjects, std::multiset<std::string>(newSubjects.begin(), newSubjects.end()));
        // Counts the rows behind each name from the staging table itself. The trim lists the
        // characters 1 to 32 because SQLite's trim strips only spaces by default. Rows of issues
        // held before the run and Issued rows do not count: Old Issue Writer stands on rows of 188
        // and 190, and just the one of 190 counts. In ADuplicateAuthorName the blanks before one
        // New Writer are trimmed, which gives 3.
        for (const imp::NewName& n : p.newAuthors) {
            const long long rows = std::stoll(scalarText(
                db(), "select count(*) from csv_index where trim(author, char(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,"
                      "17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32)) = " +
                          imp::sqlLiteral(n.name) +
                          " and issue not in (select issue from jov_idx where pk_jov_idx <= " + highest +
                          ") and year <> 'Issued'"));
            EXPECT_EQ(n.rows, rows) << n.name;
        }

        const std::vector<std::string> added =
            column(db(), "select line from jov_idx where pk_jov_idx > " + highest + " order by line");
        const std::vector<std::string> staged = column(db(), "select line from csv_index");
        // stopRow counts from 0, as recNo does, while the summary counts from 1: the bad issue in
        // the third row gives 2 here and "row 3" in the text.
        if (p.stopRow >= 0) {
            EXPECT_EQ(win->SdfDS_import.recNo(), p.stopRow) << "the run stopped at the red row";
        }
        EXPECT_EQ(std::multiset<std::string>(added.begin(), added.end()), predictedLines);
        // A run that stops leaves the rows before the stop in the staging table though no line
        // comes of them, so the staged set is compared for completed runs only.
        if (p.stopRow < 0) {
            EXPECT_EQ(std::multiset<std::string>(staged.begin(), staged.end()), predictedStaged);
        }
        // Put the file back for the next case.
        execSql(db(), "delete from jov_idx where pk_jov_idx > " + highest + ";" +
                          "delete from authors where pk_authors > 2; delete from subjects where pk_subjects > 2;");
    }
}

TEST_P(PredictionTest, TheSummarysTexts) {
    struct Text {
        const char* threshold;
        std::string rows;
        const char* summary;
    };
    // Some entries borrow rows from the cases table by position (0, 1, 5 and 7), so a case
    // inserted earlier in that table shifts them. In the first entry the issues are 189, 189, 190
    // and 192: four lines, but one range and one single issue.
    const Text texts[] = {
        {"188", cases[0].rows,
         "The run will add 4 index lines for issues 189 to 190 and 192, 1 new author and 1 new subject."},
        {"188", cases[1].rows,
         "The run will add 2 index lines for issues 188.5 and 189, 1 new author and 1 new subject; 2 rows are of "
         "issues up to 188 and will be skipped."},
        {"188", "1|189|1991|||Clocks|New Writer||a|\r\n2|187|1991|||Clocks|New Writer||a|\r\n",
         "The run will add 1 index line for issue 189, 1 new author and 0 new subjects; 1 row is of an issue up to "
         "188 and will be skipped."},
        {"188", cases[5].rows, "The run will stop at row 3 (Line 283): the Issue \"4x\" is not a number."},
        {"x1", cases[0].rows, "The run will stop at row 1 (Line 1): the last registered issue \"x1\" is not a number."},
        {"188", "1|180|1991|||Clocks|New Writer||a|\r\n",
         "The run will add 0 index lines, 0 new authors and 0 new subjects; 1 row is of an issue up to 188 and will be "
         "skipped."},
        {"186", cases[7].rows,
         "The run will add 1 index line for issue 189, 0 new authors and 0 new subjects; 2 rows are of issues that "
         "the index holds already and will add nothing."},
    };
    // Nothing is run here, so the file stays as it was and the entries need no clean-up between
    // them.
    for (const Text& t : texts) {
        SCOPED_TRACE(t.summary);
        preview(t.rows, t.threshold);
        EXPECT_EQ(summary(), t.summary);
    }
}

TEST(IssueRanges, ConsecutiveWholeIssuesBecomeRanges) {
    // Neighbours join only if both are whole and one apart: 9 and 10 make a range, 10.5 breaks it,
    // and 11 then stands alone. The last piece is joined with "and", the others with commas.
    const std::pair<std::vector<std::string>, const char*> ranges[] = {
        {{"41"}, "41"},
        {{"41", "42"}, "41 to 42"},
        {{"41", "42", "43", "44", "46", "188.5"}, "41 to 44, 46 and 188.5"},
        {{"1", "3", "5"}, "1, 3 and 5"},
        {{"9", "10", "10.5", "11"}, "9 to 10, 10.5 and 11"},
    };
    for (const auto& [issues, text] : ranges)
        EXPECT_EQ(imp::issueRanges(issues), text);
}

TEST_P(PredictionTest, TheSummaryFollowsAnEditHalfASecondAfterTheLastKeystroke) {
    preview(cases[0].rows, "188");
    const std::string before = summary();
    // The key lands after the 188 already there, which gives 1889. The two backspaces further down
    // leave 18, and the next 9 makes 189.
    QTest::keyClicks(win->E_jov_last_issue, "9");
    EXPECT_EQ(win->E_jov_last_issue->text(), "1889");
    QTest::qWait(200);
    EXPECT_EQ(summary(), before) << "not while the user types";
    QTest::keyClicks(win->E_jov_last_issue, "\b");
    QTest::keyClicks(win->E_jov_last_issue, "\b");
    QTest::keyClicks(win->E_jov_last_issue, "9");
    EXPECT_EQ(win->E_jov_last_issue->text(), "189");
    // qWait keeps the event loop going, so the timer can fire. The extra 300 ms are slack for a
    // slow machine.
    QTest::qWait(Tjov_import_dbf::summaryDelayMs + 300);
    EXPECT_EQ(summary(), "The run will add 2 index lines for issues 190 and 192, 0 new authors and 0 new subjects; 2 "
                         "rows are of issues up to 189 and will be skipped.")
        << summary();

    // An edit of a preview row.
    win->SdfDS_import.setRecNo(3);
    // Record 3 is the fourth row, of issue 192. As 189 it is no longer above the threshold, so the
    // lines fall from 2 to 1 and the skipped rows rise from 2 to 3.
    win->SdfDS_import.edit();
    win->SdfDS_import.setText(imp::Issue, "189");
    win->SdfDS_import.post();
    QTest::qWait(Tjov_import_dbf::summaryDelayMs + 300);
    EXPECT_EQ(summary(), "The run will add 1 index line for issue 190, 0 new authors and 0 new subjects; 3 rows are "
                         "of issues up to 189 and will be skipped.")
        << summary();
}

TEST_P(PredictionTest, TheSummaryIsEmptyWhileStartImportIsDisabled) {
    EXPECT_FALSE(summary().empty());
    hideWindow();
    showWith(""); // cancelled
    desktop.errors.clear();
    EXPECT_FALSE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(summary(), "");
    EXPECT_FALSE(cell(0, Qt::ForegroundRole).isValid()) << "no marks either";
}

// The prediction reads only: under another program's write lock it still tells, and neither the file
// nor the log learns of it.
TEST_P(PredictionTest, UnderAnotherProgramsWriteLockItStillTellsAndWritesNothing) {
    const std::string schema = queryColumn(db(), "select name from sqlite_master order by name");
    // Removed first, so that a log found at the end could only have come from the preview.
    std::filesystem::remove(dir.file("ins_xls_JOV_idx.log"));
    // Taken before the preview, so the prediction is worked out while the lock is held. It is
    // released before the tables are read back.
    FileLock lock(db());
    preview(cases[0].rows, "188");
    EXPECT_EQ(summary(),
              "The run will add 4 index lines for issues 189 to 190 and 192, 1 new author and 1 new subject.");
    lock.release();
    EXPECT_EQ(queryColumn(db(), "select name from sqlite_master order by name"), schema);
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
    EXPECT_FALSE(std::filesystem::exists(dir.file("ins_xls_JOV_idx.log")));
}

INSTANTIATE_TEST_SUITE_P(Files, PredictionTest, ::testing::Bool(), fileShapeName);

} // namespace
