// A stored text through a real plain-text editor: what the editor is given, and the stored text
// after the user's keys, with every character and line break the user did not touch kept.
#include "dbui/plain_text.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>

namespace jov {
namespace {

const QString nbsp(QChar(0x00A0)), ls(QChar(0x2028)), ps(QChar(0x2029)), frame(QChar(0xFDD0));

using Edit = std::function<void(QPlainTextEdit&)>;

Edit keys(const char* typed) {
    return [typed](QPlainTextEdit& e) { QTest::keyClicks(&e, typed); };
}
Edit key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [k, modifiers](QPlainTextEdit& e) { QTest::keyClick(&e, k, modifiers); };
}
Edit newLine(const char* typed) {
    return [typed](QPlainTextEdit& e) {
        QTest::keyClick(&e, Qt::Key_Return);
        QTest::keyClicks(&e, typed);
    };
}
// Text put in at the cursor in one step, as a paste does.
Edit paste(QString text) {
    return [text](QPlainTextEdit& e) { e.insertPlainText(text); };
}
// Selects count characters to the right of the cursor and types over them.
Edit overtype(int count, const char* typed) {
    return [count, typed](QPlainTextEdit& e) {
        QTextCursor c = e.textCursor();
        c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, count);
        e.setTextCursor(c);
        QTest::keyClicks(&e, typed);
    };
}

