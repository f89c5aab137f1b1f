// The duplicates window over the maintenance windows and the query window: the groups it lists with
// each spelling's evidence, the merge of a group in a few clicks and what every window shows after
// it, its undo and the undo refused, a merge that the file refuses, the pending changes written
// first, the "Not the same" marks and their tab, the articles of a spelling, and the window at every
// font on a small screen, by mouse and by keyboard.

#include "tests/common/window_fixture.h"

#include "db/extras.h"
#include "dbui/db_edit.h"
#include "maintain/frm_duplicates.h"
#include "shell/window_links.h"
#include "tests/common/layout_check.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

namespace jov::test {
namespace {

using maintain::NameKind;

// Beside the maintenance index: John Smith (12) of lines 1, 3 and 6 is also "Smith, John" (20, line
// 4) and "JOHN  SMITH" (24, line 8), both with the notes "pen name"; "J. Smith" (22, line 7) could
// be him or Jane Smith (23); "Ann ONeil" (21), of no line, is Ann O'Neil (3) of lines 2 and 5;
// "lathe-work" (15), of line 2, is the subject Lathe work (5).
class DuplicatesTest : public MaintainOnBothFiles {
protected:
    void makeDatabase() override {
        MaintainOnBothFiles::makeDatabase();
        execSql(db(), "insert into authors values (20, 'Smith, John', 'pen name'), (21, 'Ann ONeil', null), "
                      "(22, 'J. Smith', null), (23, 'Jane Smith', null), (24, 'JOHN  SMITH', 'pen name');"
                      "insert into subjects values (15, 'lathe-work', 'old spelling');"
                      "update jov_idx set cod_author = 20 where pk_jov_idx = 4;"
                      "update jov_idx set cod_subject = 15 where pk_jov_idx = 2;"
                      "insert into jov_idx values (7, 7, 6, 1995, 'June', 9, 22, 8, 'gear', 'Gear cutting', null),"
                      "(8, 8, 6, 1996, 'June', 11, 24, 2, 'mill', 'Milling a gear', null);");
    }
    // The duplicates window comes last, as it is hooked into the authors and subjects windows that
    // the base class has just made.
    void createWindows() override {
        MaintainTest::createWindows();
        query = std::make_unique<Tv_jov_idx_query_g>(main.get());
        query->FormCreate();
        makeDuplicatesWindow();
        // As start-up wires it, for the rows this window asks for.
        setShowRows([this](const RowsToShow& rows) {
            // The kind of name asked for decides which key column of the index lines is searched,
            // and the value is the key, so two spellings of one person are never mixed.
            jov_idx->showLines(rows.by == RowsToShow::By::Author ? "cod_author" : "cod_subject", rows.value);
        });
    }
    // Apart from createWindows so that a test can drop the window and make it again, as a new
    // start of the program would. The two maintenance windows hold plain pointers to it, so they
    // must be pointed at the new one each time.
    void makeDuplicatesWindow() {
        duplicates = std::make_unique<Tduplicates>(main.get());
        duplicates->FormCreate();
        authors->duplicates = duplicates.get();
        subjects->duplicates = duplicates.get();
    }
    void destroyWindows() override {
        // The callback holds this fixture and reaches into jov_idx, so it is taken away before any
        // window goes. The windows then go in the reverse of the order in which they were made.
        setShowRows(nullptr);
        duplicates.reset();
        query.reset();
        MaintainTest::destroyWindows();
    }

    // Each group as "tier: key name, key name; could be: key name".
    std::vector<std::string> groups() const {
        std::vector<std::string> out;
        for (const maintain::DuplicateGroup& g : duplicates->groups()) {
            std::string text = std::to_string(g.tier) + ":";
            for (const maintain::NameRow& r : g.spellings)
                text += " " + std::to_string(r.key) + " " + r.name + ",";
            // Drops the comma after the last spelling, so that the names under "could be" follow a
            // clean end.
            text.pop_back();
            if (!g.couldBe.empty()) {
                text += "; could be:";
                for (const maintain::NameRow& r : g.couldBe)
                    text += " " + std::to_string(r.key) + " " + r.name;
            }
            out.push_back(text);
        }
        return out;
    }
    // Works for a check box too: the state comes back as the text of its number, which the callers
    // turn into an int and compare with Qt::Checked.
    QString cell(QTableView* view, int row, int column, int role = Qt::DisplayRole) const {
        return view->model()->index(row, column).data(role).toString();
    }
    void click(QTableView* view, int row, int column) {
        // The row is scrolled into view first, as the rectangle of a row out of view lies outside
        // the viewport and the click would miss. The click goes to the viewport, since that is the
        // widget that takes the mouse in an item view.
        view->scrollTo(view->model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, column)).center());
    }
    // A click on a check box of the spellings: the box sits at the left of its cell.
    void clickBox(int row, int column) {
        QTableView* view = duplicates->LV_spellings;
        view->scrollTo(view->model()->index(row, column));
        const QRect r = view->visualRect(view->model()->index(row, column));
        // The point lies half a cell's height in from the left edge and halfway down: in a cell 40
        // high it is 20 from the left. A click in the middle of the cell could land on its text
        // instead.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
    }
    // Besides opening the window, this has the names read again, which the tests use after they
    // have changed the file behind the windows.
    void findAuthorDuplicates() {
        authors->showWindow();
        QTest::mouseClick(authors->Btn_Duplicates, Qt::LeftButton);
    }
    // The click on the merge button and the answer to its question.
    void merge(bool confirm = true) {
        // The answer is laid ready before the click, because the question is asked and answered
        // while the click is being handled.
        desktop.confirmAnswers.push_back(confirm);
        QTest::mouseClick(duplicates->Btn_Merge, Qt::LeftButton);
    }
    void undo(bool confirm = true) {
        desktop.confirmAnswers.push_back(confirm);
        QTest::mouseClick(duplicates->Btn_Undo, Qt::LeftButton);
    }
    // Leaves the authors window on the row with this key. A key that is not there fails the test,
    // but FAIL leaves just this function, and the caller goes on.
    void goToAuthor(std::int64_t key) {
        auto& ds = authors->Sqlite3DS_authors;
        for (ds.first(); !ds.eof(); ds.next())
            if (ds.fieldValue("pk_authors") == Value(key))
                return;
        FAIL() << "no author " << key;
    }
    std::string q(const std::string& sql) const { return queryColumn(db(), sql); }
    // What a merge changes and its undo gives back, value by value with its type.
    std::string rows() const {
        // quote() tells NULL from an empty text and a number from its digits, so an undo that gave
        // back '' for NULL would be seen. The letter in front keeps the three tables apart, and
        // the order makes two readings comparable whatever order the rows are stored in.
        return q("select 'a ' || quote(pk_authors) || ' ' || quote(author_name) || ' ' || quote(notes) from authors "
                 "union all select 's ' || quote(pk_subjects) || ' ' || quote(subject) || ' ' || quote(notes) from "
                 "subjects union all select 'j ' || quote(pk_jov_idx) || ' ' || quote(cod_author) || ' ' || "
                 "quote(cod_subject) || ' ' || quote(article_title) from jov_idx order by 1");
    }
    // Puts on view the group that holds the spelling keyed key.
    void selectGroupOf(std::int64_t key) {
        // A group's place in the list changes with every merge and mark, so it is looked up by a
        // key it holds. Row g of the list shows groups()[g].
        for (std::size_t g = 0; g < duplicates->groups().size(); ++g)
            for (const maintain::NameRow& r : duplicates->groups()[g].spellings)
                if (r.key == key) {
                    click(duplicates->LV_groups, static_cast<int>(g), 3);
                    return;
                }
        FAIL() << "no group of " << key;
    }
    // Reads the file anew at each call, so a test can count its lines before and after a step.
    std::vector<std::string> mergeLog() const { return crlfLines(readFile(dir.file("merge_JOV.log"))); }

