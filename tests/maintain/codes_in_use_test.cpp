// The codes of the index lines: an author or a subject that lines use cannot be deleted from under
// them, a new one never takes a key that lines still hold, and a line never names an author that
// another program removed meanwhile. On our schema and on a file made by hand, whose view is an
// inner join that would hide such lines.

#include "tests/common/window_fixture.h"

#include "dbui/db_lookup_combo_box.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace jov::test {
namespace {

class CodesInUseTest : public MaintainOnBothFiles {
protected:
    void SetUp() override {
        MaintainTest::SetUp();
        authors->showWindow();
        subjects->showWindow();
        jov_idx->showWindow();
    }
    // Makes the row with that key current in a window's dataset.
    static void goToKey(TableDataset& ds, std::int64_t key) {
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.value(r, 0) == Value{key}) {
                ds.setRecNo(r);
                return;
            }
        ADD_FAILURE() << "no row with key " << key;
    }
    void choose(DBLookupComboBox* lookup, const char* text) {
        const int row = lookup->findText(QString::fromLatin1(text));
        ASSERT_GE(row, 0) << text;
        lookup->setCurrentIndex(row);
        emit lookup->activated(row);
    }
    std::string viewAuthors() const { return queryColumn(db(), "select author_name from v_jov_idx order by line"); }
};

// John Smith (12) has three lines, Milling (2) two; Cy_North (9) none.
TEST_P(CodesInUseTest, ADeleteOfANameThatLinesUseIsRefusedBeforeTheQuestionNamingTheCount) {
    struct Case {
        CodeTableWindow* window;
        DBNavigator* navigator;
        std::int64_t key;
        const char* message;
    };
    const Case cases[] = {
        {authors.get(), authors->DBN_authors, 12,
         "3 index lines use \"John Smith\". Merge it into another author (Find duplicates), or change those lines "
         "first"},
        {subjects.get(), subjects->DBN_subjects, 2,
         "2 index lines use \"Milling\". Merge it into another subject (Find duplicates), or change those lines "
         "first"},
    };
    const std::string before = viewAuthors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        desktop.errors.clear();
        desktop.confirmations.clear();
        TableDataset& ds = *static_cast<TableDataset*>(c.window->dataSource->dataset());
        goToKey(ds, c.key);
        c.navigator->button(DBNavigator::Delete)->click();
        ASSERT_EQ(desktop.errors.size(), 1) << reported();
        EXPECT_EQ(desktop.errors[0].toStdString(), c.message);
        EXPECT_TRUE(desktop.confirmations.isEmpty()) << "refused before «Delete record?»";
        EXPECT_EQ(ds.pendingCount(), 0u);
        EXPECT_EQ(ds.fieldValue(c.window->form().keyColumn), Value{c.key});
        // Called without the navigator, the dataset refuses it too.
        EXPECT_THROW(ds.remove(), std::runtime_error);
        EXPECT_EQ(ds.pendingCount(), 0u);
    }
    endProgram();
    EXPECT_EQ(queryValue(db(), "select count(*) from authors where pk_authors = 12"), "1");
    EXPECT_EQ(queryValue(db(), "select count(*) from subjects where pk_subjects = 2"), "1");
    EXPECT_EQ(viewAuthors(), before);
}

TEST_P(CodesInUseTest, ANameThatNoLineUsesIsDeletedAfterTheQuestion) {
    goToKey(authors->Sqlite3DS_authors, 9);
    authors->DBN_authors->button(DBNavigator::Delete)->click();
    EXPECT_EQ(desktop.errors.size(), 0) << reported();
    EXPECT_EQ(desktop.confirmations, QStringList{"Delete record?"});
    endProgram();
    EXPECT_EQ(queryColumn(db(), "select pk_authors from authors order by 1"), "3|7|12");
}

// One line is one line, and a new author pending in the window whose key a line holds already (it was
// chosen for the line before the author was written) is in use too.
TEST_P(CodesInUseTest, OneLineAndANewAuthorsLineCountToo) {
    execSql(db(), "update jov_idx set cod_author = 9 where pk_jov_idx = 2");
    goToKey(authors->Sqlite3DS_authors, 9);
    authors->DBN_authors->button(DBNavigator::Delete)->click();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(desktop.errors[0].toStdString(), "1 index line uses \"Cy_North\". Merge it into another author (Find "
                                               "duplicates), or change that line first");

    authors->DBN_authors->button(DBNavigator::Insert)->click();
    authors->DBM_author_name->setFocus();
    QTest::keyClicks(authors->DBM_author_name, "Eve Pending");
    authors->DBN_authors->button(DBNavigator::Post)->click();
    const Value eve = authors->Sqlite3DS_authors.fieldValue("pk_authors");
    jov_idx->Sqlite3DS_jov_idx.setRecNo(4);
    choose(jov_idx->DBLCB_author_name, "Eve Pending");
    jov_idx->DBN_jov_idx->button(DBNavigator::Post)->click();
    ASSERT_EQ(queryValue(db(), "select cod_author from jov_idx where pk_jov_idx = 5"), displayText(eve));
    authors->DBN_authors->button(DBNavigator::Delete)->click();
    ASSERT_EQ(desktop.errors.size(), 2) << reported();
    EXPECT_TRUE(desktop.errors[1].startsWith("1 index line uses \"Eve Pending\".")) << reported();
}

