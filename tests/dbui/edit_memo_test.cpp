#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "tests/dbui/dbui_fixture.h"

#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <functional>

namespace jov::test {
namespace {

// A dataset with a memo bound to its notes, shown.
struct NotesMemo {
    explicit NotesMemo(std::unique_ptr<TableDataset> dataset) : ds(std::move(dataset)), src(ds.get()) {
        bind(memo, src, "notes");
    }
    std::unique_ptr<TableDataset> ds;
    DataSource src;
    DBMemo memo;
};

class EditMemoTest : public DbuiTest {
protected:
    // The notes of the first author as the file holds them.
    std::string firstNotesInFile() const { return querySql(file(), "select notes from authors where pk_authors = 1"); }
};

// A value as the tests compare it: its display text, or "<null>".
std::string shown(const Value& v) {
    return isNull(v) ? "<null>" : displayText(v);
}

TEST_F(EditMemoTest, EditShowsTheCurrentRowAndFollowsNavigation) {
    auto ds = table("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    DBEdit edit;
    bind(edit, src, "AUTHOR_NAME"); // names match without regard to case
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
    bind(edit, i, "article_title");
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
    auto ds = opened("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    DBEdit edit;
    DBMemo memo;
    DBEdit other; // a second control on the same field sees the typing
    bind(edit, src, "author_name");
    bind(other, src, "author_name");
    bind(memo, src, "notes");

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
    EXPECT_EQ(errors(), "");
}

// Escape in a bound edit or memo puts back its own field as it was before the user typed into it;
// what was typed into the other fields of the row stays. With nothing left changed, an edited row
// is in browse mode again.
TEST_F(EditMemoTest, EscapePutsBackTheControlsOwnField) {
    auto ds = opened("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    DBEdit edit;
    DBMemo memo;
    bind(edit, src, "author_name");
    bind(memo, src, "notes");

    struct Case {
        const char* what;
        std::function<void()> before; // brings the row where the user types
        QWidget* escapeIn;
        const char* name; // the row's fields after Escape; "<null>" for null
        const char* notes;
        DatasetState state;
    };
    const Case cases[] = {
        {"Escape in the edit", [] {}, &edit, "Ada Lane", "firsty", DatasetState::Edit},
        {"Escape in the memo", [] {}, &memo, "Ada Lanex", "first", DatasetState::Edit},
        {"Escape in a row typed into earlier", [&] { QTest::keyClicks(&edit, "-"); }, &edit, "Ada Lane", "firsty",
         DatasetState::Edit},
        {"Escape in a new row", [&] { ds->insert(); }, &edit, "<null>", "y", DatasetState::Insert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ds->first();
        c.before();
        edit.end(false);
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&edit, "x");
        QTest::keyClicks(&memo, "y");
        QTest::keyClick(c.escapeIn, Qt::Key_Escape);
        EXPECT_EQ(ds->state(), c.state);
        EXPECT_EQ(shown(ds->fieldValue("author_name")), c.name);
        EXPECT_EQ(shown(ds->fieldValue("notes")), c.notes);
        EXPECT_EQ(edit.text().toStdString(), isNull(ds->fieldValue("author_name")) ? "" : c.name);
        EXPECT_EQ(memo.text().toStdString(), c.notes);
        ds->cancel();
    }
    EXPECT_EQ(ds->recordCount(), 3);

    // Escape in each control that was typed into leaves nothing changed: the row is in browse mode.
    QTest::keyClicks(&edit, "x");
    QTest::keyClicks(&memo, "y");
    QTest::keyClick(&edit, Qt::Key_Escape);
    QTest::keyClick(&memo, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(edit.text(), "Ada Lane");
    EXPECT_EQ(memo.text(), "first");

    // Typing that was posted is not put back; in browse mode Escape changes nothing.
    edit.end(false);
    QTest::keyClicks(&edit, "z");
    ds->post();
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(text(ds->fieldValue("author_name")), "Ada Lanez");
    EXPECT_EQ(ds->pendingCount(), 1u);

    // The navigator's cancel still drops the whole edit, and leaves Escape nothing to put back.
    DBNavigator nav;
    nav.setDataSource(&src);
    nav.show();
    QTest::keyClicks(&edit, "x");
    QTest::keyClicks(&memo, "y");
    QTest::mouseClick(nav.button(DBNavigator::Cancel), Qt::LeftButton);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(edit.text(), "Ada Lanez");
    EXPECT_EQ(memo.text(), "first");
    QTest::keyClicks(&memo, "w");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(text(ds->fieldValue("author_name")), "Ada Lanez");
    EXPECT_EQ(errors(), "");
}

// The value put back is the one the row held, of the type it had: a key held as text in an
// integer column, and a field whose typed text the integer field refused.
TEST_F(EditMemoTest, EscapePutsBackTheValueAsItWasHeld) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBEdit author, line, title;
    bind(author, src, "cod_author"); // '2', as text
    bind(line, src, "line");
    bind(title, src, "article_title");
    title.end(false);
    QTest::keyClicks(&title, " and boilers");
    author.selectAll();
    QTest::keyClicks(&author, "5");
    line.selectAll();
    QTest::keyClicks(&line, "1o2");
    QTest::keyClick(&author, Qt::Key_Escape);
    QTest::keyClick(&line, Qt::Key_Escape);
    EXPECT_EQ(ds->fieldValue("cod_author"), Value{std::string("2")});
    EXPECT_EQ(ds->fieldValue("line"), Value{std::int64_t{1}});
    EXPECT_EQ(author.text(), "2");
    EXPECT_EQ(line.text(), "1");
    ds->post(); // the refused text is gone with its Escape
    ds->applyUpdates();
    EXPECT_EQ(querySql(file(), "select typeof(cod_author) || ' ' || cod_author || ' ' || line || ' ' || "
                               "article_title from jov_idx where pk_jov_idx = 10"),
              "text 2 1 Steam engines and boilers");
    EXPECT_EQ(errors(), "");
}

TEST_F(EditMemoTest, MemoKeepsTheFieldsCrLfLineBreaks) {
    execSql(file(), "update authors set notes = 'one' || char(13, 10) || 'two' where pk_authors = 1;"
                    "update authors set notes = 'three' || char(10) || 'four' where pk_authors = 2;");
    NotesMemo notes(opened("Sqlite3DS_authors", "authors"));
    auto& [ds, src, memo] = notes;
    EXPECT_EQ(memo.toPlainText(), "one\ntwo");

    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "more");
    EXPECT_EQ(text(ds->fieldValue("notes")), "one\r\ntwo\r\nmore");
    EXPECT_EQ(memo.toPlainText(), "one\ntwo\nmore");
    ds->post();
    ds->applyUpdates();
    EXPECT_EQ(firstNotesInFile(), "one\r\ntwo\r\nmore");

    // A field with LF line breaks keeps them.
    ds->next();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "five");
    EXPECT_EQ(text(ds->fieldValue("notes")), "three\nfour\nfive");
    EXPECT_EQ(errors(), "");
}

// What the memo writes back is the stored text with the typed change only: no-break spaces, line
// and paragraph separators and every line break (CR LF, LF, a lone CR) stay as they were.
TEST_F(EditMemoTest, MemoWritesBackTheFieldWithOnlyTheTypedChange) {
    const QString nbsp(QChar(0x00A0)), ls(QChar(0x2028)), ps(QChar(0x2029));
    struct Case {
        const char* what;
        QString stored;
        int line, column; // where the cursor is put, in the editor's lines
        std::function<void(DBMemo&)> type;
        QString expected;
    };
    auto keys = [](const char* typed) { return [typed](DBMemo& m) { QTest::keyClicks(&m, typed); }; };
    auto key = [](Qt::Key k) { return [k](DBMemo& m) { QTest::keyClick(&m, k); }; };
    auto newLine = [](const char* typed) {
        return [typed](DBMemo& m) {
            QTest::keyClick(&m, Qt::Key_Return);
            QTest::keyClicks(&m, typed);
        };
    };
    const QString mixed = "one\r\ntwo\nthree\r\nfour";
    const Case cases[] = {
        {"no-break spaces", "Mr" + nbsp + "Lane, 12" + nbsp + "mm", 0, 2, keys("."),
         "Mr." + nbsp + "Lane, 12" + nbsp + "mm"},
        {"a lone CR", "one\rtwo", 1, 3, keys("!"), "one\rtwo!"},
        {"a lone CR, a new line", "one\rtwo", 1, 3, newLine("six"), "one\rtwo\rsix"},
        {"a line separator", "up" + ls + "down", 0, 7, keys("s"), "up" + ls + "downs"},
        {"a paragraph separator", "up" + ps + "down", 1, 4, keys("s"), "up" + ps + "downs"},
        {"mixed, typed in a line", mixed, 1, 1, keys("w"), "one\r\ntwwo\nthree\r\nfour"},
        {"mixed, typed at the end", mixed, 3, 4, keys("s"), mixed + "s"},
        {"mixed, a new line at the end", mixed, 3, 4, newLine("five"), mixed + "\r\nfive"},
        {"mixed, a new line inside", mixed, 1, 3, newLine("and"), "one\r\ntwo\r\nand\nthree\r\nfour"},
        {"mixed, a line break taken out", mixed, 2, 0, key(Qt::Key_Backspace), "one\r\ntwothree\r\nfour"},
        {"mixed, a new line between two kinds of break", "a\n\r\nb", 1, 0, key(Qt::Key_Return), "a\n\r\n\r\nb"},
        {"LF only, a new line", "three\nfour", 1, 4, newLine("five"), "three\nfour\nfive"},
        {"CR LF, a new line", "one\r\ntwo", 1, 3, newLine("more"), "one\r\ntwo\r\nmore"},
        {"a trailing lone CR", "end\r", 0, 3, keys("s"), "ends\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NotesMemo notes(opened("Sqlite3DS_authors", "authors"));
        auto& [ds, src, memo] = notes;
        ds->edit();
        ds->setFieldValue("notes", c.stored.toStdString());
        ds->post();
        EXPECT_EQ(memo.text(), c.stored);
        QTextCursor cursor(memo.document()->findBlockByNumber(c.line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.column);
        memo.setTextCursor(cursor);
        c.type(memo);
        EXPECT_EQ(QString::fromStdString(text(ds->fieldValue("notes"))), c.expected);
        EXPECT_EQ(memo.text(), c.expected);
        ds->post();
        ds->applyUpdates();
        EXPECT_EQ(QString::fromStdString(firstNotesInFile()), c.expected);
    }
    EXPECT_EQ(errors(), "");
}

// Keys typed one after another land one after another: the memo does not load the field again
// under the cursor while the user types into a field that holds other line breaks than LF.
TEST_F(EditMemoTest, TypingIntoAMemoKeepsTheCursorWhereTheUserTypes) {
    execSql(file(), "update authors set notes = 'one' || char(13) || 'two' || char(13, 10) || 'three' "
                    "where pk_authors = 1;");
    NotesMemo notes(opened("Sqlite3DS_authors", "authors"));
    auto& [ds, src, memo] = notes;
    QTextCursor cursor(memo.document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 1);
    memo.setTextCursor(cursor);
    QTest::keyClicks(&memo, "wi");
    ds->post(); // the row redisplays
    QTest::keyClicks(&memo, "n");
    EXPECT_EQ(text(ds->fieldValue("notes")), "one\rtwinwo\r\nthree");
}

TEST_F(EditMemoTest, WithoutAutoEditOrOverAClosedDatasetTypingChangesNothing) {
    auto ds = opened("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    src.setAutoEdit(false);
    DBEdit edit;
    DBMemo memo;
    bind(edit, src, "author_name");
    bind(memo, src, "notes");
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

// A one-line edit keeps every character of its field too, line breaks included.
TEST_F(EditMemoTest, EditWritesBackTheFieldWithOnlyTheTypedChange) {
    const QString stored = QString("Mr") + QChar(0x00A0) + "Lane\r\nand\rco" + QChar(0x2028) + "\n";
    auto ds = opened("Sqlite3DS_authors", "authors");
    ds->edit();
    ds->setFieldValue("author_name", stored.toStdString());
    ds->post();
    DataSource src(ds.get());
    DBEdit edit;
    bind(edit, src, "author_name");
    EXPECT_EQ(edit.text(), stored);
    edit.end(false);
    QTest::keyClicks(&edit, "s");
    EXPECT_EQ(QString::fromStdString(text(ds->fieldValue("author_name"))), stored + "s");
}

TEST_F(EditMemoTest, ALongValueIsShownAndKeptWhole) {
    std::string longText(40000, 'a');
    for (std::size_t i = 0; i < longText.size(); i += 100)
        longText[i] = 'b';
    execSql(file(),
            "update authors set author_name = '" + longText + "', notes = '" + longText + "' where pk_authors = 1;");
    auto ds = opened("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    DBEdit edit;
    DBMemo memo;
    bind(edit, src, "author_name");
    bind(memo, src, "notes");
    EXPECT_EQ(edit.text().size(), 40000);
    EXPECT_EQ(edit.text().toStdString(), longText);
    EXPECT_TRUE(memo.text().toStdString() == longText);
    // Shown whole, in lines of a few thousand characters (see the next test).
    EXPECT_TRUE(memo.toPlainText().remove(QLatin1Char('\n')).toStdString() == longText);

    // Typing at the end of it keeps every character.
    edit.setCursorPosition(edit.text().size());
    QTest::keyClick(&edit, Qt::Key_Z);
    EXPECT_EQ(text(ds->fieldValue("author_name")), longText + "z");
    ds->post();
    ds->applyUpdates();
    EXPECT_EQ(querySql(file(), "select length(author_name) from authors where pk_authors = 1"), "40001");
}

// A value of a million characters without a blank or a line break shows at once: the memo shows
// it in lines of a few thousand characters, ended by soft breaks that are no part of the value.
// Typing anywhere in it writes back every character with only what was typed.
TEST_F(EditMemoTest, AValueOfAMillionCharactersWithoutABlankIsShownAndKept) {
    const QString stored = QString(1'000'000, QLatin1Char('x')) + QStringLiteral("\r\nend ") +
                           QString(3500, QLatin1Char('y')) + QStringLiteral(" ") + QString(5000, QLatin1Char('z'));
    execSql(file(), "update authors set notes = '" + stored.toStdString() + "' where pk_authors = 1;");
    auto ds = opened("Sqlite3DS_authors", "authors");
    DataSource src(ds.get());
    DBMemo memo;
    memo.resize(770, 80);
    bind(memo, src, "notes");
    memo.grab();
    EXPECT_EQ(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_TRUE(memo.text() == stored);
    const QStringList lines = memo.toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.join(QString()) == QString(stored).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    for (const QString& line : lines)
        EXPECT_LE(line.size(), EditorText::softLineLength);
    // The line of y's and z's is broken after its blank.
    EXPECT_TRUE(lines.contains("end " + QString(3500, QLatin1Char('y')) + " "));

    struct Case {
        const char* what;
        int block, column; // where the cursor goes, in the editor's lines
        Qt::Key key;
        int at; // where the key lands in the value
    };
    const Case cases[] = {
        {"at the very beginning", 0, 0, Qt::Key_A, 0},
        {"at the end of a soft line", 0, 4096, Qt::Key_A, 4096},
        {"at the start of the next", 1, 0, Qt::Key_A, 4096},
        {"far inside", 100, 7, Qt::Key_A, 100 * 4096 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTextCursor cursor(memo.document()->findBlockByNumber(c.block));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.column);
        memo.setTextCursor(cursor);
        QTest::keyClick(&memo, c.key);
        EXPECT_TRUE(QString::fromStdString(text(ds->fieldValue("notes"))) ==
                    QString(stored).insert(c.at, QLatin1Char('a')));
        ds->cancel();
    }

    // Backspace over a soft break joins two of the memo's lines and takes nothing from the value.
    QTextCursor cursor(memo.document()->findBlockByNumber(1));
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_TRUE(QString::fromStdString(text(ds->fieldValue("notes"))) == stored);
    QTest::keyClick(&memo, Qt::Key_B);
    ds->post();
    ds->applyUpdates();
    EXPECT_TRUE(QString::fromStdString(firstNotesInFile()) == QString(stored).insert(4096, QLatin1Char('b')));
    EXPECT_EQ(errors(), "");
}

// A query that found nothing leaves the controls over no row: what the user types there starts
// an insert, as the navigator's insert does, and the text typed stays on screen and in the row.
TEST_F(EditMemoTest, TypingIntoAnEmptyResultStartsAnInsert) {
    for (bool intoMemo : {false, true}) {
        SCOPED_TRACE(intoMemo ? "typed into the memo" : "typed into the edit");
        auto ds = table("Sqlite3DS_authors", "authors");
        ds->setAutoKey(true);
        ds->setSql("select * from authors where author_name = 'nobody'");
        ds->open();
        ASSERT_EQ(ds->recordCount(), 0);
        DataSource src(ds.get());
        DBEdit key, name;
        DBMemo notes;
        bind(key, src, "pk_authors");
        bind(name, src, "author_name");
        bind(notes, src, "notes");

        QWidget* first = intoMemo ? static_cast<QWidget*>(&notes) : &name;
        QTest::keyClicks(first, "Di");
        EXPECT_EQ(ds->state(), DatasetState::Insert);
        EXPECT_EQ(ds->recordCount(), 1);
        EXPECT_EQ(key.text(), "4");
        EXPECT_EQ(intoMemo ? notes.text() : name.text(), "Di");
        QTest::keyClicks(intoMemo ? static_cast<QWidget*>(&name) : &notes, "Moss");
        EXPECT_EQ(shown(ds->fieldValue("author_name")), intoMemo ? "Moss" : "Di");
        EXPECT_EQ(shown(ds->fieldValue("notes")), intoMemo ? "Di" : "Moss");

        ds->post();
        ds->applyUpdates();
        EXPECT_EQ(querySql(file(), "select pk_authors || ' ' || author_name || ' ' || notes from authors "
                                   "where pk_authors = 4"),
                  intoMemo ? "4 Moss Di" : "4 Di Moss");
        execSql(file(), "delete from authors where pk_authors = 4");
    }
    EXPECT_EQ(errors(), "");
}

// An insert that typing began, with every field back to empty, is dropped rather than posted:
// the user only typed and took it back. An insert the navigator began is the user's own choice.
TEST_F(EditMemoTest, AnInsertBegunByTypingAndEmptiedAgainIsNeverPosted) {
    struct Case {
        const char* what;
        std::function<void(TableDataset&, DBEdit&, DBMemo&)> undo; // takes the typing back, then ends it
        int rows;                                                  // left in the dataset
    };
    const Case cases[] = {
        {"erased, then posted",
         [](TableDataset& ds, DBEdit& edit, DBMemo& memo) {
             QTest::keyClick(&edit, Qt::Key_Backspace);
             QTest::keyClick(&edit, Qt::Key_Backspace);
             memo.selectAll();
             QTest::keyClick(&memo, Qt::Key_Delete);
             ds.post();
         },
         0},
        {"erased, then the row left",
         [](TableDataset& ds, DBEdit& edit, DBMemo& memo) {
             edit.clear();
             emit edit.textEdited({});
             memo.selectAll();
             QTest::keyClick(&memo, Qt::Key_Backspace);
             ds.first();
         },
         0},
        {"Escape in each control",
         [](TableDataset&, DBEdit& edit, DBMemo& memo) {
             QTest::keyClick(&edit, Qt::Key_Escape);
             QTest::keyClick(&memo, Qt::Key_Escape);
         },
         0},
        {"one field kept, then posted",
         [](TableDataset& ds, DBEdit&, DBMemo& memo) {
             memo.selectAll();
             QTest::keyClick(&memo, Qt::Key_Delete);
             ds.post();
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ds = table("Sqlite3DS_authors", "authors");
        ds->setAutoKey(true);
        ds->setSql("select * from authors where 0");
        ds->open();
        DataSource src(ds.get());
        DBEdit edit;
        DBMemo memo;
        bind(edit, src, "author_name");
        bind(memo, src, "notes");
        QTest::keyClicks(&edit, "Di");
        QTest::keyClicks(&memo, "x");
        ASSERT_EQ(ds->state(), DatasetState::Insert);
        c.undo(*ds, edit, memo);
        EXPECT_EQ(ds->state(), DatasetState::Browse);
        EXPECT_EQ(ds->recordCount(), c.rows);
        EXPECT_EQ(ds->pendingCount(), std::size_t(c.rows));
        EXPECT_EQ(edit.text(), c.rows ? "Di" : "");
        EXPECT_EQ(memo.text(), "");
    }

    // The navigator's insert posts a row with nothing typed into it, as it always did.
    auto ds = table("Sqlite3DS_authors", "authors");
    ds->setSql("select * from authors where 0");
    ds->open();
    ds->insert();
    ds->post();
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->pendingCount(), 1u);
    EXPECT_EQ(errors(), "");
}

TEST_F(EditMemoTest, ATextThatAnIntegerFieldRefusesIsReportedAtPost) {
    auto ds = opened("Sqlite3DS_jov_idx", "jov_idx");
    DataSource src(ds.get());
    DBEdit edit;
    bind(edit, src, "issue");
    edit.selectAll();
    QTest::keyClicks(&edit, "1o2");
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(edit.text(), "1o2"); // what was typed stays on screen
    EXPECT_THROW(ds->post(), std::exception);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
}

} // namespace
} // namespace jov::test
