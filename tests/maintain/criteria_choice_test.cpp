// An author or subject chosen as a criterion in the index entry window stays the criterion, with
// its name on show, whatever the authors window's queries do to the author lookup's list meanwhile.

#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"
#include "dbui/db_lookup_combo_box.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace jov::test {
namespace {

class CriteriaChoiceTest : public MaintainOnBothFiles {
protected:
    void SetUp() override {
        MaintainTest::SetUp();
        jov_idx->showWindow();
        authors->showWindow();
    }
    void choose(DBLookupComboBox* lookup, const char* text) {
        const int row = lookup->findText(QString::fromLatin1(text));
        ASSERT_GE(row, 0) << text;
        lookup->setCurrentIndex(row);
        emit lookup->activated(row);
    }
    // A query in the authors window, for the names that contain the text ("" for every author).
    void authorsQuery(const char* name) {
        QTest::mouseClick(authors->Btn_EntQry, Qt::LeftButton);
        authors->M_author_name->setPlainText(QString::fromLatin1(name));
        QTest::mouseClick(authors->Btn_ExecQry, Qt::LeftButton);
    }
    std::string keys() const {
        std::string out;
        const TableDataset& ds = jov_idx->Sqlite3DS_jov_idx;
        for (int r = 0; r < ds.recordCount(); ++r)
            out += (r ? "|" : "") + displayText(ds.value(r, 0));
        return out;
    }
    std::string count() const { return jov_idx->DBE_records_found->text().toStdString(); }
};

// John Smith (12) wrote lines 1, 3 and 6; the title of lines 1, 4 and 6 holds "lathe".
TEST_P(CriteriaChoiceTest, AChosenAuthorStaysTheCriterionWhateverTheAuthorsWindowDoes) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        int entries; // in the author lookup when ExecQry is pressed
    };
    const std::vector<Case> cases{
        {"the authors window enters criteria", [this] { QTest::mouseClick(authors->Btn_EntQry, Qt::LeftButton); }, 0},
        {"a query that leaves the author out", [this] { authorsQuery("Ann"); }, 1},
        {"a query that leaves it out, then one that finds it",
         [this] {
             authorsQuery("Bob");
             authorsQuery("Smith");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        authorsQuery("");
        QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
        choose(jov_idx->DBLCB_author_name, "John Smith");
        jov_idx->M_article_title->setPlainText("lathe");
        c.meanwhile();
        ASSERT_EQ(jov_idx->DBLCB_author_name->count(), c.entries);
        EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "John Smith") << "the choice stays on show";
        QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
        EXPECT_EQ(reported(), "");
        EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.sql(), "Select * from jov_idx  where 1 = 1 and cod_author = 12 and "
                                                    "article_title like '%lathe%'");
        EXPECT_EQ(count(), "2");
        EXPECT_EQ(keys(), "1|6");
    }
}

// EntQry ends the choice; so does the user's next one.
TEST_P(CriteriaChoiceTest, EntQryOrAnotherChoiceEndsIt) {
    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    choose(jov_idx->DBLCB_author_name, "John Smith");
    authorsQuery("Ann");
    choose(jov_idx->DBLCB_author_name, "Ann O'Neil");
    authorsQuery("Bob");
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "Ann O'Neil");
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(keys(), "2|5");

    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    choose(jov_idx->DBLCB_author_name, "Bob Lathe");
    authorsQuery("Ann");
    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "Select an author");
    authorsQuery("");
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "Select an author");
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(count(), "6");
    EXPECT_EQ(reported(), "");
}

// A statement that the file rejects brings the criteria back with the choice as it was, list or no.
TEST_P(CriteriaChoiceTest, ARejectedStatementBringsBackTheChoice) {
    QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton);
    choose(jov_idx->DBLCB_author_name, "John Smith");
    choose(jov_idx->DBLCB_subjects, "Clocks");
    authorsQuery("Ann");
    execSql(db(), "alter table jov_idx rename column notes to remarks;");
    jov_idx->M_notes->setPlainText("x");
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_TRUE(desktop.errors[0].contains("no such column: notes")) << reported();
    EXPECT_TRUE(jov_idx->enteringCriteria());
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "John Smith");
    EXPECT_EQ(jov_idx->DBLCB_subjects->text(), "Clocks");

    desktop.errors.clear();
    jov_idx->M_notes->clear();
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(keys(), "3");
}

INSTANTIATE_TEST_SUITE_P(Files, CriteriaChoiceTest, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