TEST(EditorText, TheStoredTextAfterTheUsersKeys) {
    struct Case {
        const char* what;
        QString stored;
        QString shown;    // what the editor is given
        int line, column; // where the cursor is put, in the editor's lines
        Edit edit;
        QString expected;
    };
    const QString mixed = "one\r\ntwo\nthree\r\nfour";
    const Case cases[] = {
        // Every kind of line break is kept, and each is one line of the editor.
        {"LF", "a\nb", "a\nb", 1, 1, keys("c"), "a\nbc"},
        {"CR LF", "a\r\nb", "a\nb", 1, 1, keys("c"), "a\r\nbc"},
        {"a lone CR", "a\rb", "a\nb", 1, 1, keys("c"), "a\rbc"},
        {"a paragraph separator", "a" + ps + "b", "a\nb", 1, 1, keys("c"), "a" + ps + "bc"},
        {"a frame mark of the editor's own", "a" + frame + "b", "a\nb", 1, 1, keys("c"), "a" + frame + "bc"},
        {"a lone CR before a CR LF", "a\r\r\nb", "a\n\nb", 2, 1, keys("c"), "a\r\r\nbc"},
        {"breaks at both ends", "\r\na\r", "\na\n", 1, 1, keys("b"), "\r\nab\r"},
        // No-break spaces and line separators are no line breaks: the editor keeps them.
        {"no-break spaces", "Mr" + nbsp + "Lane, 12" + nbsp + "mm", "Mr" + nbsp + "Lane, 12" + nbsp + "mm", 0, 2,
         keys("."), "Mr." + nbsp + "Lane, 12" + nbsp + "mm"},
        {"a line separator", "up" + ls + "down", "up" + ls + "down", 0, 7, keys("s"), "up" + ls + "downs"},
        // A typed new line takes the text's own kind of break.
        {"no break yet: LF", "one", "one", 0, 3, newLine("two"), "one\ntwo"},
        {"an empty text: LF", "", "", 0, 0, newLine("x"), "\nx"},
        {"LF only: LF", "three\nfour", "three\nfour", 1, 4, newLine("five"), "three\nfour\nfive"},
        {"CR LF: CR LF", "one\r\ntwo", "one\ntwo", 1, 3, newLine("more"), "one\r\ntwo\r\nmore"},
        {"lone CRs only: CR", "one\rtwo", "one\ntwo", 1, 3, newLine("six"), "one\rtwo\rsix"},
        {"lone CRs and a paragraph separator: CR", "a\rb" + ps + "c", "a\nb\nc", 2, 1, newLine("d"),
         "a\rb" + ps + "c\rd"},
        {"lone CRs and LFs: LF", "a\rb\nc", "a\nb\nc", 2, 1, newLine("d"), "a\rb\nc\nd"},
        {"CR LF among lone CRs: CR LF", "a\rb\r\nc", "a\nb\nc", 0, 1, newLine("x"), "a\r\nx\rb\r\nc"},
        {"paragraph separators only: LF", "a" + ps + "b", "a\nb", 1, 1, newLine("c"), "a" + ps + "b\nc"},
        {"a pasted line break takes the text's kind too", "a\r\nb", "a\nb", 1, 1, paste("x\ny\r\nz"),
         "a\r\nbx\r\ny\r\nz"},
        // Only the lines the user touched change.
        {"mixed, typed in a line", mixed, "one\ntwo\nthree\nfour", 1, 1, keys("w"), "one\r\ntwwo\nthree\r\nfour"},
        {"mixed, a new line inside", mixed, "one\ntwo\nthree\nfour", 1, 3, newLine("and"),
         "one\r\ntwo\r\nand\nthree\r\nfour"},
        {"mixed, a line break taken out by Backspace", mixed, "one\ntwo\nthree\nfour", 2, 0, key(Qt::Key_Backspace),
         "one\r\ntwothree\r\nfour"},
        {"mixed, a line break taken out by Delete", mixed, "one\ntwo\nthree\nfour", 0, 3, key(Qt::Key_Delete),
         "onetwo\nthree\r\nfour"},
        {"mixed, typed over two lines", mixed, "one\ntwo\nthree\nfour", 1, 1, overtype(6, "X"), "one\r\ntXee\r\nfour"},
        {"mixed, everything typed over", mixed, "one\ntwo\nthree\nfour", 0, 0, overtype(18, "new"), "new"},
        {"mixed, a typed key undone", mixed, "one\ntwo\nthree\nfour", 1, 1,
         [](QPlainTextEdit& e) {
             QTest::keyClick(&e, Qt::Key_Return);
             QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
         },
         mixed},
        // Between two breaks of different kinds the cursor says where the change is.
        {"a new line after the CR LF of a run", "a\r\n\nb", "a\n\nb", 1, 0, key(Qt::Key_Return), "a\r\n\r\n\nb"},
        {"a new line after the LF of a run", "a\r\n\nb", "a\n\nb", 2, 0, key(Qt::Key_Return), "a\r\n\n\r\nb"},
        {"Backspace on the CR LF of a run", "a\r\n\nb", "a\n\nb", 1, 0, key(Qt::Key_Backspace), "a\nb"},
        {"Backspace on the LF of a run", "a\r\n\nb", "a\n\nb", 2, 0, key(Qt::Key_Backspace), "a\r\nb"},
        {"Delete on the LF of a run", "a\r\n\nb", "a\n\nb", 1, 0, key(Qt::Key_Delete), "a\r\nb"},
        {"a run of equal letters", "aa\rbb\naa", "aa\nbb\naa", 1, 1, keys("b"), "aa\rbbb\naa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorText text;
        const QString shown = text.load(c.stored);
        EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
        EXPECT_EQ(text.stored().toStdString(), c.stored.toStdString());
        QPlainTextEdit editor;
        editor.setPlainText(shown);
        // Every change goes through, as the memo passes each one on.
        QObject::connect(&editor, &QPlainTextEdit::textChanged,
                         [&] { text.update(editor.document()->toRawText(), editor.textCursor().position()); });
        QTextCursor cursor(editor.document()->findBlockByNumber(c.line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.column);
        editor.setTextCursor(cursor);
        c.edit(editor);
        EXPECT_EQ(text.stored().toStdString(), c.expected.toStdString());
    }
}

TEST(EditorText, AnotherTextLoadedForgetsTheBreaksOfTheOneBefore) {
    EditorText text;
    text.load("a\r\nb");
    EXPECT_EQ(text.load("c\nd").toStdString(), "c\nd");
    QPlainTextEdit editor;
    editor.setPlainText("c\nd");
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText("\ne");
    EXPECT_EQ(text.update(editor.document()->toRawText(), editor.textCursor().position()).toStdString(), "c\nd\ne");
}

// The editor's text with every character kept; each of its line breaks a line feed.
TEST(PlainText, KeepsWhatToPlainTextWouldRewrite) {
    const std::pair<QString, QString> cases[] = {
        {"Mr" + nbsp + "Lane", "Mr" + nbsp + "Lane"},
        {"up" + ls + "down", "up" + ls + "down"},
        {"a\nb", "a\nb"},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a" + ps + "b", "a\nb"},
        {"", ""},
        {"end\n", "end\n"},
    };
    for (const auto& [given, expected] : cases) {
        QPlainTextEdit editor;
        editor.setPlainText(given);
        EXPECT_EQ(plainText(&editor).toStdString(), expected.toStdString()) << given.toStdString();
    }
}

} // namespace
} // namespace jov
