#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "tests/dbui/dbui_fixture.h"

#include <QTest>

namespace jov::test {
namespace {

using EditMemoTest = DbuiTest;

TEST_F(EditMemoTest, EditShowsTheCurrentRowAndFollowsNavigation) {
    auto ds = table("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    DBEdit edit;
    edit.setDataSource(&src);
    edit.setDataField("AUTHOR_NAME"); // names match without regard to case
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(edit.isReadOnly());

    ds->open();
    EXPECT_EQ(edit.text(), "Ada Lane");
    EXPECT_FALSE(edit.isReadOnly());
    ds->next();
    EXPECT_EQ(edit.text(), "Bo Marsh");
    ds->last();
    EXPECT_EQ(edit.text(), "Cy North");

    ds->close();
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(EditMemoTest, FieldAndSourceSetAtRunTime) {
    auto authors = table("Sqlite3DS_authors", "authors");
    auto idx = table("Sqlite3DS_jov_idx", "jov_idx");
    authors->open();
    idx->open();
    DataSource a(authors.get()), i(idx.get());
    DBEdit edit;
    DBMemo memo;
    edit.setDataSource(&a);
    memo.setDataSource(&a);
    edit.setDataField("pk_authors");
    memo.setDataField("Notes");
    EXPECT_EQ(edit.text(), "1");
    EXPECT_EQ(memo.text(), "first");

    edit.setDataField("author_name");
    EXPECT_EQ(edit.text(), "Ada Lane");
    edit.setDataSource(&i);
    edit.setDataField("article_title");
    memo.setDataSource(&i);
    EXPECT_EQ(edit.text(), "Steam engines");
    EXPECT_EQ(memo.text(), "n1");

    // The edit follows its new source only.
    authors->next();
    EXPECT_EQ(edit.text(), "Steam engines");
    idx->next();
    EXPECT_EQ(edit.text(), "Lathes");
    EXPECT_EQ(memo.text(), ""); // a null shows as nothing

    // A field the dataset does not have shows nothing and takes no typing.
    edit.setDataField("no_such_field");
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(EditMemoTest, TypingStartsAnEditAndFillsTheBuffer) {
    auto ds = table("Sqlite3DS_authors", "authors");
    ds->open();
    DataSource src(ds.get());
    DBEdit edit;
    DBMemo memo;
    DBEdit other; // a second control on the same field sees the typing
    edit.setDataSource(&src);
    edit.setDataField("author_name");
    other.setDataSource(&src);
    other.setDataField("author_name");
    memo.setDataSource(&src);
    memo.setDataField("notes");
    edit.show();
    memo.show();

    ASSERT_EQ(ds->state(), DatasetState::Browse);
    edit.setCursorPosition(edit.text().size());
    QTest::keyClicks(&edit, "ce");
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(edit.text(), "Ada Lanece");
    EXPECT_EQ(text(ds->fieldValue("author_name")), "Ada Lanece");
    EXPECT_EQ(other.text(), "Ada Lanece");

    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "line two");
    EXPECT_EQ(text(ds->fieldValue("notes")), "first\nline two");

    ds->post();
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    ds->next();
    ds->prior();
    EXPECT_EQ(edit.text(), "Ada Lanece");
    EXPECT_EQ(memo.toPlainText(), "first\nline two");

    // Cancel brings back what the row holds.
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    ds->cancel();
    EXPECT_EQ(edit.text(), "Ada Lanece");
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(EditMemoTest, EscapeCancelsTheEditInProgress) {
    auto ds = table("Sqlite3DS_authors", "authors");
    ds->open();
    DataSource src(ds.get());
    DBEdit edit;
    DBMemo memo;
    edit.setDataSource(&src);
    edit.setDataField("author_name");
    memo.setDataSource(&src);
    memo.setDataField("notes");
    edit.show();
    memo.show();

    // In either control, Escape drops the typing of both and leaves the row as it was.
    for (QWidget* control : {static_cast<QWidget*>(&edit), static_cast<QWidget*>(&memo)}) {
        QTest::keyClicks(&edit, "x");
        QTest::keyClicks(&memo, "y");
        ASSERT_EQ(ds->state(), DatasetState::Edit);
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_EQ(ds->state(), DatasetState::Browse);
        EXPECT_EQ(edit.text(), "Ada Lane");
        EXPECT_EQ(memo.toPlainText(), "first");
        EXPECT_EQ(text(ds->fieldValue("author_name")), "Ada Lane");
    }

    // An inserted row not yet posted goes, as with the navigator's cancel.
    ds->insert();
    QTest::keyClicks(&edit, "New One");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->pendingCount(), 0u);

    // In browse mode Escape changes nothing.
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(EditMemoTest, MemoKeepsTheFieldsCrLfLineBreaks) {
    execSql(file(), "update authors set notes = 'one' || char(13, 10) || 'two' where pk_authors = 1;"
                    "update authors set notes = 'three' || char(10) || 'four' where pk_authors = 2;");
    auto ds = table("Sqlite3DS_authors", "authors");
    ds->open();
    DataSource src(ds.get());
    DBMemo memo;
    memo.setDataSource(&src);
    memo.setDataField("notes");
    memo.show();
    EXPECT_EQ(memo.toPlainText(), "one\ntwo");

    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "more");
    EXPECT_EQ(text(ds->fieldValue("notes")), "one\r\ntwo\r\nmore");
    EXPECT_EQ(memo.toPlainText(), "one\ntwo\nmore");
    ds->post();
    ds->applyUpdates();
    EXPECT_EQ(querySql(file(), "select notes from authors where pk_authors = 1"), "one\r\ntwo\r\nmore");

    // A field with LF line breaks keeps them.
    ds->next();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "five");
    EXPECT_EQ(text(ds->fieldValue("notes")), "three\nfour\nfive");
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(EditMemoTest, WithoutAutoEditOrOverAClosedDatasetTypingChangesNothing) {
    auto ds = table("Sqlite3DS_authors", "authors");
    ds->open();
    DataSource src(ds.get());
    src.setAutoEdit(false);
    DBEdit edit;
    DBMemo memo;
    edit.setDataSource(&src);
    edit.setDataField("author_name");
    memo.setDataSource(&src);
    memo.setDataField("notes");
    edit.show();
    QTest::keyClicks(&edit, "zz");
    QTest::keyClicks(&memo, "zz");
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(edit.text(), "Ada Lane");
    EXPECT_EQ(memo.toPlainText(), "first");

    ds->close();
    QTest::keyClicks(&edit, "zz");
    QTest::keyClicks(&memo, "zz");
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(memo.toPlainText(), "");
}

TEST_F(EditMemoTest, ALongValueIsShownAndKeptWhole) {
    std::string longText(40000, 'a');
    for (std::size_t i = 0; i < longText.size(); i += 100)
        longText[i] = 'b';
    execSql(file(),
            "update authors set author_name = '" + longText + "', notes = '" + longText + "' where pk_authors = 1;");
    auto ds = table("Sqlite3DS_authors", "authors");
    ds->open();
    DataSource src(ds.get());
    DBEdit edit;
    DBMemo memo;
    edit.setDataSource(&src);
    edit.setDataField("author_name");
    memo.setDataSource(&src);
    memo.setDataField("notes");
    EXPECT_EQ(edit.text().size(), 40000);
    EXPECT_EQ(edit.text().toStdString(), longText);
    EXPECT_EQ(memo.toPlainText().toStdString(), longText);

    // Typing at the end of it keeps every character.
    edit.setCursorPosition(edit.text().size());
    QTest::keyClick(&edit, Qt::Key_Z);
    EXPECT_EQ(text(ds->fieldValue("author_name")), longText + "z");
    ds->post();
    ds->applyUpdates();
    EXPECT_EQ(querySql(file(), "select length(author_name) from authors where pk_authors = 1"), "40001");
}

TEST_F(EditMemoTest, ATextThatAnIntegerFieldRefusesIsReportedAtPost) {
    auto ds = table("Sqlite3DS_jov_idx", "jov_idx");
    ds->open();
    DataSource src(ds.get());
    DBEdit edit;
    edit.setDataSource(&src);
    edit.setDataField("issue");
    edit.selectAll();
    QTest::keyClicks(&edit, "1o2");
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(edit.text(), "1o2"); // what was typed stays on screen
    EXPECT_THROW(ds->post(), std::exception);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
}

} // namespace
} // namespace jov::test
