// Every window with a navigator used from the keyboard: Tab reaches the navigator's buttons at the
// navigator's place in the window's tab order, Space presses the one with the focus, and the
// navigator's keys move through the rows wherever the focus is. And the wheel over a lookup list
// that has not got the focus changes nothing.

#include "tests/common/wheel.h"
#include "tests/common/window_fixture.h"

#include "dbui/db_grid.h"
#include "dbui/db_lookup_combo_box.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <functional>

namespace jov::test {
namespace {

using Nav = DBNavigator;

// One window with a navigator: the focusable controls just before and after the navigator in its
// tab order (with the window in browse mode, its criteria controls hidden), and an edit and a memo
// bound to the navigator's data source.
struct KeyCase {
    const char* window;
    const char* before;
    const char* after;
    const char* edit;
    const char* memo;
};

const KeyCase keyCases[] = {
    {"authors", "DBM_notes", "Btn_EntQry", "DBE_pk_authors", "DBM_author_name"},
    {"subjects", "DBM_notes", "Btn_EntQry", "DBE_pk_subjects", "DBM_subject"},
    // Its navigator comes first: Tab reaches it from the last control, Close.
    {"jov_idx", "Btn_Close", "DBE_line", "DBE_line", "DBM_notes"},
    {"v_jov_idx_query_g", "DBM_notes", "SB_or_and", "DBE_line", "DBM_notes"},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.window;
}

class KeyboardTest : public MaintainTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    void createWindows() override {
        MaintainTest::createWindows();
        query = std::make_unique<Tv_jov_idx_query_g>(main.get());
        query->FormCreate();
    }
    void destroyWindows() override {
        query.reset();
        MaintainTest::destroyWindows();
    }

    TaskWindow* win() const {
        for (TaskWindow* w : {static_cast<TaskWindow*>(authors.get()), static_cast<TaskWindow*>(subjects.get()),
                              static_cast<TaskWindow*>(jov_idx.get()), static_cast<TaskWindow*>(query.get())})
            if (w->objectName() == GetParam().window)
                return w;
        return nullptr;
    }
    template <class T = QWidget> T* child(const char* name) const {
        T* w = win()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    Nav* nav() const { return win()->findChild<Nav*>(); }
    Dataset& ds() const { return *nav()->dataSource()->dataset(); }

    void SetUp() override {
        MaintainTest::SetUp();
        win()->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
    }

    std::unique_ptr<Tv_jov_idx_query_g> query;
};

QString focusName() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QStringLiteral("(none)");
}

// The names the focus goes through from `from`, with the key pressed each step, up to `to`.
QStringList tabFrom(QWidget* from, QWidget* to, Qt::KeyboardModifiers modifiers) {
    from->setFocus(Qt::OtherFocusReason);
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        names << focusName();
        if (QApplication::focusWidget() == to)
            break;
    }
    return names;
}

// The buttons that can take the focus now, in the order of the navigator.
QStringList focusableButtons(const Nav& n) {
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        QToolButton* b = n.button(Nav::Button(1 << i));
        if (b->isVisible() && b->isEnabled())
            names << b->objectName();
    }
    return names;
}

TEST_P(KeyboardTest, TabReachesEveryNavigatorButtonInOrder) {
    QWidget* before = child(GetParam().before);
    QWidget* after = child(GetParam().after);
    // Tab passes over the buttons that cannot act: on the first row those that move up, on a middle
    // row none that move, and editing turns post and cancel on.
    const std::pair<const char*, std::function<void()>> states[] = {
        {"on the first row", [] {}},
        {"on a middle row", [this] { ds().next(); }},
        {"editing", [this] { ds().edit(); }},
    };
    QStringList reached;
    for (const auto& [state, step] : states) {
        SCOPED_TRACE(state);
        step();
        const QStringList buttons = focusableButtons(*nav());
        EXPECT_EQ(tabFrom(before, after, Qt::NoModifier).join(","),
                  (buttons + QStringList{after->objectName()}).join(","));
        QStringList back(buttons.rbegin(), buttons.rend());
        EXPECT_EQ(tabFrom(after, before, Qt::ShiftModifier).join(","),
                  (back + QStringList{before->objectName()}).join(","));
        reached += buttons;
    }
    for (int i = 0; i < 10; ++i) {
        QToolButton* b = nav()->button(Nav::Button(1 << i));
        if (nav()->visibleButtons().testFlag(Nav::Button(1 << i))) {
            EXPECT_TRUE(reached.contains(b->objectName())) << b->objectName().toStdString();
        }
    }
}