// Another program removed John Smith (12), the highest key, and left his three lines: the next
// author typed in takes 13, and the lines never show a newcomer's name.
TEST_P(CodesInUseTest, ANewNameTakesAKeyAboveTheCodesThatLinesStillHold) {
    execSql(db(), "delete from authors where pk_authors = 12; delete from subjects where pk_subjects = 8;");
    for (CodeTableWindow* w : std::initializer_list<CodeTableWindow*>{authors.get(), subjects.get()}) {
        QTest::mouseClick(w->Btn_EntQry, Qt::LeftButton);
        QTest::mouseClick(w->Btn_ExecQry, Qt::LeftButton);
    }
    authors->DBN_authors->button(DBNavigator::Insert)->click();
    EXPECT_EQ(authors->Sqlite3DS_authors.fieldValue("pk_authors"), Value{std::int64_t{13}});
    authors->DBM_author_name->setFocus();
    QTest::keyClicks(authors->DBM_author_name, "Second Newcomer");
    authors->DBN_authors->button(DBNavigator::Post)->click();
    subjects->DBN_subjects->button(DBNavigator::Insert)->click();
    EXPECT_EQ(subjects->Sqlite3DS_subjects.fieldValue("pk_subjects"), Value{std::int64_t{9}});
    subjects->DBM_subject->setFocus();
    QTest::keyClicks(subjects->DBM_subject, "New subject");
    subjects->DBN_subjects->button(DBNavigator::Post)->click();
    endProgram();
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx where cod_author = 13"), "0");
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx where cod_subject = 9"), "0");
    EXPECT_EQ(queryValue(db(), "select pk_authors from authors where author_name = 'Second Newcomer'"), "13");
}

// Copy B chose Bob Lathe (7) for line 1, not yet posted; copy A merged him into Ann O'Neil (3). B's
// post keeps the change pending and says why; chosen again, the author is written.
TEST_P(CodesInUseTest, ALineThatNamesAnAuthorAnotherProgramRemovedStaysPendingWithTheReason) {
    TableDataset& lines = jov_idx->Sqlite3DS_jov_idx;
    lines.first();
    choose(jov_idx->DBLCB_author_name, "Bob Lathe");
    execSql(db(), "update jov_idx set cod_author = 3 where cod_author = 7; delete from authors where pk_authors = 7;");
    jov_idx->DBN_jov_idx->button(DBNavigator::Post)->click();
    ASSERT_EQ(desktop.errors.size(), 1) << reported();
    EXPECT_EQ(desktop.errors[0].toStdString(),
              "Sqlite3DS_jov_idx: 1 change was not written to " + db().string() +
                  ":\n- the row with pk_jov_idx = 1: the author with pk_authors = 7 was removed by another program; "
                  "choose the author again.\n\n1 change is kept in the window and not yet in the file; the next "
                  "post or delete tries to write it again.");
    EXPECT_EQ(lines.pendingCount(), 1u);
    EXPECT_EQ(queryValue(db(), "select cod_author from jov_idx where pk_jov_idx = 1"), "12");

    // A new line that names a subject that is gone is held back alone; the other change is written.
    execSql(db(), "delete from subjects where pk_subjects = 8");
    choose(jov_idx->DBLCB_author_name, "Ann O'Neil");
    jov_idx->DBN_jov_idx->button(DBNavigator::Post)->click();
    EXPECT_EQ(desktop.errors.size(), 1) << reported();
    EXPECT_EQ(lines.pendingCount(), 0u);
    EXPECT_EQ(queryValue(db(), "select cod_author from jov_idx where pk_jov_idx = 1"), "3");
    lines.insert();
    lines.setFieldValue("line", Value{std::int64_t{7}});
    lines.setFieldValue("cod_author", Value{std::int64_t{3}});
    lines.setFieldValue("cod_subject", Value{std::int64_t{8}});
    jov_idx->DBN_jov_idx->button(DBNavigator::Post)->click();
    ASSERT_EQ(desktop.errors.size(), 2) << reported();
    EXPECT_NE(desktop.errors[1].indexOf("the new row with pk_jov_idx = 7: the subject with pk_subjects = 8 was "
                                        "removed by another program; choose the subject again."),
              -1)
        << reported();
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx where line = 7"), "0");
}

INSTANTIATE_TEST_SUITE_P(Files, CodesInUseTest, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
