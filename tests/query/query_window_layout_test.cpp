// The query window at the user's font: both views scaled from the design places, the criteria over
// their fields at any font, the message line whole, and a view larger than the screen fitted into it;
// and its state read from values, not from the captions that show it.
#include "tests/common/layout_check.h"
#include "tests/common/window_fixture.h"

#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "query/query_operator.h"
#include "shell/control_layout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

using namespace jov::test;

namespace {

// A fixed family makes text widths comparable from run to run; the second parameter lets a test
// ask for the wider monospaced one.
QFont dejaVu(int points, const char* family = "DejaVu Sans") {
    QFont f{QString::fromLatin1(family)};
    f.setPointSize(points);
    return f;
}

// Whether an edit shows the whole of its text: the text no wider than the area inside the frame
// and margins that the style gives it.
bool showsWholeText(const QLineEdit& e) {
    // The option is filled by hand because QLineEdit's own initStyleOption is protected. Without
    // the frame width the style would report too wide an inner area, and a cut text could pass as
    // whole.
    QStyleOptionFrame option;
    option.initFrom(&e);
    option.rect = e.rect();
    option.lineWidth = e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &e);
    const QRect inside = e.style()->subElementRect(QStyle::SE_LineEditContents, &option, &e);
    const QMargins m = e.textMargins();
    constexpr int innerMargin = 2; // QLineEdit's own at either side
    return e.fontMetrics().horizontalAdvance(e.text()) <= inside.width() - m.left() - m.right() - 2 * innerMargin;
}

// Only a direct child counts, so that a scroll area nested in one of the controls is not taken for
// the window's own. The result is null if there is none.
QScrollArea* scrollOf(QWidget& window) {
    return window.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

TEST_F(QueryWindowTest, EveryPlaceOfBothViewsGrowsWithTheFont) {
    win->setFont(dejaVu(18));
    const jov::Scale scale = jov::Scale::of(*win);
    ASSERT_GT(scale.factor(), 1.5);
    win->ShowOneRow();
    const std::pair<QWidget*, QRect> form[] = {
        {win->DBE_line, {96, 14, 80, 28}},          {win->DBM_month, {96, 95, 400, 25}},
        {win->DBM_notes, {96, 312, 770, 80}},       {win->DBN_jov_idx_query, {96, 410, 230, 33}},
        {win->SB_or_and, {380, 410, 55, 33}},       {win->Btn_EntQry, {455, 410, 90, 33}},
        {win->Btn_ExecQry, {555, 410, 90, 33}},     {win->Btn_Browse, {720, 410, 150, 30}},
        {win->DBE_records_found, {725, 5, 55, 28}}, {win->E_operator2use, {725, 35, 55, 28}},
    };
    for (const auto& [w, design] : form) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(differsFromScaledPlace(*w, design, scale.factor()), "");
    }
    EXPECT_EQ(win->L_article_title->x(), scale(12));
    const QSize client = win->clientSize();
    EXPECT_EQ(client, scale(QSize(880, 520)));
    EXPECT_EQ(win->Btn_Close->pos(),
              QPoint(client.width() / 2 - win->Btn_Close->width() / 2, client.height() - scale(55)));
    EXPECT_EQ(win->size(), client) << "the screen holds it";

    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    EXPECT_EQ(win->clientSize(), scale(QSize(1200, 760)));
    EXPECT_EQ(win->DBN_jov_idx_query->pos(), QPoint(scale(15), scale(680)));
    EXPECT_EQ(win->Btn_Browse->geometry(), scale(QRect(775, 680, 150, 30)));
    EXPECT_EQ(win->Btn_Close->y(), win->DBN_jov_idx_query->y());
    const QRect grid = win->DBG_manyrows->geometry();
    EXPECT_EQ(grid.left(), scale(5));
    EXPECT_EQ(grid.right(), win->clientSize().width() - scale(5) - 1);
    EXPECT_GT(grid.top(), win->E_operator2use->geometry().bottom());
    EXPECT_EQ(grid.bottom(), scale(650) - 1);
    const int widths[] = {45, 45, 120, 45, 200, 200, 200, 200, 200};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(win->DBG_manyrows->columnWidth(i), scale(widths[i])) << i;
    EXPECT_GE(win->DBG_manyrows->rowHeight(0), QFontMetrics(win->DBG_manyrows->font()).height());

    // Back at a smaller font than the design's, in the grid view still: every place is the design's.
    win->setFont(dejaVu(6));
    EXPECT_EQ(win->DBN_jov_idx_query->pos(), QPoint(15, 680));
    EXPECT_EQ(win->DBG_manyrows->columnWidth(4), 200);
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    for (const auto& [w, design] : form) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->geometry(), design);
    }
    EXPECT_EQ(win->size(), QSize(880, 520));
}