    std::unique_ptr<Tv_jov_idx_query_g> query;
    std::unique_ptr<Tduplicates> duplicates;
};

// Follows one listing from the button to the evidence. The lines of a group are those of its
// spellings: 3 + 1 + 1 = 5 for John Smith, without the one line of J. Smith, who may be somebody
// else. The 4 pairs are 3 in the group of three and 1 in the group of two.
TEST_P(DuplicatesTest, TheButtonsOfTheTwinsListTheirGroupsWithTheEvidence) {
    findAuthorDuplicates();
    EXPECT_TRUE(duplicates->isVisible());
    EXPECT_EQ(duplicates->windowTitle().toStdString(), "Duplicate authors");
    EXPECT_EQ(duplicates->objectName().toStdString(), "duplicates");
    EXPECT_EQ(groups(), (std::vector<std::string>{"1: 12 John Smith, 20 Smith, John, 24 JOHN  SMITH; could be: 22 J. "
                                                  "Smith",
                                                  "2: 3 Ann O'Neil, 21 Ann ONeil"}));
    QTableView* list = duplicates->LV_groups;
    EXPECT_EQ(cell(list, 0, 0).toStdString(), "one name");
    EXPECT_EQ(cell(list, 0, 1).toStdString(), "3");
    EXPECT_EQ(cell(list, 0, 2).toStdString(), "5");
    EXPECT_EQ(cell(list, 0, 3).toStdString(), "John Smith, Smith, John, JOHN  SMITH; could be: J. Smith");
    EXPECT_EQ(cell(list, 1, 0).toStdString(), "surely one");
    EXPECT_EQ(duplicates->L_groups->text().toStdString(), "2 groups of spellings that may be one name (4 pairs):");
    EXPECT_EQ(duplicates->geometry().topLeft(), QPoint(590 - duplicates->width() / 2 + 50, 60 + 50))
        << "placed as the authors window places itself";

    // The first group on view, its most used spelling kept, the others ticked, the name that could
    // be another's not.
    EXPECT_EQ(duplicates->currentGroup(), 0);
    QTableView* s = duplicates->LV_spellings;
    ASSERT_EQ(s->model()->rowCount(), 4);
    EXPECT_EQ(duplicates->chosenSpelling(), 0);
    EXPECT_EQ(cell(s, 0, 0).toStdString(), "kept");
    // Column 1 holds the box for the spelling to keep, column 0 the box for those to merge into
    // it. The kept row therefore reads "kept" in column 0.
    EXPECT_EQ(cell(s, 0, 1, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(s, 1, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(s, 2, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(s, 3, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(s, 0, 2).toStdString(), "John Smith\nkey 12");
    EXPECT_EQ(cell(s, 1, 2).toStdString(), "Smith, John\nkey 20, one name");
    EXPECT_EQ(cell(s, 3, 2).toStdString(), "J. Smith\nkey 22, could be one of");
    EXPECT_EQ(cell(s, 0, 3).toStdString(), "3\n1990\u20131994") << "the lines, the first and last year";
    EXPECT_EQ(cell(s, 2, 3).toStdString(), "1\n1996");
    EXPECT_EQ(s->model()->headerData(4, Qt::Horizontal).toString().toStdString(), "Subjects");
    EXPECT_EQ(cell(s, 0, 4).toStdString(), "Lathe work (2)\nClocks (1)");
    EXPECT_EQ(cell(s, 0, 5).toStdString(), "\u2022 Big lathe\n\u2022 Clock gears\n\u2022 A simple lathe")
        << "the latest first";
    // The two lines are 4 and 8. The 3 lines of John Smith are already where they belong and are
    // not counted.
    EXPECT_EQ(duplicates->L_chosen->text().toStdString(),
              "Into \"John Smith\" (key 12): 2 ticked spellings with 2 index lines.");

    // The same window turns to subjects: its title, its groups and the heading of column 4 must
    // all follow. The model is asked for again at each check, so nothing rests on a model from the
    // authors' listing.
    subjects->showWindow();
    QTest::mouseClick(subjects->Btn_Duplicates, Qt::LeftButton);
    EXPECT_EQ(duplicates->windowTitle().toStdString(), "Duplicate subjects");
    EXPECT_EQ(groups(), (std::vector<std::string>{"1: 5 Lathe work, 15 lathe-work"}));
    EXPECT_EQ(s->model()->headerData(4, Qt::Horizontal).toString().toStdString(), "Authors");
    EXPECT_EQ(cell(s, 1, 4).toStdString(), "Ann O'Neil (1)");
    EXPECT_EQ(errors(), "");
}

// One merge seen from all sides: the question, the file, the log, and each window that had a row
// on view.
TEST_P(DuplicatesTest, AGroupIsMergedIntoItsChosenSpellingAndEveryWindowShowsIt) {
    // The query window on line 4, by Smith, John; the index entry window on it too.
    query->showWindow();
    auto& result = query->Sqlite3DS_v_jov_idx;
    result.setRecNo(3);
    ASSERT_EQ(displayText(result.fieldValue("author_name")), "Smith, John");
    jov_idx->Sqlite3DS_jov_idx.setRecNo(3);
    ASSERT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx")), "4");
    // An author whom the merge does not touch. The authors window must come back to him after its
    // rows are read again and two others are gone.
    goToAuthor(7); // Bob Lathe
    const std::string linesBefore = q("select count(*) from jov_idx");

    findAuthorDuplicates();
    merge();

    ASSERT_EQ(reported(), "");
    ASSERT_EQ(desktop.confirmations.size(), 1);
    EXPECT_EQ(desktop.confirmations[0].toStdString(),
              "Move the 2 index lines of 2 spellings to \"John Smith\" (key 12) and remove the 2?");
    // The lines change their author and none is lost, so the total below has to be what it was.
    EXPECT_EQ(q("select count(*) from jov_idx where cod_author = 12"), "5") << "3 + 1 + 1";
    EXPECT_EQ(q("select count(*) from jov_idx"), linesBefore);
    EXPECT_EQ(q("select pk_authors from authors order by pk_authors"), "3|7|9|12|21|22|23");
    EXPECT_EQ(q("select notes from authors where pk_authors = 12"), "writes on lathes\npen name")
        << "the notes that both removed rows had, once";
    EXPECT_EQ(duplicates->L_status->text().toStdString(),
              "2 spellings merged into \"John Smith\" (key 12): 2 index lines moved. \u201cUndo last merge\u201d "
              "takes it back.");

    // The change's line before the commit, what undoes it by hand, and its "done" after the commit.
    const std::vector<std::string> log = mergeLog();
    // Seven lines: the heading, the kept row, two for each of the two removed rows, and the
    // closing "done".
    ASSERT_EQ(log.size(), 7u);
    const std::size_t mark = log[0].rfind(" (change ");
    ASSERT_NE(mark, std::string::npos) << log[0];
    // The change's number is cut from the first line, from " (change " to its end, and looked for
    // again in the last. It ties the two together, so a change that was begun and has no "done"
    // can be told in the log.
    const std::string id = log[0].substr(mark);
    EXPECT_TRUE(log[0].substr(0, mark).ends_with("  Merging 3 authors \u2026")) << log[0];
    // The kept row is logged with its notes from before the merge. The file has "pen name" added
    // by now, and without this line the old text could not be set back by hand.
    EXPECT_EQ(log[1], "Kept: pk_authors = 12, author_name = 'John Smith', notes = 'writes on lathes'");
    EXPECT_EQ(log[2], "Removed: pk_authors = 20, author_name = 'Smith, John', notes = 'pen name'");
    EXPECT_EQ(log[3], "Moved jov_idx lines (pk_jov_idx): 4");
    EXPECT_EQ(log[4], "Removed: pk_authors = 24, author_name = 'JOHN  SMITH', notes = 'pen name'");
    EXPECT_EQ(log[5], "Moved jov_idx lines (pk_jov_idx): 8");
    EXPECT_TRUE(log[6].ends_with("  \u2026 done" + id)) << log[6];

    // Every window on view read its rows afresh, on the row it was on.
    EXPECT_EQ(authors->Sqlite3DS_authors.recordCount(), 7);
    EXPECT_EQ(displayText(authors->Sqlite3DS_authors.fieldValue("author_name")), "Bob Lathe");
    // The same line as before, now under the kept name: the query window read the joined name
    // again and did not just repaint.
    EXPECT_EQ(result.recNo(), 3);
    EXPECT_EQ(displayText(result.fieldValue("author_name")), "John Smith");
    EXPECT_EQ(groups(), (std::vector<std::string>{"2: 3 Ann O'Neil, 21 Ann ONeil"})) << "the list read afresh";
    EXPECT_TRUE(duplicates->Btn_Undo->isEnabled());
    // The hidden index entry window only marked itself, and reads the file when it is shown.
    ASSERT_FALSE(jov_idx->isVisible());
    EXPECT_TRUE(jov_idx->fileChangedWhileHidden());
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("cod_author")), "20") << "not read before its showing";
    jov_idx->showWindow();
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx")), "4");
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("cod_author")), "12");

    // The query by the kept name finds every line.
    QTest::mouseClick(query->Btn_EntQry, Qt::LeftButton);
    query->E_author_name->setText(QStringLiteral("John Smith"));
    QTest::mouseClick(query->Btn_ExecQry, Qt::LeftButton);
    EXPECT_EQ(query->DBE_records_found->text().toStdString(), "5");
    EXPECT_EQ(errors(), "");
}

