// The import run on a file with the word index: the run indexes every line it adds, with the authors
// and subjects it adds beside them, in its own transaction, and leaves the index's triggers as they
// were.
#include "tests/common/window_fixture.h"
#include "tests/common/word_index_check.h"

#include "db/word_index.h"

using namespace jov::test;

namespace {

// Builds the word index in the fixture's database, imports a workbook through the window and
// compares the index with the tables it serves. Both tests read the index and the trigger texts
// before they call run(), so a later difference comes from the run or from the undo after it. The
// connection that builds the index is closed before the window is shown.
class ImportWordsTest : public ImportWindowTest {};

} // namespace

TEST_F(ImportWordsTest, TheLinesAnImportAddsAreFoundByTheirWords) {
    {
        sqlite3* c = nullptr;
        sqlite3_open(db().c_str(), &c);
        jov::buildWordIndex(c);
        sqlite3_close(c);
    }
    const std::string before = scalarText(db(), "select count(*) from jov_idx");
    const std::vector<std::string> triggers =
        column(db(), "select sql from sqlite_schema where type = 'trigger' order by name");
    showWith(fixture("import_new_issues.xls"));
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // A guard for the checks below: a run that added nothing would also leave the index in step
    // and the triggers unchanged, and so prove nothing.
    EXPECT_NE(scalarText(db(), "select count(*) from jov_idx"), before) << "the run added lines";
    EXPECT_EQ(wordIndexOutOfStep(db()), "");
    EXPECT_EQ(column(db(), "select sql from sqlite_schema where type = 'trigger' order by name"), triggers);
    // The author the run added, by a word of the name, accents and case aside.
    EXPECT_EQ(column(db(), "select count(*) from jov_idx where cod_author = (select pk_authors from authors where "
                           "author_name = 'Ann O''Neil')"),
              std::vector<std::string>{"2"})
        << "one line from before, one the run added";
    // Two routes to the same lines: a word match, joined by rowid to pk_jov_idx, and a plain
    // search of the author names. SQLite's like ignores ASCII case, as the match on 'NEIL' must,
    // and both sides are sorted because vectors compare in order.
    EXPECT_EQ(column(db(), "select j.line from jovapp_words w join jov_idx j on j.pk_jov_idx = w.rowid "
                           "where jovapp_words match 'NEIL' order by 1"),
              column(db(), "select j.line from jov_idx j join authors a on a.pk_authors = j.cod_author "
                           "where a.author_name like '%neil%' order by 1"));
}

TEST_F(ImportWordsTest, AnUndoOfTheImportTakesItsLinesAndNamesOutOfTheIndex) {
    {
        sqlite3* c = nullptr;
        sqlite3_open(db().c_str(), &c);
        jov::buildWordIndex(c);
        sqlite3_close(c);
    }
    const std::vector<std::string> triggers =
        column(db(), "select sql from sqlite_schema where type = 'trigger' order by name");
    // Rowids are kept instead of a count, so an undo that removed one line too many and left
    // another behind would still show.
    const std::vector<std::string> before = column(db(), "select rowid from jovapp_words where jovapp_words match "
                                                         "'neil OR lathe OR clock' order by 1");
    showWith(fixture("import_new_issues.xls"));
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    ASSERT_NE(
        column(db(), "select rowid from jovapp_words where jovapp_words match 'neil OR lathe OR clock' order by 1"),
        before);
    QTest::mouseClick(win->Btn_undo_import, Qt::LeftButton);
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(wordIndexOutOfStep(db()), "");
    EXPECT_EQ(
        column(db(), "select rowid from jovapp_words where jovapp_words match 'neil OR lathe OR clock' order by 1"),
        before);
    EXPECT_EQ(column(db(), "select sql from sqlite_schema where type = 'trigger' order by name"), triggers);
}