TEST_P(KeyboardTest, ANavigatorButtonShowsTheFocus) {
    ds().next();
    QToolButton* next = nav()->button(Nav::Next);
    const QImage plain = next->grab().toImage();
    child(GetParam().before)->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 5 && !next->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(next->hasFocus()) << focusName().toStdString();
    EXPECT_NE(next->grab().toImage(), plain);
}

TEST_P(KeyboardTest, SpaceOnAButtonPressesIt) {
    QToolButton* next = nav()->button(Nav::Next);
    next->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(next->hasFocus());
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(ds().recNo(), 1);

    // The query window shows no post button; its cancel ends an edit too.
    const Nav::Button ends = nav()->visibleButtons().testFlag(Nav::Post) ? Nav::Post : Nav::Cancel;
    ds().edit();
    QToolButton* end = nav()->button(ends);
    end->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(end->hasFocus());
    QTest::keyClick(end, Qt::Key_Space);
    EXPECT_EQ(ds().state(), DatasetState::Browse);
    EXPECT_EQ(ds().recNo(), 1);
    EXPECT_EQ(errors(), "");
}

TEST_P(KeyboardTest, CtrlPgDownAndPgUpMoveFromAnEditAndFromAMemo) {
    for (const char* name : {GetParam().edit, GetParam().memo}) {
        SCOPED_TRACE(name);
        ds().first();
        QWidget* control = child(name);
        control->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(control, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(ds().recNo(), 1);
        QTest::keyClick(control, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(ds().recNo(), 2);
        QTest::keyClick(control, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(ds().recNo(), 1);
        EXPECT_TRUE(control->hasFocus());
    }
    EXPECT_EQ(errors(), "");
}

TEST_P(KeyboardTest, CtrlHomeAndEndStayTheTextsInAMemoOrAnEdit) {
    ds().next();
    auto* edit = child<QLineEdit>(GetParam().edit);
    auto* memo = child<DBMemo>(GetParam().memo);
    const QString text = edit->text();
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ds().recNo(), 1);
    EXPECT_EQ(edit->text(), text);

    memo->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds().recNo(), 1);
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());
    ASSERT_GT(memo->textCursor().position(), 0);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ds().recNo(), 1);
    EXPECT_EQ(memo->textCursor().position(), 0);
    EXPECT_EQ(ds().state(), DatasetState::Browse);
}

TEST_P(KeyboardTest, CtrlHomeAndEndMoveToTheFirstAndLastRowElsewhere) {
    ds().next();
    QWidget* button = nav()->button(Nav::Refresh);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds().recNo(), ds().recordCount() - 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ds().recNo(), 0);
}

TEST_P(KeyboardTest, EachMovingButtonsHintNamesItsKey) {
    const std::pair<Nav::Button, const char*> hints[] = {
        {Nav::First, "First record (Ctrl+Home)"},
        {Nav::Prior, "Prior record (Ctrl+PgUp)"},
        {Nav::Next, "Next record (Ctrl+PgDown)"},
        {Nav::Last, "Last record (Ctrl+End)"},
        {Nav::Insert, "Insert record"},
        {Nav::Delete, "Delete record"},
        {Nav::Edit, "Edit record"},
        {Nav::Post, "Post edit (Ctrl+S)"},
        {Nav::Cancel, "Cancel edit (Esc)"},
        {Nav::Refresh, "Refresh data"},
    };
    for (const auto& [button, hint] : hints)
        EXPECT_EQ(nav()->button(button)->toolTip().toStdString(), hint);
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardTest, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& c) { return std::string(c.param.window); });