// The ticks and the kept spelling are a proposal that the user can change. Making another spelling
// the kept one turns the old one into a row to merge.
TEST_P(DuplicatesTest, ANamesakeUntickedStaysAndAnotherSpellingCanBeKept) {
    findAuthorDuplicates();
    // "Smith, John" kept, "JOHN  SMITH" left out, "J. Smith" merged too: by mouse.
    clickBox(1, 1);
    EXPECT_EQ(duplicates->chosenSpelling(), 1);
    EXPECT_EQ(cell(duplicates->LV_spellings, 0, 0, Qt::CheckStateRole).toInt(), Qt::Checked)
        << "the spelling kept before is one to merge now";
    // Takes the tick off "JOHN  SMITH", and the next click puts one on "J. Smith", which is never
    // ticked by itself because it could be Jane too.
    clickBox(2, 0);
    clickBox(3, 0);
    EXPECT_FALSE(duplicates->spellings()[2].ticked);
    EXPECT_TRUE(duplicates->spellings()[3].ticked);
    // The 3 lines of John Smith and the 1 of J. Smith.
    EXPECT_EQ(duplicates->L_chosen->text().toStdString(),
              "Into \"Smith, John\" (key 20): 2 ticked spellings with 4 index lines.");
    merge();
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(desktop.confirmations[0].toStdString(),
              "Move the 4 index lines of 2 spellings to \"Smith, John\" (key 20) and remove the 2?");
    EXPECT_EQ(q("select pk_jov_idx from jov_idx where cod_author = 20 order by 1"), "1|3|4|6|7");
    EXPECT_EQ(q("select count(*) from authors where pk_authors in (12, 22)"), "0");
    // The kept row's own notes come first, then those of John Smith. J. Smith has none and adds no
    // empty line.
    EXPECT_EQ(q("select author_name || ' ' || notes from authors where pk_authors = 20"),
              "Smith, John pen name\nwrites on lathes");
    EXPECT_EQ(q("select cod_author from jov_idx where pk_jov_idx = 8"), "24");
    EXPECT_EQ(groups().front(), "1: 20 Smith, John, 24 JOHN  SMITH") << "the one left out is offered again";
}

