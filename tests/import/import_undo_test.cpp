// "&Undo last import": the record of what an import added, and its undo, which removes those rows
// and nothing else or refuses as a whole; on our schema's file and on one made by hand.
#include "tests/common/window_fixture.h"

#include "db/extras.h"
#include "import/import_record.h"
#include "import/import_statements.h"
#include "shell/timestamp.h"

#include <QRegularExpression>

using namespace jov::test;
namespace imp = jov::import;

namespace {

// importRows puts this header in front of its rows, so the fields of each row must keep this
// order. In "1|189|1991|Jan|3|Clocks|John Smith|k|a|" the line is 1, the issue 189, the page 3,
// and both the header and the rows end with a separator.
const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";
// Three new lines, one new author (New Writer) and one new subject (Gears).
const std::string newRows = "1|189|1991|Jan|3|Clocks|John Smith|k|a|\r\n2|189|1991|Jan|4|Gears|New Writer|k|b|\r\n"
                            "3|190|1991|Feb|5|Clocks|New Writer|k|c|\r\n";

// The parameter picks the database: true builds the tables by hand below, false takes the base
// fixture's own. A test must therefore rely only on tables and columns that both shapes have.
class UndoTest : public ImportWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // The hand-made shape varies the column types and the case of the key declarations, and adds a
    // view over the index and an unrelated table, so the undo is also tried on a file that differs
    // from our schema. Both views of the data must still give the same results in every test.
    void makeDatabase() override {
        if (GetParam()) {
            execSql(db(), R"(
create table authors (pk_authors integer primary key, author_name varchar(80), notes memo);
create table subjects (pk_subjects INTEGER PRIMARY KEY, subject nvarchar(200), notes blob);
create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, month char(20),
    page bigint, cod_author int, cod_subject int, key_word text, article_title text, notes text);
create view v_jov_idx as select j.line, j.issue, a.author_name, s.subject from jov_idx j
    join authors a on a.pk_authors = j.cod_author join subjects s on s.pk_subjects = j.cod_subject;
create table csv_index (line text);
)");
            fillSmallIndex(db());
        } else {
            ImportWindowTest::makeDatabase();
        }
    }
    // The base SetUp runs first because showWith needs its windows and database. An error while
    // opening would otherwise surface later as a failure of the undo, so it stops the test here.
    void SetUp() override {
        ImportWindowTest::SetUp();
        showWith(fixture("import_new_issues.xls"));
        ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    }
    // Every row of the three tables, as text.
    std::string rows() const {
        // Joining a null with || makes the whole result null, so a null note is written as '-' to
        // keep the rest of its row in the comparison. The letters a, s and i mark which table a
        // row came from.
        return queryColumn(db(), "select 'a' || pk_authors || author_name || ifnull(notes, '-') from authors") + "\n" +
               queryColumn(db(), "select 's' || pk_subjects || subject || ifnull(notes, '-') from subjects") + "\n" +
               queryColumn(db(), "select 'i' || pk_jov_idx || '/' || line || '/' || issue || '/' || year || '/' || "
                                 "month || '/' || page || '/' || cod_author || '/' || cod_subject || '/' || key_word "
                                 "|| '/' || article_title || '/' || ifnull(notes, '-') from jov_idx");
    }
    // Errors are cleared after the preview, so the check covers the run alone. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void importRows(const std::string& text) {
        previewText(title + text);
        desktop.errors.clear();
        run();
        ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    }
    // A real click reaches the handler only while the button is enabled, so a test of the disabled
    // state has to call the handler directly.
    void undo() { QTest::mouseClick(win->Btn_undo_import, Qt::LeftButton); }
};

TEST_P(UndoTest, AnUndoLeavesTheRowsAsTheyWereBeforeTheImport) {
    EXPECT_FALSE(win->Btn_undo_import->isEnabled()) << "nothing imported yet";
    const std::string before = rows();
    importRows(newRows);
    // Without this check, an import that added nothing would let the final comparison with the
    // earlier rows pass for no reason.
    ASSERT_NE(rows(), before);
    // The small index starts with two lines, and the import adds three.
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "5");
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
    // Counted after the import has written its own log lines, so this number is also the index of
    // the first line that the undo appends.
    const std::size_t runLines = logLines().size();

    undo();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    ASSERT_EQ(desktop.confirmations.size(), 1);
    // The counts come from newRows, and a count of one must take the singular: "3 index lines" but
    // "1 author". The date and time are matched by shape only, as they change with each run.
    EXPECT_TRUE(QRegularExpression("^Remove the 3 index lines, 1 author and 1 subject that the import of "
                                   "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d added\\?$")
                    .match(desktop.confirmations[0])
                    .hasMatch())
        << desktop.confirmations[0].toStdString();
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(win->Btn_undo_import->isEnabled()) << "only once";
    // The undo's line appended to the run's log before its commit, with the time and the counts, and
    // its "done" after it.
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), runLines + 2) << log();
    const std::string line = lines[runLines];
    EXPECT_TRUE(QRegularExpression("^.*  Undoing the import of \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d: removing 3 index "
                                   "lines, 1 author and 1 subject \u2026 \\(change [0-9-]+\\)$")
                    .match(QString::fromStdString(line))
                    .hasMatch())
        << line;
    // Only a short prefix is compared, since this timestamp is taken later than the one in the
    // log.
    EXPECT_EQ(line.substr(0, 6), jov::timestampNow().toStdString().substr(0, 6));
    // The text from the last " (change " to the end of the line is the tag of this undo. The
    // "done" line must end with the same tag, which ties the two lines together.
    EXPECT_TRUE(lines.back().ends_with("  \u2026 done" + line.substr(line.rfind(" (change ")))) << lines.back();
}