// The index entry window writes every post at once, so what a key posts can be read in the file: on
// one our schema made and on one made by hand.
class IndexKeyboardTest : public MaintainOnBothFiles {
protected:
    void SetUp() override {
        MaintainOnBothFiles::SetUp();
        jov_idx->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(jov_idx.get()));
    }
    std::string notesOfLine1() const { return queryValue(db(), "select notes from jov_idx where pk_jov_idx = 1"); }
};

TEST_P(IndexKeyboardTest, CtrlPgDownPostsTheEditInProgressAsANextClickDoes) {
    jov_idx->DBM_notes->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(jov_idx->DBM_notes, "typed");
    QTest::keyClick(jov_idx->DBM_notes, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recNo(), 1);
    EXPECT_EQ(notesOfLine1(), "typed");
    EXPECT_EQ(errors(), "");
}

TEST_P(IndexKeyboardTest, SpaceOnThePostButtonPosts) {
    jov_idx->DBM_notes->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(jov_idx->DBM_notes, "posted by Space");
    ASSERT_EQ(jov_idx->Sqlite3DS_jov_idx.state(), DatasetState::Edit);
    QToolButton* post = jov_idx->DBN_jov_idx->button(Nav::Post);
    // Shift+Tab from the line's edit goes back into the navigator, to its last buttons.
    jov_idx->DBE_line->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 3 && !post->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(post->hasFocus()) << focusName().toStdString();
    QTest::keyClick(post, Qt::Key_Space);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.state(), DatasetState::Browse);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recNo(), 0);
    EXPECT_EQ(notesOfLine1(), "posted by Space");
    EXPECT_EQ(errors(), "");
}

TEST_P(IndexKeyboardTest, TheWheelOverALookupWithoutTheFocusLeavesTheRowAndTheFile) {
    // The second line's author is the first of the list: the wheel would choose the next one.
    jov_idx->DBN_jov_idx->button(Nav::Next)->click();
    DBLookupComboBox* lookup = jov_idx->DBLCB_author_name;
    ASSERT_EQ(displayText(lookup->keyValue()), "3");
    jov_idx->DBE_line->setFocus(Qt::OtherFocusReason);

    turnWheelOver(*lookup);
    EXPECT_EQ(displayText(lookup->keyValue()), "3");
    EXPECT_TRUE(jov_idx->DBE_line->hasFocus());
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.state(), DatasetState::Browse);

    // The next move would post and write a change.
    jov_idx->DBN_jov_idx->button(Nav::Next)->click();
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recNo(), 2);
    EXPECT_EQ(queryValue(db(), "select cod_author from jov_idx where pk_jov_idx = 2"), "3");
    EXPECT_EQ(errors(), "");
}