// Everything is compared through rows(), read once before the merge and again after the undo, so a
// key, a type or a NULL that came back different would fail.
TEST_P(DuplicatesTest, TheUndoGivesBackTheRowsWithTheirKeysNamesAndNotes) {
    const std::string before = rows();
    findAuthorDuplicates();
    merge();
    ASSERT_EQ(reported(), "");
    ASSERT_NE(rows(), before);
    // The undo adds to the log and leaves the merge's entry in place; this count finds the start
    // of the new lines.
    const std::size_t mergeLines = mergeLog().size();

    undo();
    ASSERT_EQ(reported(), "");
    ASSERT_EQ(desktop.confirmations.size(), 2);
    EXPECT_EQ(desktop.confirmations[1].toStdString(),
              "Undo the last merge: give back the 2 authors merged into \"John Smith\" (key 12), \"Smith, John\" (key "
              "20) and \"JOHN  SMITH\" (key 24), and move their 2 index lines back to them?");
    EXPECT_EQ(rows(), before) << "keys, names, notes and lines as they were";
    EXPECT_EQ(duplicates->L_status->text().toStdString(),
              "The merge into \"John Smith\" (key 12) was undone: 2 authors given back, 2 index lines moved back.");
    const std::vector<std::string> log = mergeLog();
    ASSERT_EQ(log.size(), mergeLines + 2) << "one line for the undo, and its done";
    EXPECT_NE(log[mergeLines].find("  Undoing the merge of 2 authors into \"John Smith\" (key 12): giving back "
                                   "pk_authors 20, 24 and moving 2 index lines back \u2026 (change "),
              std::string::npos)
        << log[mergeLines];
    EXPECT_NE(log[mergeLines + 1].find("  \u2026 done (change "), std::string::npos);
    EXPECT_EQ(groups().size(), 2u) << "the list read afresh";
    EXPECT_FALSE(duplicates->Btn_Undo->isEnabled()) << "nothing left to undo";
    // The record that makes an undo possible is used up by it, which is also why the button is
    // off.
    EXPECT_EQ(q("select count(*) from jovapp_merge"), "0");

    // Two merges are undone one after the other, the last first.
    selectGroupOf(12);
    merge();
    // The first merge has changed the list, so the second group is found by its key. The undo then
    // takes the records from the last one back: first Ann ONeil with her 0 lines, then the two
    // spellings of John Smith.
    selectGroupOf(3);
    merge();
    ASSERT_EQ(reported(), "");
    undo();
    EXPECT_EQ(desktop.confirmations.back().toStdString(),
              "Undo the last merge: give back \"Ann ONeil\" (key 21) and move its 0 index lines back from \"Ann "
              "O'Neil\" (key 3)?");
    undo();
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(rows(), before);
}

// A merge is undone whole or not at all. One moved line that was edited afterwards is enough to
// refuse it, even though its author is still the one the merge gave it.
TEST_P(DuplicatesTest, AnUndoIsRefusedAsAWholeAfterAnEditOfAMovedLine) {
    findAuthorDuplicates();
    merge();
    ASSERT_EQ(reported(), "");
    // The index entry window edits a line that the merge moved.
    jov_idx->showWindow();
    auto& ds = jov_idx->Sqlite3DS_jov_idx;
    for (ds.first(); !ds.eof(); ds.next())
        if (displayText(ds.fieldValue("pk_jov_idx")) == "8")
            break;
    ds.edit();
    ds.setFieldValue("article_title", std::string("Milling a gear, part 1"));
    ds.post();
    ASSERT_EQ(reported(), "");
    // Taken after the edit, so it holds the new title, and the refused undo must leave that as
    // well.
    const std::string after = rows();
    const std::string log = readFile(dir.file("merge_JOV.log"));

    duplicates->showWindow();
    undo();
    ASSERT_EQ(desktop.errors.size(), 1) << reported();
    // The message names the line and what is wrong with it, so that the user knows what to set
    // back before trying again.
    EXPECT_EQ(desktop.errors[0].toStdString(),
              "The last merge of authors, into \"John Smith\" (key 12), cannot be undone, and nothing was changed:\n"
              "index line 8 (Line 8, issue 6) has changed since");
    EXPECT_EQ(rows(), after);
    EXPECT_EQ(readFile(dir.file("merge_JOV.log")), log) << "a refused undo leaves no line";
    EXPECT_TRUE(duplicates->Btn_Undo->isEnabled()) << "the record is kept, should the line be set back";
}