TEST_P(UndoTest, AConfirmationDeclinedChangesNothing) {
    importRows(newRows);
    const std::string after = rows();
    // This queued answer is the one the undo's question receives. The record must survive a
    // refusal, so the button stays enabled for another try.
    desktop.confirmAnswers.push_back(false);
    undo();
    EXPECT_EQ(rows(), after);
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
}

TEST_P(UndoTest, AnAuthorThatALaterLineUsesIsKeptAndTheUndoRefusesNamingIt) {
    importRows(newRows);
    const std::string key = scalarText(db(), "select pk_authors from authors where author_name = 'New Writer'");
    // A line the import did not add now refers to its new author; removing that author would leave
    // the line pointing at nothing. The explicit key 100 is what the message must name.
    execSql(db(), "insert into jov_idx (pk_jov_idx, line, issue, cod_author, cod_subject) values (100, 77, 191, " +
                      key + ", 1);");
    // Taken after the extra line is inserted, so the comparison shows that the undo touched
    // neither that line nor the imported ones.
    const std::string after = rows();
    undo();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains(QString::fromStdString("author " + key +
                                                                  " \"New Writer\" is used by index "
                                                                  "line 100 (Line 77, issue 191)")))
        << errors();
    EXPECT_TRUE(desktop.errors[0].contains("nothing was removed")) << errors();
    EXPECT_EQ(rows(), after) << "refused as a whole";
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
}

TEST_P(UndoTest, ADamagedRecordIsRefusedWithItsCauseAndNothingChanges) {
    // Each way the record can be spoiled by another program, or by a damaged file; the last one
    // changes the table itself, so it comes last.
    const char* spoilers[] = {
        "update jovapp_import_row set \"values\" = 'not json' where table_name = 'jov_idx'",
        "update jovapp_import_row set \"values\" = '{\"a\": 1}' where table_name = 'authors'",
        "update jovapp_import_row set key = 'x' where table_name = 'subjects'",
        "update jovapp_import_row set table_name = 'elsewhere' where table_name = 'jov_idx'",
        "alter table jovapp_import_row rename column \"values\" to other",
    };
    importRows(newRows);
    // The spoilers cover text that is not JSON, JSON without the expected columns, a key that is
    // not a number, an unknown table name and a missing column. Each must end in the same message.
    for (const char* spoil : spoilers) {
        execSql(db(), "create table kept_record as select * from jovapp_import_row;");
        execSql(db(), std::string(spoil) + ";");
        const std::string after = rows();
        desktop.errors.clear();
        undo();
        ASSERT_EQ(desktop.errors.size(), 1) << spoil;
        EXPECT_EQ(desktop.errors[0].toStdString(),
                  "The record of the last import is damaged, so it cannot be undone; nothing was changed.")
            << spoil;
        EXPECT_EQ(rows(), after) << spoil;
        // The copy goes back by column position, so it works even after the rename, but it cannot
        // restore the column's name.
        execSql(db(), "delete from jovapp_import_row; insert into jovapp_import_row select * from kept_record; "
                      "drop table kept_record;");
    }
}