TEST_F(QueryWindowTest, TheEmptyResultLineReadsWholeAtEveryFont) {
    // The sizes lie on both sides of the design's font. Each round enters criteria anew, which
    // hides the message of the round before, so its visibility is owed to this round's run.
    for (int points : {4, 8, 9, 12, 14, 16, 24}) {
        SCOPED_TRACE(points);
        win->setFont(dejaVu(points));
        enterCriteria();
        win->E_author_name->setText("Nobody");
        run();
        ASSERT_TRUE(win->E_messages->isVisible());
        EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
        EXPECT_TRUE(showsWholeText(*win->E_messages)) << win->E_messages->width();
        EXPECT_GE(win->E_messages->height(), jov::oneLineHeight(*win->E_messages));
        EXPECT_EQ(win->E_messages->y(), win->Btn_Close->y() + jov::Scale::of(*win)(2));
        EXPECT_LT(win->E_messages->geometry().right(), win->Btn_Close->x()) << "beside Close, not over it";
    }
}

// On a small screen the message line stands in the bar with the buttons, whole and in view.
TEST_F(QueryWindowTest, OnASmallScreenTheEmptyResultLineIsInView) {
    desktop.available = QRect(0, 0, 1024, 768);
    win->setFont(dejaVu(20));
    enterCriteria();
    win->E_author_name->setText("Nobody");
    run();
    QCoreApplication::processEvents();
    ASSERT_TRUE(win->E_messages->isVisible());
    EXPECT_EQ(win->E_messages->parentWidget()->objectName(), "buttonBar");
    EXPECT_EQ(shownPart(*win->E_messages), win->E_messages->rect());
    EXPECT_TRUE(showsWholeText(*win->E_messages));
    // A second message that is no empty result, in the same place.
    win->E_author_name->setText("Nobody either");
    run();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownPart(*win->E_messages), win->E_messages->rect());
}

TEST_F(QueryWindowTest, AFontChosenDuringCriteriaEntryKeepsTheCriteriaOverTheirFields) {
    enterCriteria();
    win->E_author_name->setText("Smith");
    win->M_notes->setPlainText("no such\nnote");
    // A larger font, and a wide one at the design size, whose labels grow past the field area's left
    // edge and push it to the right.
    for (QFont font : {dejaVu(18), dejaVu(9, "DejaVu Sans Mono")}) {
        SCOPED_TRACE(font.family().toStdString() + " " + std::to_string(font.pointSize()));
        win->setFont(font);
        // Three edits and a memo stand for the ten pairs. Place and width must match the hidden
        // data-bound control; the height may differ, but has to hold a line of the new font.
        for (const auto& p : {std::pair<QWidget*, QWidget*>{win->DBE_line, win->E_line},
                              {win->DBM_month, win->E_month},
                              {win->DBM_author_name, win->E_author_name},
                              {win->DBM_notes, win->M_notes}}) {
            SCOPED_TRACE(p.second->objectName().toStdString());
            EXPECT_TRUE(p.second->isVisible());
            EXPECT_FALSE(p.first->isVisible());
            EXPECT_EQ(p.second->pos(), p.first->pos());
            EXPECT_EQ(p.second->width(), p.first->width());
            EXPECT_GE(p.second->height(), jov::oneLineHeight(*p.second));
        }
        // Each field to the right of its label's whole text.
        EXPECT_GE(win->E_line->x(), win->L_line->x() + win->L_line->sizeHint().width());
        EXPECT_GE(win->M_article_title->x(), win->L_article_title->x() + win->L_article_title->sizeHint().width());
        EXPECT_EQ(win->E_author_name->text(), "Smith");
        EXPECT_EQ(win->M_notes->toPlainText(), "no such\nnote");
    }
    // The notes criterion matches no row, so this run brings the criteria back with an empty
    // count. Without it the author alone finds 4 lines, and the data-bound controls appear, which
    // must have followed the font while they were hidden.
    run();
    EXPECT_EQ(count(), "") << win->Sqlite3DS_v_jov_idx.sql();
    win->M_notes->clear();
    run();
    EXPECT_EQ(count(), "4");
    EXPECT_TRUE(win->DBM_author_name->isVisible());
    EXPECT_GE(win->DBM_article_title->x(), win->L_article_title->x() + win->L_article_title->sizeHint().width());
    EXPECT_GE(win->DBM_month->height(), jov::oneLineHeight(*win->DBM_month));
}