// The whole file is compared byte by byte, so preparing a merge may not write a thing before the
// answer, not even a table for the undo. The log must not have been created either.
TEST_P(DuplicatesTest, NoAnswerNoMerge) {
    findAuthorDuplicates();
    const std::string before = readFile(db());
    merge(false);
    EXPECT_EQ(readFile(db()), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("merge_JOV.log")));
    EXPECT_FALSE(duplicates->Btn_Undo->isEnabled());
}

TEST_P(DuplicatesTest, AMergeAndAnUndoUnderAWriteLockSayWhyAndChangeNothing) {
    findAuthorDuplicates();
    const std::string before = readFile(db());
    {
        // The braces bound the lock: it is let go at the closing one, and the second try below
        // meets a free file.
        FileLock lock(db());
        merge();
    }
    ASSERT_EQ(desktop.errors.size(), 1) << reported();
    std::string error = desktop.errors[0].toStdString();
    // The error says that nothing was done and then why. The group, its ticks and the kept
    // spelling stay, so trying again takes a single click.
    EXPECT_TRUE(error.starts_with("The 2 authors were not merged into \"John Smith\"; the file is as it was.\n"))
        << error;
    EXPECT_NE(error.find("is locked by another program"), std::string::npos) << error;
    EXPECT_EQ(readFile(db()), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("merge_JOV.log")));
    EXPECT_EQ(groups().size(), 2u);
    EXPECT_EQ(duplicates->spellings().size(), 4u) << "the group and its ticks stay for another try";
    EXPECT_TRUE(duplicates->spellings()[1].ticked);

    merge();
    // The list of errors grows through a test. That it still equals the first message shows that
    // the second merge reported none.
    ASSERT_EQ(reported(), error);
    const std::string merged = rows();
    const std::string log = readFile(dir.file("merge_JOV.log"));
    {
        FileLock lock(db());
        undo();
    }
    ASSERT_EQ(desktop.errors.size(), 2) << reported();
    error = desktop.errors[1].toStdString();
    EXPECT_NE(error.find("The last merge of authors was not undone: "), std::string::npos) << error;
    EXPECT_NE(error.find("is locked by another program"), std::string::npos) << error;
    EXPECT_EQ(rows(), merged);
    // The log is written only for what is really carried out: the failed undo leaves it as it was,
    // and its record in the file stays for another try.
    EXPECT_EQ(readFile(dir.file("merge_JOV.log")), log);
    EXPECT_TRUE(duplicates->Btn_Undo->isEnabled());
}

TEST_P(DuplicatesTest, AMergeThatCannotBeLoggedIsNotMade) {
    // A directory under the log's name makes opening the log fail in any account, which taking
    // away the right to write would not do for root.
    std::filesystem::create_directory(dir.file("merge_JOV.log"));
    findAuthorDuplicates();
    const std::string before = readFile(db());
    merge();
    ASSERT_EQ(desktop.errors.size(), 1) << reported();
    EXPECT_NE(desktop.errors[0].toStdString().find("Cannot write the merge log"), std::string::npos) << errors();
    EXPECT_NE(desktop.errors[0].toStdString().find("Is a directory"), std::string::npos) << errors();
    // The log is what undoes a merge by hand, so without it the merge is not made. This is also
    // why its first lines go out before the commit.
    EXPECT_EQ(readFile(db()), before);
}

// A posted edit waits in the window's dataset and is not in the file yet. Were the merge to read
// the file first, it would join the old notes and then have the waiting edit write over them.
TEST_P(DuplicatesTest, APendingEditInTheAuthorsWindowIsWrittenBeforeTheMerge) {
    auto& ds = authors->Sqlite3DS_authors;
    goToAuthor(12);
    ds.edit();
    ds.setFieldValue("notes", std::string("edited here"));
    ds.post();
    ASSERT_EQ(ds.pendingCount(), 1u);

    findAuthorDuplicates();
    merge();
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(q("select notes from authors where pk_authors = 12"), "edited here\npen name");
    // The log shows the edited notes as well, which proves that the edit reached the file before
    // the merge read the kept row.
    EXPECT_EQ(mergeLog()[1], "Kept: pk_authors = 12, author_name = 'John Smith', notes = 'edited here'");
    EXPECT_EQ(ds.pendingCount(), 0u);
}

// Two answers to the same trouble: first the merge is cancelled while the file is locked, then it
// is tried again and the lock goes while the question is up.
TEST_P(DuplicatesTest, PendingChangesThatCannotBeWrittenAskToRetryOrCancel) {
    auto& ds = authors->Sqlite3DS_authors;
    goToAuthor(12);
    ds.edit();
    ds.setFieldValue("notes", std::string("edited here"));
    ds.post();
    findAuthorDuplicates();
    const std::string before = readFile(db());
    {
        FileLock lock(db());
        // The answer is the place of the button in the list, 0 for "&Retry" and 1 for "&Cancel".
        desktop.choiceAnswers = {1}; // "&Cancel"
        merge();
    }
    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_EQ(desktop.choiceAnswerLists[0], (QStringList{"&Retry", "&Cancel"}));
    EXPECT_TRUE(desktop.choiceQuestions[0].endsWith(
        "The merge waits until they are written. Retry the writes, or cancel the merge?"))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_TRUE(desktop.choiceQuestions[0].contains("Sqlite3DS_authors: 1 change"))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_EQ(readFile(db()), before);
    // Cancelling gives up the merge and not the user's edit, which still waits to be written.
    EXPECT_EQ(ds.pendingCount(), 1u) << "the edit is kept";

    // Retried once the other program has let go.
    auto lock = std::make_unique<FileLock>(db());
    desktop.choiceAnswers = {0};
    desktop.whileChoosing = [&lock] { lock.reset(); };
    merge();
    // Counted over the whole test: one question from the cancelled try and one from this.
    EXPECT_EQ(desktop.choiceQuestions.size(), 2);
    EXPECT_EQ(q("select notes from authors where pk_authors = 12"), "edited here\npen name");
    EXPECT_EQ(q("select count(*) from authors"), "7");
}

