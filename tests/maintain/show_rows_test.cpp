// Rows shown in their window on another window's asking (Find, the check of the index, the
// duplicates window): exactly the lines asked for, an edit in progress written first, and an author
// or subject shown at its row, on our schema and on a hand-made file.

#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"

#include <QLineEdit>

namespace jov::test {
namespace {

class ShowRowsTest : public MaintainTest, public ::testing::WithParamInterface<bool> {
protected:
    void makeDatabase() override {
        if (GetParam())
            makeHandMadeIndex(db());
        else
            MaintainTest::makeDatabase();
    }
    std::string lineKeys() const {
        std::string out;
        const TableDataset& ds = jov_idx->Sqlite3DS_jov_idx;
        for (int r = 0; r < ds.recordCount(); ++r)
            out += (r ? "|" : "") + displayText(ds.value(r, ds.fieldIndex("pk_jov_idx")));
        return out;
    }
};

TEST_P(ShowRowsTest, TheIndexEntryWindowShowsExactlyTheLinesAskedFor) {
    const struct {
        std::string column;
        std::int64_t value;
        std::string keys;
        std::string count;
    } cases[] = {
        {"cod_author", 12, "1|3|6", "3"}, {"cod_subject", 2, "2|5", "2"},
        {"pk_jov_idx", 4, "4", "1"},      {"line", 5, "5", "1"},
        {"cod_author", 99, "", "0"},
    };
    for (const auto& c : cases) {
        jov_idx->showLines(c.column, c.value);
        EXPECT_TRUE(jov_idx->isVisible());
        EXPECT_FALSE(jov_idx->enteringCriteria());
        EXPECT_EQ(lineKeys(), c.keys) << c.column << " = " << c.value;
        EXPECT_EQ(jov_idx->DBE_records_found->text().toStdString(), c.count) << c.column;
    }
    EXPECT_EQ(errors(), "");
}

TEST_P(ShowRowsTest, AnEditInProgressIsWrittenBeforeTheLinesChange) {
    jov_idx->showWindow();
    TableDataset& ds = jov_idx->Sqlite3DS_jov_idx;
    ds.first();
    ds.edit();
    ds.setFieldValue("article_title", Value{std::string("Edited first")});
    jov_idx->showLines("cod_author", 3);
    EXPECT_EQ(lineKeys(), "2|5");
    EXPECT_EQ(queryValue(db(), "select article_title from jov_idx where pk_jov_idx = 1"), "Edited first");
}

TEST_P(ShowRowsTest, FromCriteriaModeTheWindowGoesBackToItsRows) {
    jov_idx->showWindow();
    jov_idx->Btn_EntQryClick();
    ASSERT_TRUE(jov_idx->enteringCriteria());
    jov_idx->showLines("cod_subject", 8);
    EXPECT_FALSE(jov_idx->enteringCriteria());
    EXPECT_TRUE(jov_idx->DBE_line->isVisible());
    EXPECT_EQ(lineKeys(), "3");
}

TEST_P(ShowRowsTest, AnAuthorIsShownAtItsRow) {
    authors->FormShow();
    authors->showRow(7);
    EXPECT_TRUE(authors->isVisible());
    EXPECT_EQ(authors->keyEdit->text().toStdString(), "7");
    // A key that is not among the rows on offer is looked for by a query on the key.
    authors->Btn_EntQryClick();
    authors->keyCriteria->setText("3");
    authors->Btn_ExecQryClick();
    authors->showRow(12);
    EXPECT_EQ(authors->keyEdit->text().toStdString(), "12");
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ShowRowsTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "HandMade" : "OurSchema"; });

} // namespace
} // namespace jov::test
