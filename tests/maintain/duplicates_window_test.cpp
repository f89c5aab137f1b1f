// The duplicates window over the maintenance windows and the query window: the pairs it lists, a
// merge in three clicks and what every window shows after it, a merge that the file refuses, the
// pending changes written first, and the "Not the same" marks.

#include "tests/common/window_fixture.h"

#include "db/extras.h"
#include "dbui/db_edit.h"
#include "maintain/frm_duplicates.h"
#include "tests/common/layout_check.h"

#include <QApplication>

#include <QTableView>

namespace jov::test {
namespace {

using maintain::Candidate;
using maintain::NameKind;

// Beside the maintenance index: "Smith, John" (20), who wrote line 4, is John Smith (12) of lines
// 1, 3 and 6; "Ann ONeil" (21), of no line, is near Ann O'Neil (3) of lines 2 and 5; "lathe-work"
// (15), of line 2, is the subject Lathe work (5).
class DuplicatesTest : public MaintainOnBothFiles {
protected:
    void makeDatabase() override {
        MaintainOnBothFiles::makeDatabase();
        execSql(db(), "insert into authors values (20, 'Smith, John', 'pen name'), (21, 'Ann ONeil', null);"
                      "insert into subjects values (15, 'lathe-work', 'old spelling');"
                      "update jov_idx set cod_author = 20 where pk_jov_idx = 4;"
                      "update jov_idx set cod_subject = 15 where pk_jov_idx = 2;");
    }
    void createWindows() override {
        MaintainTest::createWindows();
        query = std::make_unique<Tv_jov_idx_query_g>(main.get());
        query->FormCreate();
        makeDuplicatesWindow();
    }
    void makeDuplicatesWindow() {
        duplicates = std::make_unique<Tduplicates>(main.get());
        duplicates->FormCreate();
        authors->duplicates = duplicates.get();
        subjects->duplicates = duplicates.get();
    }
    void destroyWindows() override {
        duplicates.reset();
        query.reset();
        MaintainTest::destroyWindows();
    }

    std::vector<std::string> pairs() const {
        std::vector<std::string> out;
        for (const Candidate& c : duplicates->candidates())
            out.push_back(std::string(c.exact ? "exact " : "near ") + std::to_string(c.first.key) + " " + c.first.name +
                          " / " + std::to_string(c.second.key) + " " + c.second.name);
        return out;
    }
    // The three clicks: the pair's row, the name to keep, and the answer to the question.
    void mergeRow(int row, bool keepFirst, bool confirm = true) {
        desktop.confirmAnswers.push_back(confirm);
        QTableView* list = duplicates->LV_pairs;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 2)).center());
        QTest::mouseClick(keepFirst ? duplicates->Btn_KeepFirst : duplicates->Btn_KeepSecond, Qt::LeftButton);
    }
    void findAuthorDuplicates() {
        authors->showWindow();
        QTest::mouseClick(authors->Btn_Duplicates, Qt::LeftButton);
    }
    void goToAuthor(std::int64_t key) {
        auto& ds = authors->Sqlite3DS_authors;
        for (ds.first(); !ds.eof(); ds.next())
            if (ds.fieldValue("pk_authors") == Value(key))
                return;
        FAIL() << "no author " << key;
    }
    std::string q(const std::string& sql) const { return queryColumn(db(), sql); }
    std::vector<std::string> mergeLog() const { return crlfLines(readFile(dir.file("merge_JOV.log"))); }

    std::unique_ptr<Tv_jov_idx_query_g> query;
    std::unique_ptr<Tduplicates> duplicates;
};

TEST_P(DuplicatesTest, TheButtonsOfTheTwinsListTheirPairs) {
    findAuthorDuplicates();
    EXPECT_TRUE(duplicates->isVisible());
    EXPECT_EQ(duplicates->windowTitle().toStdString(), "Duplicate authors");
    EXPECT_EQ(duplicates->objectName().toStdString(), "duplicates");
    EXPECT_EQ(pairs(),
              (std::vector<std::string>{"exact 12 John Smith / 20 Smith, John", "near 3 Ann O'Neil / 21 Ann ONeil"}));
    EXPECT_EQ(duplicates->LV_pairs->model()->index(0, 3).data().toString().toStdString(), "3");
    EXPECT_EQ(duplicates->LV_pairs->model()->index(0, 6).data().toString().toStdString(), "1");
    EXPECT_EQ(duplicates->geometry().topLeft(), QPoint(590 - duplicates->width() / 2 + 50, 60 + 50))
        << "placed as the authors window places itself";

    subjects->showWindow();
    QTest::mouseClick(subjects->Btn_Duplicates, Qt::LeftButton);
    EXPECT_EQ(duplicates->windowTitle().toStdString(), "Duplicate subjects");
    EXPECT_EQ(pairs(), (std::vector<std::string>{"exact 5 Lathe work / 15 lathe-work"}));
    EXPECT_EQ(errors(), "");
}