TEST_P(DuplicatesTest, AWindowEnteringCriteriaIsLeftAlone) {
    // Puts the authors window into the entry of criteria, where its dataset is closed and the edit
    // boxes hold what to search for. Reading its rows again after the merge would open the dataset
    // and wipe what the user has typed.
    QTest::mouseClick(authors->Btn_EntQry, Qt::LeftButton);
    authors->M_author_name->setPlainText(QStringLiteral("Smith"));
    findAuthorDuplicates();
    merge();
    ASSERT_EQ(reported(), "");
    EXPECT_TRUE(authors->enteringCriteria());
    EXPECT_FALSE(authors->Sqlite3DS_authors.active());
    EXPECT_EQ(authors->M_author_name->toPlainText().toStdString(), "Smith");
}

TEST_P(DuplicatesTest, NotTheSameMarksTheTickedApartListsTheMarksAndTakesThemBack) {
    findAuthorDuplicates();
    // Only "JOHN  SMITH" ticked: marked apart from John Smith and "Smith, John".
    duplicates->setTicked(1, false);
    // One ticked spelling against the two others in the group makes two marks, 24 with 12 and 24
    // with 20. "J. Smith", who could be somebody else, is not part of it.
    QTest::mouseClick(duplicates->Btn_NotSame, Qt::LeftButton);
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(duplicates->L_status->text().toStdString(),
              "\"JOHN  SMITH\" (key 24) marked apart from the 2 others: not offered together again. The tab "
              "\u201cMarked apart\u201d lists the marks, and takes them back.");
    // The names are stored beside the keys, which is what lets a later listing see that one of
    // them was renamed.
    EXPECT_EQ(q("select key1 || ' ' || name1 || ' / ' || key2 || ' ' || name2 from jovapp_not_duplicates order by 1"),
              "12 John Smith / 24 JOHN  SMITH|20 Smith, John / 24 JOHN  SMITH");
    // The table of marks is made along with the first mark and entered in the program's own list
    // of tables with its version.
    EXPECT_EQ(q("select version from jovapp_schema where object = 'jovapp_not_duplicates'"), "1");
    EXPECT_EQ(groups().front(), "2: 12 John Smith, 20 Smith, John; could be: 22 J. Smith")
        << "no longer one name with a spelling set apart from both";
    EXPECT_EQ(duplicates->currentGroup(), 0) << "the group of the kept spelling stays on view";

    // The tab lists them.
    duplicates->TC_duplicates->setCurrentWidget(duplicates->TS_marks);
    QTableView* marks = duplicates->LV_marks;
    ASSERT_EQ(marks->model()->rowCount(), 2);
    EXPECT_EQ(cell(marks, 0, 1).toStdString(), "John Smith");
    EXPECT_EQ(cell(marks, 0, 3).toStdString(), "JOHN  SMITH");
    EXPECT_EQ(cell(marks, 0, 4).toStdString(), "holds");
    EXPECT_FALSE(duplicates->Btn_TakeBack->isEnabled()) << "nothing selected";

    // The next start lists them too; a mark of authors is none of subjects.
    duplicates.reset();
    // A window made afresh has nothing in memory, so the marks it lists come from the file.
    makeDuplicatesWindow();
    findAuthorDuplicates();
    EXPECT_EQ(duplicates->marks().size(), 2u);
    EXPECT_EQ(groups().front(), "2: 12 John Smith, 20 Smith, John; could be: 22 J. Smith");
    subjects->showWindow();
    QTest::mouseClick(subjects->Btn_Duplicates, Qt::LeftButton);
    EXPECT_TRUE(duplicates->marks().empty());
    EXPECT_EQ(groups().size(), 1u);

    // Renamed (the fold is the same), the marks no longer hold: the group is whole again.
    execSql(db(), "update authors set author_name = 'JOHN SMITH' where pk_authors = 24");
    findAuthorDuplicates();
    EXPECT_EQ(groups().front(), "1: 12 John Smith, 20 Smith, John, 24 JOHN SMITH; could be: 22 J. Smith");
    duplicates->TC_duplicates->setCurrentWidget(duplicates->TS_marks);
    // The list is fetched again, as the earlier pointer belonged to the window that was dropped
    // above.
    marks = duplicates->LV_marks;
    ASSERT_EQ(marks->model()->rowCount(), 2);
    // A mark that no longer fits is kept and shown with the reason, not deleted, so it can come
    // into force again, as the next step shows.
    EXPECT_EQ(cell(marks, 0, 4).toStdString(), "ignored: renamed since");
    EXPECT_EQ(cell(marks, 1, 4).toStdString(), "ignored: renamed since");
    // Named as marked again, they hold again.
    execSql(db(), "update authors set author_name = 'JOHN  SMITH' where pk_authors = 24");
    QTest::mouseClick(duplicates->Btn_Refresh, Qt::LeftButton);
    EXPECT_EQ(cell(marks, 0, 4).toStdString(), "holds");
    EXPECT_EQ(groups().front(), "2: 12 John Smith, 20 Smith, John; could be: 22 J. Smith");

    // Taken back, one by mouse, then the other: the group is whole again.
    click(marks, 1, 1);
    QTest::mouseClick(duplicates->Btn_TakeBack, Qt::LeftButton);
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(duplicates->L_status->text().toStdString(),
              "The mark of \"Smith, John\" and \"JOHN  SMITH\" was taken back: they may be offered together again.");
    // Row 1 of the list was the pair 20 and 24. The mark of 12 and 24 must still be there.
    EXPECT_EQ(q("select key1 || ' ' || key2 from jovapp_not_duplicates"), "12 24");
    ASSERT_EQ(duplicates->marks().size(), 1u);
    duplicates->selectMarks({0});
    QTest::mouseClick(duplicates->Btn_TakeBack, Qt::LeftButton);
    ASSERT_EQ(reported(), "");
    EXPECT_TRUE(duplicates->marks().empty());
    EXPECT_EQ(groups().front(), "1: 12 John Smith, 20 Smith, John, 24 JOHN  SMITH; could be: 22 J. Smith");

    // The marks are the program's own: "jov_new_db --remove-extras" takes them out.
    duplicates.reset();
    // The windows go first, so that none is open over the file while its tables are removed. What
    // is left to check is the file alone.
    destroyWindows();
    const std::vector<RemovedExtra> removed = removeExtras(db());
    bool found = false;
    for (const RemovedExtra& r : removed)
        found = found || r.name == "jovapp_not_duplicates";
    EXPECT_TRUE(found);
    EXPECT_EQ(q("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
}

// Looking must not write. The tables for marks and for undoing are made when first needed, so a
// listing and a refresh leave every byte as it was.
TEST_P(DuplicatesTest, AFileWithoutMarksIsNotChangedByListing) {
    const std::string before = readFile(db());
    findAuthorDuplicates();
    // Group 1, because group 0 is the one a new listing shows anyway, and staying there would
    // prove nothing.
    duplicates->selectGroup(1);
    QTest::mouseClick(duplicates->Btn_Refresh, Qt::LeftButton);
    EXPECT_EQ(duplicates->currentGroup(), 1) << "the group on view stays on view";
    EXPECT_EQ(readFile(db()), before);
    EXPECT_EQ(q("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
}

TEST_P(DuplicatesTest, ShowTheArticlesShowsExactlyTheLinesOfTheSpellingInTheIndexEntryWindow) {
    findAuthorDuplicates();
    // Column 3 has no check box, so the click selects the row and changes no tick.
    click(duplicates->LV_spellings, 0, 3);
    QTest::mouseClick(duplicates->Btn_ShowArticles, Qt::LeftButton);
    ASSERT_EQ(reported(), "");
    EXPECT_TRUE(jov_idx->isVisible());
    EXPECT_FALSE(jov_idx->enteringCriteria());
    EXPECT_EQ(jov_idx->DBE_records_found->text().toStdString(), "3");
    std::vector<std::string> keys;
    auto& ds = jov_idx->Sqlite3DS_jov_idx;
    for (ds.first(); !ds.eof(); ds.next())
        keys.push_back(displayText(ds.fieldValue("pk_jov_idx")));
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "3", "6"}));

    // A double click on a spelling does the same, for a spelling that the authors window does not offer.
    QTest::mouseClick(authors->Btn_EntQry, Qt::LeftButton);
    authors->M_author_name->setPlainText(QStringLiteral("Ann"));
    QTest::mouseClick(authors->Btn_ExecQry, Qt::LeftButton);
    duplicates->showWindow();
    QTableView* s = duplicates->LV_spellings;
    // Brings the row into view and makes it the current one, so that the rectangle taken for the
    // double click is the right one.
    click(s, 3, 3);
    QTest::mouseDClick(s->viewport(), Qt::LeftButton, {}, s->visualRect(s->model()->index(3, 3)).center());
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(jov_idx->DBE_records_found->text().toStdString(), "1");
    EXPECT_EQ(displayText(ds.fieldValue("pk_jov_idx")), "7") << "J. Smith's one line";

    subjects->showWindow();
    QTest::mouseClick(subjects->Btn_Duplicates, Qt::LeftButton);
    duplicates->LV_spellings->setCurrentIndex(duplicates->LV_spellings->model()->index(1, 3));
    QTest::mouseClick(duplicates->Btn_ShowArticles, Qt::LeftButton);
    EXPECT_EQ(jov_idx->DBE_records_found->text().toStdString(), "1");
    EXPECT_EQ(displayText(ds.fieldValue("pk_jov_idx")), "2") << "lathe-work's one line";
    EXPECT_EQ(reported(), "");
}

TEST_P(DuplicatesTest, TheKeyboardReachesEveryPart) {
    findAuthorDuplicates();
    duplicates->activateWindow();
    // Key presses with Alt reach the buttons only in the active window, so the test waits for that
    // before it sends any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(duplicates.get()));
    duplicates->LV_groups->setFocus();
    QTest::keyClick(duplicates->LV_groups, Qt::Key_Down);
    EXPECT_EQ(duplicates->currentGroup(), 1);
    QTest::keyClick(duplicates->LV_groups, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // An ASSERT, since all the keys that follow would otherwise go to the wrong list.
    ASSERT_EQ(QApplication::focusWidget(), duplicates->LV_spellings);
    // In the spellings: the arrows move, Space ticks, Return keeps.
    QTableView* s = duplicates->LV_spellings;
    // Two steps down from row 0 reach row 2, "JOHN  SMITH", whose tick Space takes away. One more
    // reaches "J. Smith", two back up "Smith, John", which Return makes the kept one. This is the
    // same choice that the test by mouse makes.
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Space);
    EXPECT_FALSE(duplicates->spellings()[2].ticked);
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Space);
    EXPECT_TRUE(duplicates->spellings()[3].ticked);
    QTest::keyClick(s, Qt::Key_Up);
    QTest::keyClick(s, Qt::Key_Up);
    QTest::keyClick(s, Qt::Key_Return);
    EXPECT_EQ(duplicates->chosenSpelling(), 1);
    // Alt+M merges: John Smith and J. Smith into "Smith, John"; the button shows pressed for a moment.
    desktop.confirmAnswers.push_back(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    // The key sets off the click a moment later, so the check is repeated until the question has
    // been asked. The merge follows within the same event, and the counts below can be read at
    // once.
    QTRY_COMPARE(desktop.confirmations.size(), 1);
    EXPECT_EQ(desktop.confirmations[0].toStdString(),
              "Move the 4 index lines of 2 spellings to \"Smith, John\" (key 20) and remove the 2?");
    EXPECT_EQ(q("select count(*) from authors"), "7");
    // Alt+U undoes it.
    desktop.confirmAnswers.push_back(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    QTRY_COMPARE(desktop.confirmations.size(), 2);
    // The two authors are back, which makes nine again and gives the next keys the group they
    // started from.
    EXPECT_EQ(q("select count(*) from authors"), "9");
    // Not the same by Alt+N: the spelling on the current row, ticked, apart from the one kept.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(duplicates->marks().size(), 2u);
    // Alt+K shows the marks with the keys in their list; Alt+T takes the one selected back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(duplicates->TC_duplicates->currentWidget(), duplicates->TS_marks);
    ASSERT_EQ(QApplication::focusWidget(), duplicates->LV_marks);
    // Opening the tab selects no mark, and taking back needs one, so a row is chosen with the
    // arrow first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(duplicates->marks().size(), 1u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(duplicates->TC_duplicates->currentWidget(), duplicates->TS_groups);
    EXPECT_EQ(QApplication::focusWidget(), duplicates->LV_groups);
    EXPECT_EQ(reported(), "");
}

TEST_P(DuplicatesTest, ReadsWholeAtEveryFontOnSmallScreensWithoutScrollingSideways) {
    findAuthorDuplicates();
    // Two screens, five sizes and two tabs make twenty layouts. Each is named in a failure by the
    // width of the screen and the size of the font.
    for (const QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768)}) {
        desktop.available = screen;
        for (const int size : {6, 9, 14, 20, 28}) {
            SCOPED_TRACE(std::to_string(screen.width()) + " at " + std::to_string(size));
            duplicates->setFont(QFont(designFont().family(), size));
            // Hidden and shown again, so that the window works out its size and place anew for
            // this font and this screen; the events after it let the layout settle before anything
            // is measured.
            duplicates->hide();
            duplicates->showWindow();
            QApplication::processEvents();
            for (QWidget* page : {duplicates->TS_groups, duplicates->TS_marks}) {
                duplicates->TC_duplicates->setCurrentWidget(page);
                QApplication::processEvents();
                // All the problems of a page are gathered into one text, so that a failure lists
                // them together.
                std::string problems;
                for (const std::string& p : layoutProblems(*duplicates))
                    problems += "\n  " + p;
                EXPECT_TRUE(problems.empty()) << problems;
            }
            EXPECT_LE(duplicates->frameGeometry().width(), screen.width());
            for (QTableView* v : {duplicates->LV_groups, duplicates->LV_spellings, duplicates->LV_marks})
                EXPECT_FALSE(v->horizontalScrollBar()->isVisible()) << v->objectName().toStdString();
            // The & that marks the shortcut letter is not drawn, so it is left out of the width
            // that the label needs. text() returns a copy, and the button keeps its own.
            for (QPushButton* b : duplicates->findChildren<QPushButton*>())
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
                    << b->objectName().toStdString();
            // However large the font, at least two lines of text of the spellings stay in sight.
            EXPECT_GE(duplicates->LV_spellings->height(), 2 * duplicates->fontMetrics().height());
        }
    }
}

