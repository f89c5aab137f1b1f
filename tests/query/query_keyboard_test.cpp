// The query window by the keyboard alone: criteria entry, the labels' access keys, Enter, the tab
// chain, and the keys of print and export; and what a screen reader names each control by.
#include "tests/common/window_fixture.h"

#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <map>
#include <set>

using namespace jov::test;

// Every key press here goes to whichever widget holds the focus, so the window must be the active
// one before a test body runs: QApplication::focusWidget() is null while no window of the
// application is active.
class QueryKeyboardTest : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        win->activateWindow();
        // A fatal failure in SetUp keeps gtest from running the test body, so a desktop that never
        // activates the window gives one clear failure here and not a key press sent to a null
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
    // The target is looked up again at each call, so a press that moves the focus also changes
    // where the next one lands. The key is a plain int so that a caller can compute it from a
    // letter.
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), modifiers);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

TEST_F(QueryKeyboardTest, EntQryAnAuthorAndEnterByKeysAlone) {
    key(Qt::Key_E, Qt::AltModifier); // "&EntQry", which the button shows pressed for a moment
    // An access key clicks the button through a short animation, so the criteria appear only after
    // the event loop has run for a while. A plain check right after the key would come too early.
    QTRY_VERIFY(win->E_words->isVisible());
    EXPECT_EQ(focus(), win->E_words) << "criteria entry starts in the first criterion";
    key(Qt::Key_U, Qt::AltModifier); // "A&uthor(s):"
    ASSERT_EQ(focus(), win->E_author_name);
    QTest::keyClicks(focus(), "Smith");
    key(Qt::Key_Return);
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), "Select * from v_jov_idx  where 1 = 1  AND  author_name like '%Smith%'");
    // The count shown in the window and the number of rows in the data set are read from different
    // places, so both are checked.
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recordCount(), 4);
    EXPECT_TRUE(win->DBM_author_name->isVisible());
    EXPECT_EQ(focus(), win->DBE_line) << "the focus goes on to the result, not to a button";

    // A query that finds nothing gives the criteria back with the focus where it was.
    key(Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(win->E_words->isVisible());
    key(Qt::Key_A, Qt::AltModifier); // "Ye&ar:"
    QTest::keyClicks(focus(), "1800");
    key(Qt::Key_Return);
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
    EXPECT_EQ(focus(), win->E_year);
    // Selects the "1800" that the failed query left in the field, so that typing replaces it.
    // Without this the new digits would join the old ones.
    QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus(), "1990");
    key(Qt::Key_Return);
    EXPECT_EQ(count(), "2");

    // By Tab from Words, the same: the one-line Enter key of every criterion runs the query.
    key(Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(win->E_words->isVisible());
    // Six steps lead from Words over Line, Issue, Year, Month and Page to Author(s). A criterion
    // added to or moved in the tab order changes this number.
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focus(), win->E_author_name);
    QTest::keyClicks(focus(), "Lathe");
    key(Qt::Key_Enter); // the keypad's
    EXPECT_EQ(count(), "2");
}

TEST_F(QueryKeyboardTest, EnterRunsTheQueryFromEveryOneLineCriterionAndNotFromAMemo) {
    QLineEdit* oneLine[] = {win->E_words, win->E_line,        win->E_issue,   win->E_year,    win->E_month,
                            win->E_page,  win->E_author_name, win->E_subject, win->E_key_word};
    for (QLineEdit* e : oneLine) {
        SCOPED_TRACE(e->objectName().toStdString());
        enterCriteria();
        // The log grows with every round of the loop, so the entry is measured against the length
        // just before the press. An entry has three lines: the time with its pattern, the count
        // statement and the result statement. A key handled twice would add six.
        const std::size_t before = crlfLines(log()).size();
        e->setFocus();
        key(Qt::Key_Return);
        EXPECT_EQ(crlfLines(log()).size(), before + 3) << "one press, one entry";
        // Nothing was typed, so the query has no criteria and finds all ten lines of the fixture.
        EXPECT_EQ(count(), "10");
    }
    enterCriteria();
    win->M_notes->setFocus();
    QTest::keyClicks(focus(), "a");
    key(Qt::Key_Return);
    QTest::keyClicks(focus(), "b");
    // Return inside the memo has to stay a line break between the two letters. The criteria still
    // being visible and the data set still being closed show that it did not start the query as
    // well.
    EXPECT_EQ(win->M_notes->toPlainText(), "a\nb");
    EXPECT_TRUE(win->M_notes->isVisible());
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
}