TEST_P(DuplicatesTest, AMergeMovesTheLinesAndEveryWindowShowsIt) {
    // The query window on line 4, by Smith, John; the index entry window on it too.
    query->showWindow();
    auto& result = query->Sqlite3DS_v_jov_idx;
    result.setRecNo(3);
    ASSERT_EQ(displayText(result.fieldValue("author_name")), "Smith, John");
    jov_idx->Sqlite3DS_jov_idx.setRecNo(3);
    ASSERT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx")), "4");
    goToAuthor(7); // Bob Lathe
    const std::string linesBefore = q("select count(*) from jov_idx");

    findAuthorDuplicates();
    mergeRow(0, true);

    ASSERT_EQ(reported(), "");
    ASSERT_EQ(desktop.confirmations.size(), 1);
    EXPECT_EQ(
        desktop.confirmations[0].toStdString(),
        "Move the 1 index line of \"Smith, John\" (key 20) to \"John Smith\" (key 12) and remove \"Smith, John\"?");
    EXPECT_EQ(q("select count(*) from jov_idx where cod_author = 12"), "4") << "3 + 1";
    EXPECT_EQ(q("select count(*) from jov_idx"), linesBefore);
    EXPECT_EQ(q("select count(*) from authors"), "5");
    EXPECT_EQ(q("select count(*) from authors where pk_authors = 20"), "0");
    EXPECT_EQ(q("select notes from authors where pk_authors = 12"), "writes on lathes\npen name");

    // The change's line before the commit, what undoes it by hand, and its "done" after the commit.
    const std::vector<std::string> log = mergeLog();
    ASSERT_EQ(log.size(), 5u);
    const std::size_t mark = log[0].rfind(" (change ");
    ASSERT_NE(mark, std::string::npos) << log[0];
    const std::string id = log[0].substr(mark);
    EXPECT_TRUE(log[0].substr(0, mark).ends_with("  Merging two authors \u2026")) << log[0];
    EXPECT_EQ(log[1], "Kept: pk_authors = 12, author_name = 'John Smith', notes = 'writes on lathes'");
    EXPECT_EQ(log[2], "Removed: pk_authors = 20, author_name = 'Smith, John', notes = 'pen name'");
    EXPECT_EQ(log[3], "Moved jov_idx lines (pk_jov_idx): 4");
    EXPECT_TRUE(log[4].ends_with("  \u2026 done" + id)) << log[4];

    // Every window on view read its rows afresh, on the row it was on.
    EXPECT_EQ(authors->Sqlite3DS_authors.recordCount(), 5);
    EXPECT_EQ(displayText(authors->Sqlite3DS_authors.fieldValue("author_name")), "Bob Lathe");
    EXPECT_EQ(result.recNo(), 3);
    EXPECT_EQ(displayText(result.fieldValue("author_name")), "John Smith");
    EXPECT_EQ(pairs(), (std::vector<std::string>{"near 3 Ann O'Neil / 21 Ann ONeil"})) << "the list read afresh";
    // The hidden index entry window only marked itself, and reads the file when it is shown.
    ASSERT_FALSE(jov_idx->isVisible());
    EXPECT_TRUE(jov_idx->fileChangedWhileHidden());
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("cod_author")), "20") << "not read before its showing";
    jov_idx->showWindow();
    EXPECT_FALSE(jov_idx->fileChangedWhileHidden());
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx")), "4");
    EXPECT_EQ(displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("cod_author")), "12");

    // The query by the kept name finds every line.
    QTest::mouseClick(query->Btn_EntQry, Qt::LeftButton);
    query->E_author_name->setText(QStringLiteral("John Smith"));
    QTest::mouseClick(query->Btn_ExecQry, Qt::LeftButton);
    EXPECT_EQ(query->DBE_records_found->text().toStdString(), "4");
    EXPECT_EQ(errors(), "");
}

TEST_P(DuplicatesTest, ASubjectMergeKeepsTheSecondNameAndItsNotes) {
    subjects->showWindow();
    QTest::mouseClick(subjects->Btn_Duplicates, Qt::LeftButton);
    mergeRow(0, false);
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(q("select count(*) from jov_idx where cod_subject = 15"), "4");
    EXPECT_EQ(q("select pk_subjects || ' ' || subject || ' ' || ifnull(notes, '-') from subjects order by pk_subjects"),
              "2 Milling heavy|8 Clocks -|15 lathe-work old spelling")
        << "Lathe work had no notes";
    EXPECT_EQ(mergeLog().end()[-2], "Moved jov_idx lines (pk_jov_idx): 1, 4, 6");
    jov_idx->showWindow();
    EXPECT_EQ(jov_idx->Sqlite3DS_subjects.recordCount(), 3) << "the subject lookup's rows read afresh";
}