TEST_P(UndoTest, ALineRemovedAndAHandMadeOneWithItsKeyIsNotTakenForTheImportedOne) {
    importRows(newRows);
    const std::string key = scalarText(db(), "select max(pk_jov_idx) from jov_idx");
    execSql(db(), "delete from jov_idx where pk_jov_idx = " + key + ";");
    // The new row shares the key, issue, year, month and page of the imported one but differs in
    // line, author, key word and title. A match on the key alone would delete it.
    execSql(db(), "insert into jov_idx (pk_jov_idx, line, issue, year, month, page, cod_author, cod_subject, "
                  "key_word, article_title) values (" +
                      key + ", 900, 190, 1991, 'Feb', 5, 1, 1, 'hand', 'made by hand');");
    const std::string after = rows();
    undo();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains(
        QString::fromStdString("index line " + key + " (Line 3, issue 190) differs from what the import added")))
        << errors();
    EXPECT_EQ(rows(), after);
    EXPECT_EQ(scalarText(db(), "select article_title from jov_idx where pk_jov_idx = " + key), "made by hand");

    // A line gone altogether is named too.
    execSql(db(), "delete from jov_idx where pk_jov_idx = " + key + ";");
    desktop.errors.clear();
    undo();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(
        desktop.errors[0].contains(QString::fromStdString("index line " + key + " (Line 3, issue 190) is gone")))
        << errors();
}

TEST_P(UndoTest, AnUndoAfterARestartWorks) {
    const std::string before = rows();
    importRows(newRows);
    // New windows hold nothing from the import, so the offer to undo has to come from what is
    // stored in the database.
    destroyWindows();
    createWindows();
    EXPECT_FALSE(win->Btn_undo_import->isEnabled()) << "not before the window has opened the file";
    showWith(fixture("import_new_issues.xls"));
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
    undo();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(rows(), before);
}

TEST_P(UndoTest, ASecondUndoIsRefused) {
    importRows(newRows);
    undo();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    const std::string after = rows();
    // The first undo disabled the button, so the handler is called directly to show that it
    // refuses by itself, before it asks for confirmation.
    EXPECT_THROW(win->Btn_undo_importClick(), std::runtime_error);
    EXPECT_FALSE(imp::undoableImport(db()).has_value());
    EXPECT_EQ(rows(), after);
    EXPECT_EQ(desktop.confirmations.size(), 1) << "not asked again";
}

TEST_P(UndoTest, ARunThatAddsNothingKeepsTheEarlierRecord) {
    const std::string before = rows();
    importRows(newRows);
    // If this empty run replaced the record, the undo below would have nothing to remove and the
    // three lines would stay.
    run(); // the same rows again: their issues are in the index now
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
    undo();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(rows(), before);
}

TEST_P(UndoTest, OnlyTheLastImportIsUndone) {
    importRows(newRows);
    const std::string afterFirst = rows();
    // A new issue, author and subject, so this import makes a record of its own that replaces the
    // first as the one to undo.
    importRows("4|191|1991|Mar|6|Springs|Other Writer|k|d|\r\n");
    undo();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(rows(), afterFirst);
    EXPECT_FALSE(win->Btn_undo_import->isEnabled()) << "the import before it is not offered";
}

TEST_P(UndoTest, AnUndoWithTheFileLockedSaysSoAndChangesNothing) {
    importRows(newRows);
    const std::string after = rows();
    const std::string logBefore = log();
    {
        // The lock lasts until the end of this block, so the second undo further down runs on a
        // free file.
        FileLock lock(db());
        undo();
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains("lock", Qt::CaseInsensitive)) << errors();
    }
    EXPECT_EQ(rows(), after);
    EXPECT_EQ(log(), logBefore) << "no line for an undo that did not start";
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
    desktop.errors.clear();
    undo();
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_NE(rows(), after);
}

TEST_P(UndoTest, TheRecordIsMadeInTheSameTransactionAndRemovedWithTheProgramsObjects) {
    // A refused record keeps nothing of the three statements.
    execSql(db(), "create table jovapp_import (id integer primary key);"); // not the shape the program makes
    // The steps of importRows are written out here because that helper asserts a run without
    // errors, and this run must fail.
    previewText(title + newRows);
    const std::string before = rows();
    desktop.errors.clear();
    run();
    ASSERT_EQ(desktop.errors.size(), 1);
    // The lines, the author and the subject had to be rolled back along with the record that could
    // not be written.
    EXPECT_EQ(rows(), before) << errors();
    execSql(db(), "drop table jovapp_import;");

    importRows(newRows);
    EXPECT_EQ(scalarText(db(), "select lines || '/' || authors || '/' || subjects || '/' || undone from jovapp_import"),
              "3/1/1/0");
    // One record row for each row added: 3 lines, 1 author and 1 subject.
    EXPECT_EQ(scalarText(db(), "select count(*) from jovapp_import_row"), "5");
    std::vector<std::string> removed;
    for (const auto& r : jov::removeExtras(db()))
        removed.push_back(r.name);
    // Sorted so that the check does not depend on the order in which the objects are removed.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"jovapp_import", "jovapp_import_row", "jovapp_schema"}));
}

// Bool() supplies false and true, so each test above runs once on each database shape.
INSTANTIATE_TEST_SUITE_P(Files, UndoTest, ::testing::Bool(), fileShapeName);

} // namespace