// Ctrl+S and Ctrl+Enter post the edit in progress, as the post button does, and Esc cancels it,
// wherever the focus is in the window: an edit, a memo, a lookup.
TEST_P(IndexKeyboardTest, CtrlSAndCtrlEnterPostAndEscCancels) {
    jov::TableDataset& ds = jov_idx->Sqlite3DS_jov_idx;
    jov_idx->DBM_notes->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(jov_idx->DBM_notes, "saved");
    ASSERT_EQ(ds.state(), DatasetState::Edit);
    QTest::keyClick(jov_idx->DBM_notes, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(notesOfLine1(), "saved");
    EXPECT_TRUE(jov_idx->DBM_notes->hasFocus()) << "the focus stays where the user types";

    QTest::keyClicks(jov_idx->DBM_notes, " again");
    QTest::keyClick(jov_idx->DBM_notes, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(notesOfLine1(), "saved again") << "no line break either";

    jov_idx->DBE_page->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(jov_idx->DBE_page, "9");
    ASSERT_EQ(ds.state(), DatasetState::Edit);
    QTest::keyClick(jov_idx->DBE_page, Qt::Key_Escape);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(jov_idx->DBE_page->text().toStdString(),
              queryValue(db(), "select page from jov_idx where pk_jov_idx = 1"));
    EXPECT_EQ(notesOfLine1(), "saved again");
    EXPECT_EQ(errors(), "");
}

// Each label of the window has an access key, which takes the focus to its field: the data-bound
// control while the rows show, the criterion while criteria are entered; a lookup in both. No two
// labels or buttons of the window share a key.
TEST_P(IndexKeyboardTest, EachLabelsAccessKeyTakesTheFocusToItsField) {
    struct Field {
        QLabel* label;
        QWidget* rows;
        QWidget* criteria;
    };
    const Field fields[] = {
        {jov_idx->L_line, jov_idx->DBE_line, jov_idx->E_line},
        {jov_idx->L_issue, jov_idx->DBE_issue, jov_idx->E_issue},
        {jov_idx->L_year, jov_idx->DBE_year, jov_idx->E_year},
        {jov_idx->L_month, jov_idx->DBM_month, jov_idx->E_month},
        {jov_idx->L_page, jov_idx->DBE_page, jov_idx->E_page},
        {jov_idx->L_author_name, jov_idx->DBLCB_author_name, jov_idx->DBLCB_author_name},
        {jov_idx->L_subject, jov_idx->DBLCB_subjects, jov_idx->DBLCB_subjects},
        {jov_idx->L_key_word, jov_idx->DBM_key_word, jov_idx->E_key_word},
        {jov_idx->L_article_title, jov_idx->DBM_article_title, jov_idx->M_article_title},
        {jov_idx->L_author, jov_idx->DBM_notes, jov_idx->M_notes},
    };
    auto keyOf = [](const QString& caption) {
        const qsizetype at = caption.indexOf('&');
        return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toLower() : QChar();
    };
    QSet<QChar> keys;
    for (const QPushButton* b : {jov_idx->Btn_EntQry, jov_idx->BtnExecQry, jov_idx->Btn_Close})
        keys.insert(keyOf(b->text()));
    for (const Field& f : fields) {
        const QChar key = keyOf(f.label->text());
        ASSERT_FALSE(key.isNull()) << f.label->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << f.label->text().toStdString();
        keys.insert(key);
    }
    for (bool criteria : {false, true}) {
        SCOPED_TRACE(criteria ? "criteria" : "rows");
        if (criteria)
            jov_idx->Btn_EntQry->click();
        for (const Field& f : fields) {
            QWidget* field = criteria ? f.criteria : f.rows;
            EXPECT_EQ(f.label->buddy(), field) << f.label->text().toStdString();
            jov_idx->Btn_Close->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(jov_idx.get(), Qt::Key(QKeySequence(keyOf(f.label->text()).toUpper())[0].key()),
                            Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), field)
                << f.label->text().toStdString() << ": " << focusName().toStdString();
        }
    }
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, IndexKeyboardTest, ::testing::Bool(), fileShapeName);

// The twins' keys: Ctrl+S posts into the rows the window keeps until criteria entry or the end, Esc
// cancels.
class CodeTableKeyboardTest : public MaintainTest, public ::testing::WithParamInterface<const char*> {
protected:
    CodeTableWindow* win() const {
        return std::string_view(GetParam()) == "authors" ? static_cast<CodeTableWindow*>(authors.get())
                                                         : static_cast<CodeTableWindow*>(subjects.get());
    }
    void SetUp() override {
        MaintainTest::SetUp();
        win()->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
    }
};

TEST_P(CodeTableKeyboardTest, CtrlSPostsAndEscCancels) {
    TableDataset& ds = *static_cast<TableDataset*>(win()->dataSource->dataset());
    DBMemo* name = win()->nameMemo;
    const QString before = name->toPlainText();
    name->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(name, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(name, " Jr.");
    ASSERT_EQ(ds.state(), DatasetState::Edit);
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.pendingCount(), 1u);
    EXPECT_EQ(name->toPlainText(), before + " Jr.");

    QTest::keyClicks(name, "x");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(name->toPlainText(), before + " Jr.");
    EXPECT_EQ(errors(), "");
}

// Ctrl+W and the title bar's close box hide the window as its Close button does: the mode, the
// criteria typed and an edit in progress stay for the next showing.
TEST_P(CodeTableKeyboardTest, CtrlWAndTheCloseBoxHideTheWindowAsCloseDoes) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Ctrl+W");
        win()->Btn_EntQry->click();
        win()->keyCriteria->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(win()->keyCriteria, "2");
        if (closeBox)
            EXPECT_FALSE(win()->close());
        else
            QTest::keyClick(win()->keyCriteria, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(win()->isVisible());
        win()->showWindow();
        EXPECT_TRUE(win()->enteringCriteria());
        EXPECT_EQ(win()->keyCriteria->text(), "2");
        win()->Btn_ExecQry->click();
    }
    // An edit in progress stays in progress, as Close leaves it.
    win()->Btn_EntQry->click();
    win()->Btn_ExecQry->click();
    TableDataset& ds = *static_cast<TableDataset*>(win()->dataSource->dataset());
    ASSERT_GT(ds.recordCount(), 0);
    win()->DBM_notes->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(win()->DBM_notes, "kept");
    QTest::keyClick(win()->DBM_notes, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(win()->isVisible());
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    win()->showWindow();
    EXPECT_TRUE(win()->DBM_notes->toPlainText().contains("kept"));
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Twins, CodeTableKeyboardTest, ::testing::Values("authors", "subjects"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// F1 opens the help page and Ctrl+Q ends the program as Exit does, from the main window and from a
// task window alike.
TEST(EveryWindowsKeys, F1OpensTheHelpAndCtrlQEndsTheProgram) {
    TempWorkdir dir;
    RecordingDesktop desktop;
    writeFile(dir.file("JOV_Indexes_help.htm"), "<html></html>");
    TJOV_menu menu;
    setMainWindow(&menu);
    Tjov_about about;
    bool ended = false;
    QObject::connect(&menu, &TJOV_menu::closed, [&] { ended = true; });
    menu.show();
    about.showWindow();
    for (QWidget* w : {static_cast<QWidget*>(&menu), static_cast<QWidget*>(&about)}) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_F1);
    }
    ASSERT_EQ(desktop.openedUrls.size(), 2);
    EXPECT_TRUE(desktop.openedUrls[0].toString().endsWith("JOV_Indexes_help.htm"));
    QTest::keyClick(&about, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(about.isVisible()) << "Ctrl+W hides About as its close box does";
    QTest::keyClick(&menu, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(menu.isVisible()) << "Ctrl+W leaves the main window";
    EXPECT_FALSE(ended);
    about.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(menu.isVisible());
    about.allowClose();
    setMainWindow(nullptr);
}

// The import window's navigator moves through the preview of a workbook.
class ImportKeyboardTest : public ImportWindowTest {
protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        showWith(fixture("import_new_issues.xls"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
        ASSERT_GE(win->SdfDS_import.recordCount(), 3);
    }
};

TEST_F(ImportKeyboardTest, TheNavigatorIsInTheTabOrderAndItsKeysMoveThePreview) {
    Nav* nav = win->DBN_jov_idx_import;
    win->SdfDS_import.next();
    // Back from "Start Import" through the buttons to the grid: Tab inside the grid goes from cell
    // to cell.
    const QStringList buttons = focusableButtons(*nav);
    QStringList back(buttons.rbegin(), buttons.rend());
    EXPECT_EQ(tabFrom(win->Btn_analyze, win->DBG_jov_idx_import, Qt::ShiftModifier).join(","),
              (back + QStringList{"DBG_jov_idx_import"}).join(","));

    win->E_jov_last_issue->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(win->E_jov_last_issue, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(win->SdfDS_import.recNo(), 2);
    win->DBG_jov_idx_import->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(win->DBG_jov_idx_import, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(win->SdfDS_import.recNo(), win->SdfDS_import.recordCount() - 1);
    QTest::keyClick(win->DBG_jov_idx_import, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(win->SdfDS_import.recNo(), 0);
    EXPECT_EQ(errors(), "");
}

} // namespace
} // namespace jov::test