TEST_P(DuplicatesTest, TheNotesOfTheRemovedRowAreAddedWhenTheyDiffer) {
    struct Case {
        const char* kept;
        const char* removed;
        const char* after;
    };
    const Case cases[] = {
        {"NULL", "'pen name'", "pen name"},
        {"''", "'pen name'", "pen name"},
        {"'lathes'", "'pen name'", "lathes\npen name"},
        {"'lathes'", "'lathes'", "lathes"},
        {"'lathes'", "NULL", "lathes"},
        {"'lathes'", "''", "lathes"},
        {"NULL", "NULL", "NULL"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string kept = std::to_string(100 + 2 * n);
        const std::string removed = std::to_string(101 + 2 * n++);
        execSql(db(), "insert into authors values (" + kept + ", 'Twin', " + c.kept + "), (" + removed + ", 'Twin', " +
                          c.removed + ")");
        maintain::mergeNames(db(), NameKind::Authors, std::stoll(kept), std::stoll(removed), dir.file("merge_JOV.log"));
        EXPECT_EQ(q("select ifnull(notes, 'NULL') from authors where pk_authors = " + kept), c.after)
            << c.kept << " + " << c.removed;
        EXPECT_EQ(q("select count(*) from authors where pk_authors = " + removed), "0");
    }
}

TEST_P(DuplicatesTest, NoAnswerNoMerge) {
    findAuthorDuplicates();
    const std::string before = readFile(db());
    mergeRow(0, true, false);
    EXPECT_EQ(readFile(db()), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("merge_JOV.log")));
}

TEST_P(DuplicatesTest, AMergeUnderAWriteLockSaysWhyAndChangesNothing) {
    findAuthorDuplicates();
    const std::string before = readFile(db());
    {
        FileLock lock(db());
        mergeRow(0, true);
    }
    ASSERT_EQ(desktop.errors.size(), 1) << reported();
    const std::string error = desktop.errors[0].toStdString();
    EXPECT_TRUE(error.starts_with("\"Smith, John\" was not merged into \"John Smith\"; the file is as it was.\n"))
        << error;
    EXPECT_NE(error.find("is locked by another program"), std::string::npos) << error;
    EXPECT_EQ(readFile(db()), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("merge_JOV.log")));
    EXPECT_EQ(pairs().size(), 2u);
}

TEST_P(DuplicatesTest, AMergeThatCannotBeLoggedIsNotMade) {
    std::filesystem::create_directory(dir.file("merge_JOV.log"));
    findAuthorDuplicates();
    const std::string before = readFile(db());
    mergeRow(0, true);
    ASSERT_EQ(desktop.errors.size(), 1) << reported();
    EXPECT_NE(desktop.errors[0].toStdString().find("Cannot write the merge log"), std::string::npos) << errors();
    EXPECT_NE(desktop.errors[0].toStdString().find("Is a directory"), std::string::npos) << errors();
    EXPECT_EQ(readFile(db()), before);
}

TEST_P(DuplicatesTest, APendingEditInTheAuthorsWindowIsWrittenBeforeTheMerge) {
    auto& ds = authors->Sqlite3DS_authors;
    goToAuthor(12);
    ds.edit();
    ds.setFieldValue("notes", std::string("edited here"));
    ds.post();
    ASSERT_EQ(ds.pendingCount(), 1u);

    findAuthorDuplicates();
    mergeRow(0, true);
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(q("select notes from authors where pk_authors = 12"), "edited here\npen name");
    EXPECT_EQ(mergeLog()[1], "Kept: pk_authors = 12, author_name = 'John Smith', notes = 'edited here'");
    EXPECT_EQ(ds.pendingCount(), 0u);
}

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
        desktop.choiceAnswers = {1}; // "&Cancel"
        mergeRow(0, true);
    }
    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_EQ(desktop.choiceAnswerLists[0], (QStringList{"&Retry", "&Cancel"}));
    EXPECT_TRUE(desktop.choiceQuestions[0].startsWith("These changes could not be written to the database file:\n"))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_TRUE(desktop.choiceQuestions[0].endsWith(
        "The merge waits until they are written. Retry the writes, or cancel the merge?"))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_TRUE(desktop.choiceQuestions[0].contains("Sqlite3DS_authors: 1 change"))
        << desktop.choiceQuestions[0].toStdString();
    EXPECT_EQ(readFile(db()), before);
    EXPECT_EQ(ds.pendingCount(), 1u) << "the edit is kept";

    // Retried once the other program has let go.
    auto lock = std::make_unique<FileLock>(db());
    desktop.choiceAnswers = {0};
    desktop.whileChoosing = [&lock] { lock.reset(); };
    mergeRow(0, true);
    EXPECT_EQ(desktop.choiceQuestions.size(), 2);
    EXPECT_EQ(q("select notes from authors where pk_authors = 12"), "edited here\npen name");
    EXPECT_EQ(q("select count(*) from authors"), "5");
}