// A name of one long run of letters, which no line can break (a pasted address, a name typed
// without blanks): the window keeps to the screen's width whatever line quotes it, the group's and
// the chosen spelling's, the status after "Not the same" and the list of marks.
TEST_P(DuplicatesTest, AWordTooLongForALineKeepsTheWindowInsideTheScreen) {
    // The second name has one letter more than the first, so the two fall into one group and both
    // the lists and the messages have to quote them.
    const std::string run(3000, 'W');
    execSql(db(), "insert into authors values (30, '" + run + "', null), (31, '" + run + "x', null);");
    desktop.available = QRect(0, 0, 1024, 768);
    findAuthorDuplicates();
    QApplication::processEvents();
    selectGroupOf(30);
    QApplication::processEvents();
    ASSERT_EQ(duplicates->spellings().size(), 2u);
    // A piece of the name is looked for and not the whole, as the label need not show 3000 letters
    // in one run.
    EXPECT_NE(duplicates->L_chosen->text().indexOf(QString::fromStdString(run.substr(0, 20))), -1);
    EXPECT_LE(duplicates->frameGeometry().width(), 1024);
    EXPECT_GE(duplicates->frameGeometry().left(), 0);
    QTest::mouseClick(duplicates->Btn_NotSame, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(duplicates->L_status->text().indexOf(QStringLiteral("WWWW")), -1);
    EXPECT_LE(duplicates->frameGeometry().width(), 1024);
    duplicates->TC_duplicates->setCurrentWidget(duplicates->TS_marks);
    QApplication::processEvents();
    EXPECT_LE(duplicates->frameGeometry().width(), 1024);
    for (QPushButton* b : duplicates->findChildren<QPushButton*>()) {
        // A button on the tab that is not on view has no place worth measuring.
        if (!b->isVisible())
            continue;
        // The right edge of the button is translated into the window's coordinates; a button
        // pushed out by the long name would end beyond the window's width.
        EXPECT_LE(b->mapTo(duplicates.get(), QPoint(b->width(), 0)).x(), duplicates->width())
            << b->objectName().toStdString();
    }
    EXPECT_EQ(reported(), "");
}

// Runs each test twice, once for each shape of the database file that the base class can make,
// with the shape in the name of the test.
INSTANTIATE_TEST_SUITE_P(Files, DuplicatesTest, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