TEST_F(QueryKeyboardTest, EachLabelsAccessKeyGoesToItsControlOnViewAndClashesWithNoButton) {
    // One label serves two controls, the criterion during entry and the data field in the result.
    // Words has no field in the result, hence its null.
    struct Keyed {
        QLabel* label;
        QWidget* criterion;
        QWidget* dataBound;
    };
    const Keyed keyed[] = {
        {win->L_line, win->E_line, win->DBE_line},
        {win->L_issue, win->E_issue, win->DBE_issue},
        {win->L_year, win->E_year, win->DBE_year},
        {win->L_month, win->E_month, win->DBM_month},
        {win->L_page, win->E_page, win->DBE_page},
        {win->L_author_name, win->E_author_name, win->DBM_author_name},
        {win->L_subject, win->E_subject, win->DBM_subject},
        {win->L_key_word, win->E_key_word, win->DBM_key_word},
        {win->L_article_title, win->M_article_title, win->DBM_article_title},
        {win->L_notes, win->M_notes, win->DBM_notes},
        {win->L_words, win->E_words, nullptr},
    };
    // The letter after "&" in each caption of the window, whatever owns it (the popup menu's items
    // answer only while it is open).
    std::map<QChar, QString> owners;
    // Records the access letter of one caption and fails if another owner has it already.
    // "A&uthor(s):" gives 'u'. Letters are folded to lower case because Alt with a letter does not
    // depend on case, and captions without a marked letter are passed over.
    auto take = [&](const QString& caption, const QString& owner) {
        const qsizetype amp = caption.indexOf('&');
        if (amp < 0 || amp + 1 >= caption.size())
            return;
        const QChar letter = caption.at(amp + 1).toLower();
        EXPECT_FALSE(owners.count(letter)) << "Alt+" << QString(letter).toStdString() << " is both "
                                           << owners[letter].toStdString() << " and " << owner.toStdString();
        owners[letter] = owner;
    };
    for (auto* b : win->findChildren<QAbstractButton*>())
        take(b->text(), b->objectName());
    // The button carries this caption only in the grid view, so the search through the buttons
    // above cannot meet it. It is added by hand to keep its letter from being given to another
    // control.
    take("to For&m", "Btn_Browse in the grid view");
    for (const Keyed& k : keyed)
        take(k.label->text(), k.label->objectName());

    enterCriteria();
    for (const Keyed& k : keyed) {
        SCOPED_TRACE(k.label->objectName().toStdString());
        const qsizetype amp = k.label->text().indexOf('&');
        ASSERT_GE(amp, 0);
        // Moves the focus away from the criteria first, so that a label whose key does nothing is
        // noticed and cannot pass on the focus left by an earlier round.
        win->Btn_ExecQry->setFocus();
        // Turns the letter into its key code by its distance from 'a': 'u' is 20 further, and
        // Qt::Key_A + 20 is Qt::Key_U. This holds for the letters a to z only.
        key(Qt::Key_A + (k.label->text().at(amp + 1).toLower().unicode() - 'a'), Qt::AltModifier);
        EXPECT_EQ(focus(), k.criterion);
        EXPECT_EQ(k.label->buddy(), k.criterion);
    }
    run();
    for (const Keyed& k : keyed) {
        if (k.dataBound) {
            // After the query has run, the same labels must point to the data fields. A buddy left
            // on a hidden criterion would make the access key useless in the result.
            EXPECT_EQ(k.label->buddy(), k.dataBound) << k.label->objectName().toStdString();
        }
    }
    win->DBE_line->setFocus();
    key(Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(focus(), win->DBM_author_name) << "the result's text can be reached to be copied";
}

TEST_F(QueryKeyboardTest, TabPassesTheCountAndTheOperatorBoxesWhichAClickStillFocuses) {
    for (bool criteria : {false, true}) {
        SCOPED_TRACE(criteria ? "criteria entry" : "the result");
        if (criteria)
            enterCriteria();
        (criteria ? static_cast<QWidget*>(win->E_words) : win->DBE_line)->setFocus();
        QWidget* const start = focus();
        std::set<QWidget*> reached;
        // The first round is let through although the focus is still on the start. After that the
        // loop ends when Tab returns there, or after 60 presses if the chain never does, which the
        // check below then reports.
        for (int i = 0; i < 60 && (i == 0 || focus() != start); ++i) {
            reached.insert(focus());
            key(Qt::Key_Tab);
        }
        EXPECT_EQ(focus(), start) << "the chain comes round";
        EXPECT_FALSE(reached.count(win->DBE_records_found));
        EXPECT_FALSE(reached.count(win->E_operator2use));
        EXPECT_TRUE(reached.count(win->Btn_ExecQry));
    }
    // Left out of the tab chain does not mean unable to take the focus: both boxes must still
    // accept it from a click.
    QTest::mouseClick(win->E_operator2use, Qt::LeftButton);
    EXPECT_EQ(focus(), win->E_operator2use);
    QTest::mouseClick(win->DBE_records_found, Qt::LeftButton);
    EXPECT_EQ(focus(), win->DBE_records_found);
}

TEST_F(QueryKeyboardTest, CtrlPPrintsAndCtrlEExportsTheResult) {
    EXPECT_EQ(win->MI_Print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(win->MI_Export->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    // From the result's controls, the grid, and the buttons alike.
    QWidget* from[] = {win->DBE_line, win->DBM_notes, win->Btn_ExecQry};
    for (QWidget* w : from) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->setFocus();
        const int printsBefore = desktop.printDialogs;
        const qsizetype exportsBefore = desktop.saveDialogCaptions.size();
        key(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(desktop.printDialogs, printsBefore + 1);
        key(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(desktop.saveDialogCaptions.size(), exportsBefore + 1);
    }
    win->Btn_BrowseClick();
    ASSERT_EQ(focus(), win->DBG_manyrows);
    key(Qt::Key_P, Qt::ControlModifier);
    // Three prints from the loop and one from the grid. The grid round presses no export key, so
    // the exports stay at three to the end.
    EXPECT_EQ(desktop.printDialogs, 4);
    win->Btn_BrowseClick();
    // With no result open, neither key does anything.
    enterCriteria();
    win->E_author_name->setFocus();
    key(Qt::Key_P, Qt::ControlModifier);
    key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(desktop.printDialogs, 4);
    EXPECT_EQ(desktop.saveDialogCaptions.size(), 3);
}

TEST_F(QueryKeyboardTest, EveryControlHasANameAScreenReaderReads) {
    enterCriteria();
    for (QWidget* w : win->findChildren<QWidget*>()) {
        // Hidden widgets, those that never take the focus and Qt's own inner ones, whose names
        // start with "qt_", are skipped, as a user cannot land on them or they are not the
        // window's to name.
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith("qt_"))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(a);
        // The marker and blanks are removed first, so a name made of nothing else counts as empty.
        EXPECT_FALSE(a->text(QAccessible::Name).remove('&').trimmed().isEmpty());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(win->E_author_name)->text(QAccessible::Name), "Author(s):");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(win->E_words)->text(QAccessible::Name), "Words:");
}