TEST_P(DuplicatesTest, AWindowEnteringCriteriaIsLeftAlone) {
    QTest::mouseClick(authors->Btn_EntQry, Qt::LeftButton);
    authors->M_author_name->setPlainText(QStringLiteral("Smith"));
    findAuthorDuplicates();
    mergeRow(0, true);
    ASSERT_EQ(reported(), "");
    EXPECT_TRUE(authors->enteringCriteria());
    EXPECT_FALSE(authors->Sqlite3DS_authors.active());
    EXPECT_EQ(authors->M_author_name->toPlainText().toStdString(), "Smith");
}

TEST_P(DuplicatesTest, NotTheSameSurvivesARestartAndGoesWithARename) {
    findAuthorDuplicates();
    QTableView* list = duplicates->LV_pairs;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 2)).center());
    QTest::mouseClick(duplicates->Btn_NotSame, Qt::LeftButton);
    ASSERT_EQ(reported(), "");
    EXPECT_EQ(pairs(), (std::vector<std::string>{"exact 12 John Smith / 20 Smith, John"}));
    EXPECT_EQ(q("select kind || ' ' || key1 || ' ' || name1 || ' ' || key2 || ' ' || name2 from jovapp_not_duplicates"),
              "authors 3 Ann O'Neil 21 Ann ONeil");
    EXPECT_EQ(q("select version from jovapp_schema where object = 'jovapp_not_duplicates'"), "1");

    // The next start.
    duplicates.reset();
    makeDuplicatesWindow();
    findAuthorDuplicates();
    EXPECT_EQ(pairs(), (std::vector<std::string>{"exact 12 John Smith / 20 Smith, John"}));
    subjects->showWindow();
    QTest::mouseClick(subjects->Btn_Duplicates, Qt::LeftButton);
    EXPECT_EQ(pairs().size(), 1u) << "a mark of authors is none of subjects";

    // Renamed (the fold is the same), the pair is offered again.
    execSql(db(), "update authors set author_name = 'Ann  ONeil' where pk_authors = 21");
    findAuthorDuplicates();
    EXPECT_EQ(pairs(),
              (std::vector<std::string>{"exact 12 John Smith / 20 Smith, John", "near 3 Ann O'Neil / 21 Ann  ONeil"}));

    // The marks are the program's own: "jov_new_db --remove-extras" takes them out.
    duplicates.reset();
    destroyWindows();
    const std::vector<RemovedExtra> removed = removeExtras(db());
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_TRUE(removed[0].name == "jovapp_not_duplicates" || removed[1].name == "jovapp_not_duplicates");
    EXPECT_EQ(q("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
}

TEST_P(DuplicatesTest, AFileWithoutMarksIsNotChangedByListing) {
    const std::string before = readFile(db());
    findAuthorDuplicates();
    EXPECT_EQ(readFile(db()), before);
    EXPECT_EQ(q("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
}

TEST_P(DuplicatesTest, TheControlsStandAtTheirPlacesAndGrowWithTheFont) {
    QWidget* content = duplicates->content();
    for (const ControlSpec& c : Tduplicates::controls()) {
        auto* w = content->findChild<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.place) << c.name;
    }
    EXPECT_EQ(duplicates->Btn_KeepFirst->nextInFocusChain(), duplicates->Btn_KeepSecond);
    EXPECT_EQ(duplicates->Btn_Close->text().toStdString(), "&Close");

    duplicates->setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    std::vector<QWidget*> shown;
    for (QWidget* w : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            shown.push_back(w);
    for (QWidget* a : shown) {
        const std::string name = a->objectName().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), duplicates->clientSize()).contains(a->geometry())) << name;
        if (auto* b = qobject_cast<QPushButton*>(a)) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << name;
        }
        for (QWidget* b : shown) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << name << " / " << b->objectName().toStdString();
            }
        }
    }
}

TEST_P(DuplicatesTest, ReadsWholeAtEveryFontOnA1024x768Screen) {
    desktop.available = QRect(0, 0, 1024, 768);
    findAuthorDuplicates();
    for (const int size : {4, 8, 12, 16, 24, 96}) {
        duplicates->setFont(QFont(designFont().family(), size));
        duplicates->hide();
        duplicates->showWindow();
        QApplication::processEvents();
        std::string problems;
        for (const std::string& p : layoutProblems(*duplicates))
            problems += "\n  " + p;
        EXPECT_TRUE(problems.empty()) << size << problems;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DuplicatesTest, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