TEST_F(QueryWindowTest, TheGridViewOnAShortScreenGivesUpItsEmptyMarginsAndAtALargerFontIsFitted) {
    // A 1024 x 768 screen less a title bar: shorter than the grid view's 760.
    desktop.available = QRect(0, 0, 1024, 740);
    main->setGeometry(0, 0, 1024, 200);
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    QScrollArea* scroll = scrollOf(*win);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(desktop.available.contains(win->frameGeometry()));
    EXPECT_EQ(win->clientSize(), win->size());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(win->DBG_manyrows->geometry(), QRect(5, 66, win->width() - 10, 584));
    EXPECT_TRUE(win->rect().contains(win->Btn_Close->geometry()));

    // At a larger font it does not fit: the frame stays on the screen, the buttons stand in a bar
    // along the bottom edge, and the grid takes the height left, the one scrolling area of the view.
    win->setFont(dejaVu(16));
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.available.contains(win->frameGeometry()));
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    auto* bar = win->findChild<QWidget*>("buttonBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(win->Btn_Close), static_cast<QWidget*>(win->Btn_Browse),
                       static_cast<QWidget*>(win->DBN_jov_idx_query), static_cast<QWidget*>(win->Btn_Export)}) {
        EXPECT_EQ(w->parentWidget(), bar) << w->objectName().toStdString();
        EXPECT_TRUE(bar->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    EXPECT_LT(win->DBG_manyrows->geometry().right(), scroll->viewport()->width());
    EXPECT_GE(win->DBG_manyrows->geometry().bottom(), scroll->viewport()->height() - 20) << "it takes the height";

    // Back in the form view, the fields scroll up and down only, below the same bar.
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(win->view(), Tv_jov_idx_query_g::View::Form);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(win->Btn_EntQry->parentWidget(), bar);
    EXPECT_LT(win->DBM_notes->geometry().right(), scroll->viewport()->width());
}

TEST_F(QueryWindowTest, TheOperatorStateIsNotReadFromTheCaptionsThatShowIt) {
    // A caption changed from outside (a translation, an accessibility tool) changes no state.
    win->Qry_Operator->setText("Operator");
    win->SB_or_and->setText("?");
    win->E_operator2use->setText("typed");
    // The window starts in the AND state, so this click must lead to OR whatever the captions say.
    // A toggle that compared the caption with a known word would go wrong here. It also writes the
    // three captions anew, which removes the foreign texts.
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    EXPECT_EQ(win->QryOperator, " or ");
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (AND)");
    EXPECT_EQ(win->SB_or_and->text(), "OR");
    EXPECT_EQ(win->E_operator2use->text(), "OR");
    win->Qry_Operator->setText("Operator");
    win->Qry_Operator->trigger();
    EXPECT_EQ(win->QryOperator, " and ");
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (OR)");
    EXPECT_EQ(win->SB_or_and->text(), "OR") << "the popup item leaves the speed button as it was";
    enterCriteria();
    win->E_year->setText("1990");
    run();
    // The small "and" shows that the operator has been toggled twice; before the first toggle it
    // would read "AND".
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), "Select * from v_jov_idx  where 1 = 1  and  year = 1990");
}

TEST_F(QueryWindowTest, TheViewIsNotReadFromTheBrowseCaption) {
    // The caption is replaced before each switch with a text that says nothing of the view, and
    // for the way back with "Form" on both controls. The switch has to go by view(), and it then
    // restores the proper captions.
    win->Btn_Browse->setText("Browse");
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    EXPECT_EQ(win->view(), Tv_jov_idx_query_g::View::Grid);
    EXPECT_TRUE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->Btn_Browse->text(), "to For&m");
    win->MI_Close->setText("Form");
    win->Btn_Browse->setText("Form");
    win->MI_Close->trigger();
    EXPECT_EQ(win->view(), Tv_jov_idx_query_g::View::Form);
    EXPECT_FALSE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->Btn_Browse->text(), "B&rowse results");
    EXPECT_EQ(win->MI_Close->text(), "Browse results");
}

// Capital " AND " belongs to the fresh operator alone. Toggling gives " or " and " and " in turn,
// so the third step has the state of the first but not its spelling. The starting clause is true
// for AND and false for OR, which leaves the outcome to the criteria joined to it.
TEST(QueryOperator, TheJoiningWordTellsTheFirstAndFromAToggledOne) {
    struct Step {
        bool isOr;
        const char* joining;
        const char* start;
        const char* name;
    };
    const Step steps[] = {
        {false, " AND ", " where 1 = 1 ", "AND"}, // as the window is made
        {true, " or ", " where 1 <> 1 ", "OR"},   // after each toggle in turn
        {false, " and ", " where 1 = 1 ", "AND"}, {true, " or ", " where 1 <> 1 ", "OR"},
        {false, " and ", " where 1 = 1 ", "AND"},
    };
    jov::query::QueryOperator op;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.joining);
        EXPECT_EQ(op.isOr(), s.isOr);
        EXPECT_EQ(op.joiningWord(), s.joining);
        EXPECT_EQ(op.startingClause(), s.start);
        EXPECT_EQ(op.name(), s.name);
        EXPECT_EQ(op, s.joining);
        // The toggle closes the round, so the first step sees the operator as constructed.
        op.toggle();
    }
}

TEST_F(QueryWindowTest, ThePopupMenuOpensOverTheControlsAndTheGrid) {
    for (QWidget* over : {static_cast<QWidget*>(win->L_notes), static_cast<QWidget*>(win->DBG_manyrows->viewport())}) {
        SCOPED_TRACE(over->objectName().toStdString());
        if (over != win->L_notes)
            QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
        // The event is sent to the control itself, as the mouse would do, and has to find its way
        // up to the window that owns the menu. The grid's viewport is the receiver in the second
        // round because it, not the grid, lies under the mouse.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), over->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(over, &click);
        EXPECT_TRUE(win->PM_Query_G->isVisible());
        // Hidden again, so that the next round cannot pass on a menu left open by this one.
        win->PM_Query_G->hide();
    }
}
