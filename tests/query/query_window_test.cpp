// The query window driven as a user drives it, over a small index in a temporary folder.
#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"
#include "query/query_criteria.h"
#include "query/query_log.h"
#include "shell/timestamp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <unistd.h>

using namespace jov::test;

namespace {

// The two leading blanks belong to the string: TheLogFileBytes takes this whole length off the end
// of a heading line and compares what is left with a timestamp, so one character more or less here
// breaks the stamp check too.
const std::string pattern =
    "  -*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*"
    "-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*";

// Adds one blank after the view's name, and the clauses passed in begin with a blank of their own,
// so the result reads "v_jov_idx  where" with two. The datasets hold the statement with both
// blanks; the log holds it with one.
std::string resultOf(const std::string& where) {
    return "Select * from v_jov_idx " + where;
}

} // namespace

// Pins the state before any toggle or query, which the other tests start from. The menu item names
// the operator it would switch to, so it reads "(OR)" while the speed button and the edit read
// "AND".
TEST_F(QueryWindowTest, OpensWithEveryRowInLineOrderAndTheTotalCount) {
    EXPECT_EQ(win->objectName(), "v_jov_idx_query_g");
    EXPECT_EQ(win->windowTitle(), "Query the JOV Index");
    EXPECT_EQ(win->parentWidget(), main.get());
    EXPECT_TRUE(win->isWindow());
    EXPECT_EQ(count(), "10");
    EXPECT_EQ(win->DBE_line->text(), "1");
    EXPECT_EQ(win->DBM_author_name->text(), "John Smith");
    EXPECT_EQ(win->DBM_subject->text(), "Lathe work");
    EXPECT_EQ(win->DBE_issue->text(), "1");
    EXPECT_EQ(win->E_operator2use->text(), "AND");
    EXPECT_EQ(win->SB_or_and->text(), "AND");
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (OR)");
    // The upper-case word marks a window whose operator has not been toggled yet. Two toggles
    // bring back the AND state but leave " and " in lower case, so this text can't be used as a
    // plain AND test.
    EXPECT_EQ(win->QryOperator, " AND ");
    EXPECT_EQ(win->Btn_Browse->text(), "B&rowse results");
    EXPECT_EQ(win->MI_Close->text(), "Browse results");
    EXPECT_TRUE(win->Btn_Browse->isEnabled());
    EXPECT_FALSE(win->E_messages->isVisible());
    // The set is compared for equality, so an extra button fails the test as much as a missing
    // one.
    EXPECT_EQ(win->DBN_jov_idx_query->visibleButtons(), jov::DBNavigator::First | jov::DBNavigator::Prior |
                                                            jov::DBNavigator::Next | jov::DBNavigator::Last |
                                                            jov::DBNavigator::Cancel | jov::DBNavigator::Refresh);
    win->DBN_jov_idx_query->click(jov::DBNavigator::Last);
    EXPECT_EQ(win->DBE_line->text(), "10");
    EXPECT_FALSE(win->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(win->windowFlags() & Qt::WindowMinimizeButtonHint);
}

// The numbers are the design places, which hold while the font gives a scale of 1; a larger font
// multiplies them. The layout test repeats many of them, so a moved control means changing both
// tables.
TEST_F(QueryWindowTest, EveryControlWithItsCaptionHintAndPlace) {
    // Each label's caption as it reads, with one letter underlined as its access key.
    struct Labelled {
        // Labels and controls are looked up by object name at run time, so a renamed one still
        // compiles and shows up here as a null pointer.
        const char* label;
        const char* caption;
        const char* withKey;
        const char* control;
        QRect geometry;
    };
    // No access key occurs twice in this table, nor between it and the button captions below: Year
    // takes the a, while the y belongs to "ExecQr&y". Two controls sharing a letter would make the
    // shortcut ambiguous, and Qt would then move between them instead of acting.
    const Labelled fields[] = {
        {"L_line", "Line:", "&Line:", "DBE_line", {96, 14, 80, 28}},
        {"L_issue", "Issue:", "&Issue:", "DBE_issue", {96, 41, 80, 28}},
        {"L_year", "Year:", "Ye&ar:", "DBE_year", {96, 68, 80, 28}},
        {"L_month", "Month:", "M&onth:", "DBM_month", {96, 95, 400, 25}},
        {"L_page", "Page:", "Pa&ge:", "DBE_page", {96, 122, 80, 28}},
        {"L_author_name", "Author(s):", "A&uthor(s):", "DBM_author_name", {96, 149, 770, 25}},
        {"L_subject", "Subject:", "&Subject:", "DBM_subject", {96, 176, 770, 25}},
        {"L_key_word", "Key word:", "&Key word:", "DBM_key_word", {96, 203, 770, 25}},
        {"L_article_title", "Article title:", "Ar&ticle title:", "DBM_article_title", {96, 230, 770, 80}},
        {"L_notes", "Notes:", "&Notes:", "DBM_notes", {96, 312, 770, 80}},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.control);
        auto* l = win->findChild<QLabel*>(f.label);
        auto* c = win->findChild<QWidget*>(f.control);
        // Stops the test on a missing control; the checks below would otherwise go through a null
        // pointer.
        ASSERT_TRUE(l && c);
        EXPECT_EQ(l->text(), f.withKey);
        // Checks the table against itself: taking the ampersand out of "Ye&ar:" must leave
        // "Year:", so the caption a user reads and the one with the key can't drift apart.
        EXPECT_EQ(QString(f.withKey).remove('&'), f.caption);
        // Without a buddy a QLabel draws the ampersand as a plain character and reacts to no
        // shortcut, so this link is what makes the keys in the table work.
        EXPECT_EQ(l->buddy(), c);
        EXPECT_EQ(l->x(), 12);
        EXPECT_EQ(c->geometry(), f.geometry);
        EXPECT_TRUE(c->isVisible());
    }

    struct Hinted {
        QWidget* control;
        QString caption;
        QString hint;
    };
    // An empty hint is an expectation too: these three labels must have no tooltip.
    const Hinted others[] = {
        {win->SB_or_and, "AND",
         "Toggle between the AND and OR logical operators in the queries. For more information please see the help "
         "file"},
        {win->Btn_EntQry, "&EntQry", "Clean all the fields and accept the new criteria for the next query"},
        {win->Btn_ExecQry, "ExecQr&y", "Execute the query with previously defined criteria or no criteria at all"},
        {win->Btn_Browse, "B&rowse results", "Show the data in a grid"},
        {win->Btn_Close, "&Close", "Hide this form"},
        {win->E_operator2use, "AND", "This is the comparison operator to be used in the next query.oprt"},
        {win->L_records_found, "The query found:", ""},
        {win->L_found, "articles", ""},
        {win->L_operator_used, "Operator to be used:", ""},
    };
    // The three kinds of control have no common text() function, so the kind is found by casting.
    // Whatever is neither a button nor a line edit is taken for a QLabel by an unchecked cast; a
    // control of a fourth kind in the table needs a branch of its own.
    for (const auto& o : others) {
        SCOPED_TRACE(o.control->objectName().toStdString());
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(o.control))
            text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(o.control))
            text = e->text();
        else
            text = static_cast<QLabel*>(o.control)->text();
        EXPECT_EQ(text, o.caption);
        EXPECT_EQ(o.control->toolTip(), o.hint);
    }
    EXPECT_EQ(win->L_records_found->pos(), QPoint(609, 8));
    EXPECT_EQ(win->DBE_records_found->geometry(), QRect(725, 5, 55, 28));
    EXPECT_EQ(win->L_found->pos(), QPoint(789, 8));
    EXPECT_EQ(win->L_operator_used->pos(), QPoint(588, 38));
    EXPECT_EQ(win->E_operator2use->geometry(), QRect(725, 35, 55, 28));
    // alignment() also carries the vertical bits, so they are masked off before the comparison.
    EXPECT_EQ(win->E_operator2use->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(win->E_messages->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(win->DBN_jov_idx_query->geometry(), QRect(96, 410, 230, 33));
    EXPECT_EQ(win->SB_or_and->geometry(), QRect(380, 410, 55, 33));
    EXPECT_EQ(win->Btn_EntQry->geometry(), QRect(455, 410, 90, 33));
    EXPECT_EQ(win->Btn_ExecQry->geometry(), QRect(555, 410, 90, 33));
    // Close is centred rather than placed by a design number: 880 / 2 - 104 / 2 = 388 across, and
    // 520 - 55 = 465 down.
    EXPECT_EQ(win->Btn_Close->geometry(), QRect(388, 465, 104, 33));
    EXPECT_TRUE(win->DBG_manyrows->isReadOnly());
    // A QAction without a tooltip returns its icon text instead of an empty string, so equality of
    // the two is how the absence of a hint can be seen.
    EXPECT_EQ(win->MI_Close->toolTip(), win->MI_Close->iconText()); // no hint of its own
    EXPECT_EQ(win->Qry_Operator->toolTip(), "To chose the operator to be used in the next query (OR or AND).");

    // Exactly seven criteria controls are pale yellow.
    const std::pair<QWidget*, bool> criteria[] = {
        {win->E_line, false},         {win->E_issue, true},       {win->E_year, true},    {win->E_month, false},
        {win->E_page, false},         {win->E_author_name, true}, {win->E_subject, true}, {win->E_key_word, true},
        {win->M_article_title, true}, {win->M_notes, true},
    };
    // The criteria are hidden when the window opens, and a widget that has not been shown may not
    // have been polished yet. ensurePolished() makes the style apply its palette now, so that the
    // colour read is the one that would be drawn.
    for (const auto& [w, yellow] : criteria) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->isVisible());
        w->ensurePolished();
        const QColor shown = w->palette().color(QPalette::Base);
        // The comparison runs both ways: a pale criterion that lost its colour fails, and so does
        // a default one that gained it.
        EXPECT_EQ(shown == QColor(255, 255, 128), yellow) << shown.name().toStdString();
    }
}

TEST_F(QueryWindowTest, EveryControlTypesInTheWindowFontThePaleYellowOnesToo) {
    // The font of the settings file is the window's; its controls take it over from it.
    QFont chosen = win->font();
    chosen.setFamily("DejaVu Serif");
    chosen.setPointSize(20);
    // The font is set on the window alone. The controls must get it by inheritance, which a font
    // set on a control itself would block for the attributes it names.
    win->setFont(chosen);
    enterCriteria();
    // Both kinds of criteria are here, pale and default, with data-bound controls and a button
    // beside them, so a control whose colouring cut it off from the window's font would stand out.
    QWidget* controls[] = {win->E_line,        win->E_issue,   win->E_year,         win->E_month,         win->E_page,
                           win->E_author_name, win->E_subject, win->E_key_word,     win->M_article_title, win->M_notes,
                           win->DBE_line,      win->DBM_notes, win->E_operator2use, win->Btn_ExecQry};
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->ensurePolished();
        EXPECT_EQ(w->font().family(), "DejaVu Serif");
        EXPECT_EQ(w->font().pointSize(), 20);
        // QFont reports what was asked for, while QFontInfo reports the font that was matched, so
        // this line tells whether 20 points are really in use.
        EXPECT_EQ(QFontInfo(w->font()).pointSize(), 20);
    }
    // The pale yellow stays where it was.
    EXPECT_EQ(win->E_issue->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(win->M_notes->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_NE(win->E_line->palette().color(QPalette::Base), QColor(255, 255, 128));
}

TEST_F(QueryWindowTest, CriteriaEntryPutsEmptyCriteriaWhereTheDataBoundControlsStood) {
    // Typed before the criteria are opened, so that the empty text expected further down proves
    // the clearing and not just a fresh control.
    win->E_author_name->setText("left over");
    enterCriteria();
    EXPECT_FALSE(win->Btn_Browse->isEnabled());
    // Both datasets close together, and the count then reads as an empty text, not as "0". A zero
    // means an open result without rows, as after reopenDatasets() in a later test.
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx_count.active());
    EXPECT_EQ(count(), "");
    struct Pair {
        QWidget* dataBound;
        QWidget* criteria;
        // Decides the expected height: a memo takes over the height of the control it stands for,
        // a line edit is 28 high whatever stood there.
        bool memo;
    };
    const Pair pairs[] = {{win->DBE_line, win->E_line, false},
                          {win->DBE_issue, win->E_issue, false},
                          {win->DBE_year, win->E_year, false},
                          {win->DBM_month, win->E_month, false},
                          {win->DBE_page, win->E_page, false},
                          {win->DBM_author_name, win->E_author_name, false},
                          {win->DBM_subject, win->E_subject, false},
                          {win->DBM_key_word, win->E_key_word, false},
                          {win->DBM_article_title, win->M_article_title, true},
                          {win->DBM_notes, win->M_notes, true}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.criteria->objectName().toStdString());
        EXPECT_FALSE(p.dataBound->isVisible());
        EXPECT_TRUE(p.criteria->isVisible());
        EXPECT_EQ(p.criteria->x(), p.dataBound->x());
        EXPECT_EQ(p.criteria->y(), p.dataBound->y());
        EXPECT_EQ(p.criteria->width(), p.dataBound->width());
        // The two memos are 80 high like their counterparts. The line edits are 28 even over a 25
        // high control: E_month stands on DBM_month's place, but three pixels taller.
        EXPECT_EQ(p.criteria->height(), p.memo ? p.dataBound->height() : 28);
    }
    EXPECT_EQ(win->E_author_name->text(), "");
    // The pale yellow of the Issue, Year and text criteria, as painted; Line, Month and Page keep
    // the default.
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.criteria->objectName().toStdString());
        // Colours are read from the painted control here, as a palette can hold a colour that the
        // style doesn't draw. The pixel lies 8 from the right edge at half height, inside the
        // frame and, with the criteria empty, clear of text.
        const QImage painted = p.criteria->grab().toImage();
        const QColor inside = painted.pixelColor(painted.width() - 8, painted.height() / 2);
        const bool yellow = p.criteria != win->E_line && p.criteria != win->E_month && p.criteria != win->E_page;
        EXPECT_EQ(inside == QColor(255, 255, 128), yellow) << inside.name().toStdString();
        // The yellow must come without a style sheet on the control, so that it doesn't interfere
        // with the font and palette taken over from the window.
        EXPECT_TRUE(p.criteria->styleSheet().isEmpty());
    }
}

// Shows how a statement is put together: the starting clause " where 1 = 1 ", then for each
// criterion the joining word " AND " and a condition that begins with a blank. That gives two
// blanks before and after the first AND, and one before but two after the second.
TEST_F(QueryWindowTest, TheWorkedExampleInBothStates) {
    enterCriteria();
    win->E_line->setText("5");
    win->E_author_name->setText("lathe");
    run();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx_count.sql(),
              "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(),
              "Select * from v_jov_idx  where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'");
    auto lines = crlfLines(log());
    // An entry is three lines: the heading with the timestamp, the count statement and the result
    // statement. The size is asserted because the lines are then taken by index.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              "Select count(*) as linhas from v_jov_idx where 1 = 1 AND line = 5 AND author_name like '%lathe%'");
    EXPECT_EQ(lines[2], "Select * from v_jov_idx where 1 = 1 AND line = 5 AND author_name like '%lathe%'");
    // Line 5 is by Ann O'Neil: no match in the AND state.
    EXPECT_TRUE(win->E_messages->isVisible());

    // The operator is switched without opening the criteria again, so the second run joins the
    // same two criteria. The starting clause changes with it: "1 <> 1" is false and adds no row to
    // a chain of or, as "1 = 1" takes none from a chain of and.
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    run();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(),
              "Select * from v_jov_idx  where 1 <> 1  or  line = 5 or  author_name like '%lathe%'");
    EXPECT_EQ(count(), "3"); // line 5, and lines 4 and 7 by Bob  Lathe
    EXPECT_FALSE(win->E_messages->isVisible());
}

// The count has its own dataset and statement, so the test checks that it agrees with the rows
// after a query and again after the file has changed underneath.
TEST_F(QueryWindowTest, TheCountIsTheResultsRowsAndFollowsThemWhenTheFileIsReadAgain) {
    enterCriteria();
    win->E_author_name->setText("Smith");
    run();
    const std::string counted =
        "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  author_name like '%Smith%'";
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recordCount(), 4);
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx_count.sql(), counted);
    // The same statement, run straight on the file, confirms the number without going through the
    // window.
    EXPECT_EQ(querySql(dir.file("JOV_idx.db"), counted), "4");
    // After a change to the whole file the rows are read again, and the count with them.
    execSql(dir.file("JOV_idx.db"), "delete from jov_idx where pk_jov_idx = 3");
    // Reopening runs the statements already set, with no new press: three rows are left of the
    // four, and the count statement is still the same text.
    win->reopenDatasets();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recordCount(), 3);
    EXPECT_EQ(count(), "3");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx_count.sql(), counted);
    // Nothing left: the count reads 0.
    execSql(dir.file("JOV_idx.db"), "update jov_idx set cod_author = 3 where cod_author = 1");
    win->reopenDatasets();
    EXPECT_EQ(count(), "0");
    // In criteria entry both stay closed.
    enterCriteria();
    // Reopening must respect that criteria entry has closed the datasets. Opening them here would
    // put rows and a count behind empty criteria.
    win->reopenDatasets();
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx_count.active());
}

TEST_F(QueryWindowTest, BothTogglesAndTheJoiningWordTheyLeave) {
    // The line before the last is the count statement of the newest entry, because an entry ends
    // with the count and then the result. With fewer than two lines at() throws instead of reading
    // outside the vector.
    auto lastLine2 = [&] {
        auto lines = crlfLines(log());
        return lines.at(lines.size() - 2);
    };
    enterCriteria();
    win->E_year->setText("1990");
    run();
    EXPECT_EQ(lastLine2(), "Select count(*) as linhas from v_jov_idx where 1 = 1 AND year = 1990");

    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    EXPECT_EQ(win->SB_or_and->text(), "OR");
    EXPECT_EQ(win->E_operator2use->text(), "OR");
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (AND)");
    EXPECT_EQ(win->QryOperator, " or ");
    run();
    EXPECT_EQ(lastLine2(), "Select count(*) as linhas from v_jov_idx where 1 <> 1 or year = 1990");

    // The second click brings the AND state back with a lower-case word, so the statement is not
    // the same text as the first one, though it finds the same rows.
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    EXPECT_EQ(win->SB_or_and->text(), "AND");
    EXPECT_EQ(win->QryOperator, " and ");
    run();
    EXPECT_EQ(lastLine2(), "Select count(*) as linhas from v_jov_idx where 1 = 1 and year = 1990");

    // The popup item toggles everything but the speed button's caption.
    win->Qry_Operator->trigger();
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (AND)");
    EXPECT_EQ(win->E_operator2use->text(), "OR");
    EXPECT_EQ(win->QryOperator, " or ");
    EXPECT_EQ(win->SB_or_and->text(), "AND");
    run();
    EXPECT_EQ(lastLine2(), "Select count(*) as linhas from v_jov_idx where 1 <> 1 or year = 1990");
    win->Qry_Operator->trigger();
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (OR)");
    EXPECT_EQ(win->E_operator2use->text(), "AND");
    EXPECT_EQ(win->QryOperator, " and ");
    EXPECT_EQ(win->SB_or_and->text(), "AND");
    // After a menu toggle the speed button shows the other state; its click still follows the item.
    win->Qry_Operator->trigger();
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    EXPECT_EQ(win->SB_or_and->text(), "AND");
    EXPECT_EQ(win->Qry_Operator->text(), "Query   (OR)");

    // Showing the window again keeps the state.
    win->Btn_CloseClick();
    // The click reaches the button while the window is hidden and turns " and " into " or ".
    // Showing the window must then keep that state and not put back the one it was made with.
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    win->showWindow();
    EXPECT_EQ(win->QryOperator, " or ");
}

// When the text passes, the check writes it back in normal form; when it fails, the text stays as
// typed. Keywords go to lower case with a blank put on either side, and the blanks already typed
// stay, so "not null" becomes " not   null " with three between the words.
TEST_F(QueryWindowTest, TheIssueCheckAsTheCriteriaShowItAgain) {
    struct Case {
        std::string typed, shown;
        bool passes;
    };
    // Among the passes are lists without commas and the signs < and >. The last five fail on a
    // sign, a bracket or a stray letter: "nor" does not pass for holding "or", and "in (1,2)"
    // comes back without its keyword padded, since a failed check changes nothing.
    const Case cases[] = {
        {"1234", "1234", true},
        {"  57 ", "57", true},
        {"<5", "<5", true},
        {"10 20 30", "10 20 30", true},
        {"Between 10 AND 20", " between  10  and  20", true},
        {"10 or 20", "10  or  20", true},
        {">100 and <200", ">100  and  <200", true},
        {"not null", " not   null ", true},
        {"null", " null ", true},
        {"in 3", " in  3", true},
        {"   ", "", true},
        {"10-20", "10-20", false},
        {"<=5", "<=5", false},
        {"in (1,2)", "in (1,2)", false},
        {"nor 5", "nor 5", false},
        {"12a", "12a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        enterCriteria();
        win->E_issue->setText(QString::fromStdString(c.typed));
        // Called directly first, to see the verdict, which the button does not show. The call
        // changes the control as well, so the typed text is set again before the press below.
        EXPECT_EQ(win->Parse_Num_Field(win->E_issue->text(), "N"), c.passes);
        EXPECT_EQ(win->E_issue->text().toStdString(), c.shown);
        // Through the button: the text as normalised is what the criteria show afterwards.
        win->E_issue->setText(QString::fromStdString(c.typed));
        win->E_year->setText("1800"); // no row: the criteria come back
        run();
        EXPECT_TRUE(win->E_issue->isVisible());
        EXPECT_EQ(win->E_issue->text().toStdString(), c.shown);
    }
}

// Each condition is compared as text and then by the rows it finds, so a translation that is valid
// SQL with the wrong meaning fails too.
TEST_F(QueryWindowTest, EachIssueTranslationAgainstKnownCounts) {
    struct Case {
        std::string typed, condition, count;
    };
    // One of the ten entries has no issue, and a null meets neither a condition nor its negation.
    // So "not 4" finds 9 - 1 = 8, and "not in 3 4" finds 9 - 2 = 7. In the last case "and" binds
    // tighter than "or", as the inner brackets show: 3 entries below 5 and 1 between 100 and 200
    // make 4.
    const Case cases[] = {
        {"10", "issue = 10", "1"},
        {"<5", "issue < 5", "3"},
        {">100", "issue > 100", "3"},
        {">100 and <200", "(issue > 100 and issue < 200)", "1"},
        {"10 or 20", "(issue = 10 or issue = 20)", "2"},
        {"10 20 30", "issue in (10, 20, 30)", "2"},
        {"in 10 20 30", "issue in (10, 20, 30)", "2"},
        {"not in 3 4", "issue not in (3, 4)", "7"},
        {"between 10 and 20", "issue between 10 and 20", "2"},
        {"not between 10 and 20", "issue not between 10 and 20", "7"},
        {"not 4", "issue <> 4", "8"},
        {"<>4", "issue <> 4", "8"},
        {"null", "issue is null", "1"},
        {"not null", "issue is not null", "9"},
        {"<5 or >100 and <200", "(issue < 5 or (issue > 100 and issue < 200))", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        enterCriteria();
        win->E_issue->setText(QString::fromStdString(c.typed));
        run();
        EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1  AND  " + c.condition));
        EXPECT_EQ(count(), c.count);
        // Every case here finds at least one row, so the result dataset is open and its row count
        // can be compared directly.
        EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recordCount(), std::stoi(c.count));
    }
    // In the OR state the compound condition stays one condition among the others.
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    enterCriteria();
    // The Issue is filled in first, yet the statement names the Line first: the conditions follow
    // the fixed order of the criteria, not the order of typing.
    win->E_issue->setText(">100 and <200");
    win->E_line->setText("1");
    run();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(),
              resultOf(" where 1 <> 1  or  line = 1 or  (issue > 100 and issue < 200)"));
    EXPECT_EQ(count(), "2");
}

TEST_F(QueryWindowTest, TitleAndNotesCriteriaKeepEveryCharacterAsPasted) {
    // Titles copied from the published index hold no-break spaces; the editor's own text would
    // turn them into blanks, and a line or paragraph separator into a line feed.
    execSql(dir.file("JOV_idx.db"), "insert into jov_idx values (11, 11, 300, 2013, 'Sep', 3, 1, 1, 'nbsp', "
                                    "'Steam' || char(160) || 'engine', 'Hot' || char(8232) || 'air');");
    const QString nbsp(QChar(0x00A0));
    const QString lineSeparator(QChar(0x2028));
    struct Case {
        QPlainTextEdit* memo;
        QString typed;
        std::string count;
    };
    // The pairs differ in one character: the no-break space finds the row and the ordinary blank
    // does not, and likewise for the line separator and the line feed. A criterion read with its
    // special characters replaced would swap the outcome of both pairs.
    const Case cases[] = {
        {win->M_article_title, "Steam" + nbsp + "engine", "1"},
        {win->M_article_title, nbsp + "engine", "1"},
        {win->M_article_title, "Steam engine", ""},
        {win->M_notes, "Hot" + lineSeparator + "air", "1"},
        {win->M_notes, "Hot\nair", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        enterCriteria();
        c.memo->setPlainText(c.typed);
        run();
        EXPECT_EQ(count(), c.count);
        const std::string column = c.memo == win->M_notes ? "notes" : "article_title";
        EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1  AND  " + column + " like " +
                                                           jov::query::containsLiteral(c.typed.toStdString())));
        // The log is searched as a whole and not line by line, because one of the texts holds a
        // line feed.
        EXPECT_NE(log().find(c.typed.toStdString()), std::string::npos);
    }
}

TEST_F(QueryWindowTest, AnIncompleteIssueConditionIsNotRunNorLogged) {
    // All four pass the check of characters and keywords but make no whole condition: "between 5"
    // has no upper bound, "and" joins nothing, "5 <" has nothing after the sign, and ">5 10" has a
    // second number that no word connects.
    for (std::string typed : {"between 5", "and", "5 <", ">5 10"}) {
        SCOPED_TRACE(typed);
        enterCriteria();
        win->E_issue->setText(QString::fromStdString(typed));
        win->E_author_name->setText("Smith");
        run();
        // The refusal comes before the log is opened, so the file doesn't even exist. One refused
        // text after another keeps it that way for the whole loop.
        EXPECT_FALSE(std::filesystem::exists(dir.file("SQL_Queries_JOV.log")));
        EXPECT_TRUE(win->E_messages->isVisible());
        EXPECT_TRUE(win->E_messages->text().startsWith("Incomplete Issue condition"));
        // The message quotes the Issue on one line with single blanks. simplified() brings the
        // expected text to the same form, whatever blanks it was typed with.
        EXPECT_TRUE(win->E_messages->text().contains(QString::fromStdString(typed).simplified()));
        EXPECT_EQ(win->E_messages->y(), win->Btn_Close->y() + 2);
        EXPECT_TRUE(win->E_issue->isVisible());
        EXPECT_FALSE(win->DBE_issue->isVisible());
        EXPECT_EQ(win->E_author_name->text(), "Smith");
        EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
        // The refusal belongs to the message line in the window; it must not turn up among the
        // errors as well.
        EXPECT_TRUE(desktop.errors.isEmpty());
    }
    // Corrected, it runs without "&EntQry".
    win->E_issue->setText("between 1 and 4");
    run();
    EXPECT_EQ(count(), "2");
    EXPECT_FALSE(win->E_messages->isVisible());
}

// The counterpart of the incomplete condition: a text with a character that is not allowed is left
// out, and the query runs on the other criteria. The message stands beside a result here, not in
// place of one.
TEST_F(QueryWindowTest, AnIssueTextThatFailsTheCheckIsIgnoredAndTheUserIsTold) {
    enterCriteria();
    win->E_issue->setText("10-20");
    win->E_author_name->setText("Smith");
    run();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1  AND  author_name like '%Smith%'"));
    EXPECT_EQ(count(), "4");
    EXPECT_TRUE(win->E_messages->isVisible());
    EXPECT_EQ(win->E_messages->text(), "Issue criterion ignored: \"-\" is not allowed");
    // Opening the criteria again takes the message away, so it can't be read as a comment on the
    // next query.
    enterCriteria();
    EXPECT_FALSE(win->E_messages->isVisible());
}

TEST_F(QueryWindowTest, LineYearAndPageTakeWholeNumbersOnly) {
    struct Refused {
        int field; // 0 Line, 1 Year, 2 Page
        std::string text;
        const char* verdict;
    };
    // A single blank in Page is refused, though an empty edit is simply no criterion.
    // 9223372036854775808 is 2 to the 63rd, one more than a signed 64-bit number holds, so it is
    // told apart from text that is no number. Blanks around the number stay in the quoted text.
    const Refused refused[] = {
        {0, "5 or 1=1", "is not a whole number."},
        {1, "5; drop table authors", "is not a whole number."},
        {2, " ", "is not a whole number."},
        {0, "1.5", "is not a whole number."},
        {2, "x", "is not a whole number."},
        {0, "5--", "is not a whole number."},
        {1, "1 990", "is not a whole number."},
        {0, "9223372036854775808", "is too large for a whole number."},
        {1, " -99999999999999999999 ", "is too large for a whole number."},
    };
    const char* names[] = {"Line", "Year", "Page"};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        enterCriteria();
        QLineEdit* edits[] = {win->E_line, win->E_year, win->E_page};
        edits[r.field]->setText(QString::fromStdString(r.text));
        // The messages add up over the cases, so the list is emptied before the press to make the
        // count of one mean this press.
        desktop.messages.clear();
        run();
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0],
                  QString("The %1 criterion \"%2\" %3").arg(names[r.field], QString::fromStdString(r.text), r.verdict));
        EXPECT_FALSE(std::filesystem::exists(dir.file("SQL_Queries_JOV.log")));
        EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
        EXPECT_TRUE(edits[r.field]->isVisible());
    }
    // The authors table named in one of the texts still has its rows: no part of a refused
    // criterion was run as SQL.
    EXPECT_EQ(querySql(dir.file("JOV_idx.db"), "select count(*) from authors"), "3");

    // Blanks around, a sign and leading zeros are a whole number; the condition carries its digits.
    struct Taken {
        int field;
        std::string text, condition, count;
    };
    // The condition is built from the number, not from the text: "+05" becomes "page = 5". The
    // edit keeps what was typed, unlike the Issue, whose control shows the normal form after a
    // press.
    const Taken taken[] = {
        {2, "+05", "page = 5", "2"},
        {1, "1990 ", "year = 1990", "2"},
        {0, "  3", "line = 3", "1"},
        {1, "\t1991\t", "year = 1991", "1"},
    };
    for (const auto& t : taken) {
        SCOPED_TRACE(t.text);
        enterCriteria();
        QLineEdit* edits[] = {win->E_line, win->E_year, win->E_page};
        edits[t.field]->setText(QString::fromStdString(t.text));
        desktop.messages.clear();
        run();
        EXPECT_TRUE(desktop.messages.isEmpty());
        EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1  AND  " + t.condition));
        EXPECT_EQ(count(), t.count);
        EXPECT_EQ(edits[t.field]->text().toStdString(), t.text);
    }
}

TEST_F(QueryWindowTest, ALongCriterionQuotedInAMessageIsCutBetweenCharactersNeverInsideOne) {
    // A musical symbol takes two UTF-16 units: the 200th unit is its first half.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    struct Case {
        QString typed, quoted;
    };
    // The quotation is cut at 200 units. After 199 letters the symbol would be split, so it is
    // dropped whole and the ellipsis follows the 199. After 198 it fits exactly and stays. In the
    // third case the text is 200 units long, nothing is cut and no ellipsis is added.
    const Case cases[] = {
        {QString(199, 'x') + clef + "tail", QString(199, 'x') + QChar(0x2026)},
        {QString(198, 'x') + clef + "tail", QString(198, 'x') + clef + QChar(0x2026)},
        {QString(198, 'x') + clef, QString(198, 'x') + clef},
    };
    for (const Case& c : cases) {
        enterCriteria();
        win->E_year->setText(c.typed);
        desktop.messages.clear();
        run();
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0], "The Year criterion \"" + c.quoted + "\" is not a whole number.");
        EXPECT_EQ(win->E_year->text(), c.typed);
    }
}

TEST_F(QueryWindowTest, ACriterionHoldingANulIsRefusedWithItsName) {
    // Built with an explicit QChar(0), because a NUL inside a plain C string literal would end the
    // text for functions that look for a terminator.
    const QString withNul = QStringLiteral("Smi") + QChar(0) + QStringLiteral("th");
    // The second member is the name the message must use, which is the label's caption without its
    // colon.
    const std::pair<QWidget*, const char*> controls[] = {
        {win->E_line, "Line"},       {win->E_issue, "Issue"},       {win->E_year, "Year"},
        {win->E_month, "Month"},     {win->E_page, "Page"},         {win->E_author_name, "Author(s)"},
        {win->E_subject, "Subject"}, {win->E_key_word, "Key word"}, {win->M_article_title, "Article title"},
        {win->M_notes, "Notes"},
    };
    for (const auto& [control, field] : controls) {
        SCOPED_TRACE(field);
        enterCriteria();
        if (auto* e = qobject_cast<QLineEdit*>(control))
            e->setText(withNul);
        else
            static_cast<QPlainTextEdit*>(control)->setPlainText(withNul);
        // Makes sure the control really holds the NUL. Had it been dropped on the way in, the
        // press would find nothing to refuse and the checks below would say nothing about the
        // message.
        ASSERT_TRUE(jov::QueryByExample::text(control).contains(QChar(0)));
        desktop.messages.clear();
        run();
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0].toStdString(), jov::query::holdsNulMessage(field));
        EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
        EXPECT_FALSE(std::filesystem::exists(dir.file("SQL_Queries_JOV.log")));
        EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
        EXPECT_TRUE(control->isVisible());
        // The refused text is left as it was, NUL included, so that the user can correct it.
        EXPECT_TRUE(jov::QueryByExample::text(control).contains(QChar(0)));
    }
}

TEST_F(QueryWindowTest, ACriterionThatIsNoNumberStopsThePressInTheOrderOfTheCriteria) {
    // Line comes before the Issue, which stays as typed; Year and Page come after it.
    struct Case {
        int field; // 0 Line, 1 Year, 2 Page
        std::string issueAfter;
    };
    // Traced with "x" in the numbered field: at Line the press stops before the Issue is looked
    // at, so its capitals and single blanks stay. At Year or Page the Issue has already been
    // through its check and reads in normal form.
    const Case order[] = {{0, "Between 1 AND 4"}, {1, " between  1  and  4"}, {2, " between  1  and  4"}};
    for (const auto& k : order) {
        SCOPED_TRACE(k.field);
        enterCriteria();
        QLineEdit* edits[] = {win->E_line, win->E_year, win->E_page};
        edits[k.field]->setText("x");
        win->E_issue->setText("Between 1 AND 4");
        desktop.messages.clear();
        run();
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(win->E_issue->text().toStdString(), k.issueAfter);
    }
}

TEST_F(QueryWindowTest, TheLogFileBytes) {
    enterCriteria();
    win->E_author_name->setText("Bob  Lathe"); // two blanks, as the author is stored
    win->M_notes->setPlainText("");
    // The time is taken on both sides of the press, as the clock may move on to the next value in
    // between. The stamp in the file must equal one of the two.
    const QString before = jov::timestampNow();
    run();
    const QString after = jov::timestampNow();
    EXPECT_EQ(count(), "2");
    // The statement that runs keeps both blanks, or it would not find the author as stored. The
    // log shortens them inside the quotes as well, so a logged statement can differ in blanks from
    // the one that ran.
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1  AND  author_name like '%Bob  Lathe%'"));
    const std::string bytes = log();
    auto lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Three line feeds and three carriage returns for three lines: the last line is ended too, and
    // no bare line end is mixed in.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 3);
    // The sizes are unsigned, so the subtractions below would wrap round on a line shorter than
    // the pattern.
    ASSERT_GT(lines[0].size(), pattern.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - pattern.size()), pattern);
    const std::string stamp = lines[0].substr(0, lines[0].size() - pattern.size());
    EXPECT_TRUE(stamp == before.toStdString() || stamp == after.toStdString()) << stamp;
    EXPECT_EQ(lines[1], "Select count(*) as linhas from v_jov_idx where 1 = 1 AND author_name like '%Bob Lathe%'");
    EXPECT_EQ(lines[2], "Select * from v_jov_idx where 1 = 1 AND author_name like '%Bob Lathe%'");
    // The bytes are the entry of the statements the datasets were given, as the log's own
    // function makes it.
    EXPECT_EQ(bytes, jov::query::logEntryStart(stamp, win->Sqlite3DS_v_jov_idx_count.sql()) +
                         jov::query::logStatementLine(win->Sqlite3DS_v_jov_idx.sql()));

    // A second press appends; three, four and five blanks become two, two and three.
    win->E_author_name->setText("a   b    c     d");
    run();
    const std::string appended = log().substr(bytes.size());
    // The stamp of the second entry is whatever stands before the pattern. Cutting it out lets the
    // whole entry be compared byte for byte without knowing the time.
    const std::string secondStamp = appended.substr(0, appended.find(pattern));
    EXPECT_EQ(appended, jov::query::logEntryStart(secondStamp, win->Sqlite3DS_v_jov_idx_count.sql()) +
                            jov::query::logStatementLine(win->Sqlite3DS_v_jov_idx.sql()));
    lines = crlfLines(log());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "Select count(*) as linhas from v_jov_idx where 1 = 1 AND author_name like '%a  b  c   d%'");
    EXPECT_EQ(lines[0].substr(lines[0].size() - pattern.size()), pattern);
    EXPECT_EQ(lines[3].substr(lines[3].size() - pattern.size()), pattern);
}

TEST_F(QueryWindowTest, TheLogIsAppendedToAndKeepsTheTextAsTyped) {
    // An existing line must survive in first place, so four lines are expected: this one and the
    // three of the new entry.
    writeFile(dir.file("SQL_Queries_JOV.log"), "earlier\r\n");
    enterCriteria();
    win->M_notes->setPlainText("Müller Ærø");
    run();
    EXPECT_EQ(count(), "1");
    auto lines = crlfLines(log());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "earlier");
    // The letters outside ASCII are compared as the bytes of this source's string, so a log
    // written in another encoding than the statement would fail.
    EXPECT_EQ(lines[3], "Select * from v_jov_idx where 1 = 1 AND notes like '%Müller Ærø%'");
}

TEST_F(QueryWindowTest, AWorkingFolderNamedInLatin1Bytes) {
    // The single byte E9 is not valid UTF-8. A path that went through a text conversion on its way
    // to the database or the log would name another folder, and the file would not be found.
    const std::filesystem::path folder = dir.path() / std::filesystem::path(std::string("caf\xE9"));
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(dir.file("JOV_idx.db"), folder / "JOV_idx.db");
    // The working folder is changed before the window is made, because the window is to find its
    // database and put its log there.
    std::filesystem::current_path(folder);
    Tv_jov_idx_query_g other(main.get());
    other.FormCreate();
    other.showWindow();
    other.Btn_EntQryClick();
    other.E_author_name->setText("Smith");
    QTest::mouseClick(other.Btn_ExecQry, Qt::LeftButton);
    // Goes back before the checks, so that the rest of the test and the clean-up run from the
    // fixture's own folder.
    std::filesystem::current_path(dir.path());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    EXPECT_EQ(other.DBE_records_found->text(), "4");
    const auto lines = crlfLines(readFile(folder / "SQL_Queries_JOV.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Select * from v_jov_idx where 1 = 1 AND author_name like '%Smith%'");
}

TEST_F(QueryWindowTest, ALogThatCannotBeWrittenIsReportedOnceAndTheQueriesRun) {
    struct Case {
        const char* what;
        // Puts the obstacle in place before the window is made. A plain function pointer is
        // enough, as the lambdas below capture nothing.
        void (*make)(const std::filesystem::path& log);
        const char* reason;
    };
    // The cases fail at different steps. A folder in the way and a folder without write permission
    // stop the opening; /dev/full opens like a file and then refuses the write, so the failure
    // shows up only there and the reason differs.
    const Case cases[] = {
        {"a folder in the way", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "could not be opened: Is a directory"},
        {"a full disk", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/full", p); },
         "could not be written: No space left on device"},
        {"a read-only folder",
         [](const std::filesystem::path& p) {
             std::filesystem::permissions(p.parent_path(), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         "could not be opened: Permission denied"},
    };
    const auto logPath = dir.file("SQL_Queries_JOV.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a read-only folder" && geteuid() == 0)
            continue; // the superuser writes into any folder
        desktop.errors.clear();
        c.make(logPath);
        // A new window for every case, since the failure is reported once per window; a window
        // that had already reported it would stay silent about the next cause.
        Tv_jov_idx_query_g other(main.get());
        other.FormCreate();
        other.showWindow();
        QTest::mouseClick(other.Btn_EntQry, Qt::LeftButton);
        other.E_author_name->setText("Smith");
        QTest::mouseClick(other.Btn_ExecQry, Qt::LeftButton);
        EXPECT_EQ(other.DBE_records_found->text().toStdString(), "4");
        EXPECT_TRUE(other.DBM_author_name->isVisible());
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains(QString::fromStdString(logPath.string())))
            << desktop.errors[0].toStdString();
        EXPECT_TRUE(desktop.errors[0].contains(c.reason)) << desktop.errors[0].toStdString();

        // Later presses run too, and the failure is not reported again.
        other.E_author_name->setText("Lathe");
        QTest::mouseClick(other.Btn_ExecQry, Qt::LeftButton);
        EXPECT_EQ(other.DBE_records_found->text().toStdString(), "2");
        QTest::mouseClick(other.Btn_EntQry, Qt::LeftButton);
        other.E_subject->setText("Clocks");
        QTest::mouseClick(other.Btn_ExecQry, Qt::LeftButton);
        EXPECT_EQ(other.DBE_records_found->text().toStdString(), "3");
        // Still the one error from the first press, after three queries.
        EXPECT_EQ(desktop.errors.size(), 1);

        // Write permission has to come back first: removing the log is a change to the folder. In
        // the other cases the permission is there already and this changes nothing.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove(logPath);
    }
}

TEST_F(QueryWindowTest, ALogThatCannotBeWrittenDoesNotHideACriterionAtFault) {
    // A folder of the log's name makes every attempt to open it fail, so an attempt made too early
    // would show up among the errors.
    std::filesystem::create_directory(dir.file("SQL_Queries_JOV.log"));
    enterCriteria();
    win->E_author_name->setText("Smith");
    win->E_issue->setText("Between 1 AND 4");
    win->E_line->setText("x");
    run();
    // The press stops at the Line before any entry is due: the criterion is what the user hears of.
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].contains("Line")) << desktop.messages[0].toStdString();
    EXPECT_TRUE(desktop.errors.isEmpty());
    EXPECT_EQ(win->E_issue->text(), "Between 1 AND 4");
    EXPECT_TRUE(win->E_author_name->isVisible());
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());

    // With the Line empty the same press gets as far as the log. The failure is reported now, and
    // the two rows are shown in spite of it.
    win->E_line->clear();
    run();
    EXPECT_EQ(count(), "2");
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("SQL_Queries_JOV.log"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("SQL_Queries_JOV.log")));
}

// The press is stopped in two ways, by an incomplete Issue and then by a Page that is no number.
// Neither may add so much as a heading to the log.
TEST_F(QueryWindowTest, ACriterionThatStopsThePressLeavesAnExistingLogAsItWas) {
    writeFile(dir.file("SQL_Queries_JOV.log"), "earlier\r\n");
    enterCriteria();
    win->E_issue->setText("between 5");
    run();
    EXPECT_TRUE(win->E_messages->isVisible());
    win->E_issue->clear();
    win->E_page->setText("five");
    run();
    // One message, from the Page: the incomplete Issue used the message line in the window. That
    // line is hidden again by the second press, so an old complaint doesn't stand beside a new
    // one.
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_FALSE(win->E_messages->isVisible());
    EXPECT_EQ(log(), "earlier\r\n");
}

TEST_F(QueryWindowTest, TheEmptyResultFlowAndACorrection) {
    enterCriteria();
    win->E_author_name->setText("Nobody");
    win->E_issue->setText("BETWEEN 5 AND 9");
    run();
    EXPECT_TRUE(win->E_messages->isVisible());
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
    // The line starts at 10 and is 350 wide, so it ends before 360 and leaves a gap to Close at
    // 388. The 2 pixels centre its 28 within the button's 33 as nearly as whole numbers allow.
    EXPECT_EQ(win->E_messages->geometry(), QRect(10, win->Btn_Close->y() + 2, 350, 28));
    EXPECT_TRUE(win->E_author_name->isVisible());
    EXPECT_FALSE(win->DBM_author_name->isVisible());
    EXPECT_EQ(win->E_author_name->text(), "Nobody");
    EXPECT_EQ(win->E_issue->text(), " between  5  and  9");
    // The count control is visible but empty: the datasets were closed again after the count came
    // out as nothing.
    EXPECT_EQ(count(), "");
    EXPECT_TRUE(win->DBE_records_found->isVisible());
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx_count.active());
    // Browse is enabled after an empty result, whereas during criteria entry and after a failed
    // query it is not.
    EXPECT_TRUE(win->Btn_Browse->isEnabled());
    // An empty result is a query that ran, so it has its full entry in the log, unlike a refused
    // criterion.
    EXPECT_EQ(crlfLines(log()).size(), 3u);

    // Corrected without "&EntQry": a second run.
    win->E_author_name->setText("Smith");
    win->E_issue->clear();
    run();
    EXPECT_FALSE(win->E_messages->isVisible());
    EXPECT_EQ(count(), "4");
    EXPECT_TRUE(win->DBM_author_name->isVisible());
    EXPECT_FALSE(win->E_author_name->isVisible());
    EXPECT_EQ(win->DBM_author_name->text(), "John Smith");
    // The criterion is hidden behind the row now but keeps its text, which is what a further press
    // would use.
    EXPECT_EQ(win->E_author_name->text(), "Smith");
    EXPECT_EQ(crlfLines(log()).size(), 6u);
}

// With nothing joined to it, the starting clause alone decides: "1 <> 1" is false for every row
// and "1 = 1" is true for every row. So the same empty criteria find nothing in one state and all
// ten rows in the other.
TEST_F(QueryWindowTest, NoCriteriaInTheOrStateFindsNothing) {
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    enterCriteria();
    run();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 <> 1 "));
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
    EXPECT_TRUE(win->E_messages->isVisible());
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    run();
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1 "));
    EXPECT_EQ(count(), "10");
}

TEST_F(QueryWindowTest, ExecQryRunsWhatItLogsAlsoWhileTheRowsAreShown) {
    const auto db = dir.file("JOV_idx.db");
    // Right after start-up, before "&EntQry": the statements logged are the ones shown.
    win->DBN_jov_idx_query->click(jov::DBNavigator::Next);
    win->DBN_jov_idx_query->click(jov::DBNavigator::Next);
    run();
    auto lines = crlfLines(log());
    ASSERT_EQ(lines.size(), 3u);
    // The statement ends with the blank of its starting clause, and the log keeps it, being a
    // single one.
    EXPECT_EQ(lines[1], "Select count(*) as linhas from v_jov_idx where 1 = 1 ");
    EXPECT_EQ(count(), "10");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1 "));
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recNo(), 0);
    EXPECT_TRUE(win->Sqlite3DS_v_jov_idx.active());

    // After a query with rows, a toggle and a new press show the rows of the new statements.
    enterCriteria();
    win->E_author_name->setText("Smith");
    win->E_subject->setText("Lathe");
    run();
    EXPECT_EQ(count(), querySql(db, "select count(*) from v_jov_idx where author_name like '%Smith%' and "
                                    "subject like '%Lathe%'"));
    EXPECT_EQ(count(), "2");
    QTest::mouseClick(win->SB_or_and, Qt::LeftButton);
    run();
    const std::string either =
        querySql(db, "select count(*) from v_jov_idx where author_name like '%Smith%' or subject like '%Lathe%'");
    // Four entries by the author and four on the subject, two of which are the same entries: 4 + 4
    // - 2 = 6.
    EXPECT_EQ(either, "6");
    EXPECT_EQ(count(), either);
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recordCount(), 6);
    EXPECT_EQ(crlfLines(log()).size(), 9u);
    // Index 7 is the count statement of the third entry, whose heading is at 6.
    EXPECT_EQ(crlfLines(log())[7],
              "Select count(*) as linhas from v_jov_idx where 1 <> 1 or author_name like '%Smith%' or subject like "
              "'%Lathe%'");

    // A criterion changed while hidden is still the criterion, and it runs.
    win->E_subject->setText("zzz");
    run();
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recordCount(), 4);
}

TEST_F(QueryWindowTest, GridAndFormViewByButtonAndByPopup) {
    win->activateWindow();
    // Keyboard focus is given in an active window alone, so the focus checks below would mean
    // nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    win->DBN_jov_idx_query->click(jov::DBNavigator::Next);
    win->Btn_Close->setFocus();

    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    EXPECT_EQ(win->size(), QSize(1200, 760));
    // Traced: 1180 / 2 - 1200 / 2 + 50 = 40 across, and 60 + 25 = 85 down. The 60 is the main
    // window's top, while the 50 is a fixed offset, as the cases of the next test show with a main
    // window at x = 0.
    EXPECT_EQ(win->geometry().topLeft(), QPoint(1180 / 2 - 1200 / 2 + 50, 60 + 25));
    EXPECT_TRUE(win->DBG_manyrows->isVisible());
    // The grid leaves 5 pixels on either side of the 1200, and 66 + 584 = 650 keeps it clear of
    // the buttons at 680.
    EXPECT_EQ(win->DBG_manyrows->geometry(), QRect(5, 66, 1190, 584));
    EXPECT_GE(win->DBG_manyrows->y(), win->E_operator2use->geometry().bottom());
    EXPECT_FALSE(win->DBM_author_name->isVisible());
    EXPECT_FALSE(win->L_author_name->isVisible());
    EXPECT_FALSE(win->Btn_EntQry->isVisible());
    EXPECT_FALSE(win->Btn_ExecQry->isVisible());
    EXPECT_FALSE(win->SB_or_and->isVisible());
    EXPECT_EQ(win->DBN_jov_idx_query->pos(), QPoint(15, 680));
    EXPECT_EQ(win->Btn_Browse->geometry().topLeft(), QPoint(775, 680));
    EXPECT_EQ(win->Btn_Browse->width(), 150);
    EXPECT_EQ(win->Btn_Browse->text(), "to For&m");
    EXPECT_EQ(win->MI_Close->text(), "to Form");
    EXPECT_EQ(win->Btn_Close->pos(), QPoint(388, 680));
    EXPECT_TRUE(win->L_records_found->isVisible());
    EXPECT_TRUE(win->E_operator2use->isVisible());
    // Opening the grid with the button moves the focus to it, so the arrow keys work at once. The
    // popup item leaves the focus alone, as checked further down.
    EXPECT_EQ(QApplication::focusWidget(), win->DBG_manyrows);
    // Nine columns, no line; the selected row is the current row.
    auto* model = win->DBG_manyrows->gridModel();
    ASSERT_EQ(model->columnCount(), 9);
    const char* titles[] = {"issue",   "year",     "month",         "page", "author_name",
                            "subject", "key_word", "article_title", "notes"};
    const int widths[] = {45, 45, 120, 45, 200, 200, 200, 200, 200};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), titles[i]);
        EXPECT_EQ(win->DBG_manyrows->columnWidth(i), widths[i]);
    }
    EXPECT_EQ(model->rowCount(), 10);
    // The row reached with Next in the form view, counted from 0: both views share one dataset and
    // so one position.
    EXPECT_EQ(win->DBG_manyrows->currentIndex().row(), 1);
    win->DBG_manyrows->setCurrentIndex(model->index(4, 0));
    EXPECT_EQ(win->Sqlite3DS_v_jov_idx.recNo(), 4);

    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    EXPECT_EQ(win->size(), QSize(880, 520));
    EXPECT_EQ(win->geometry().topLeft(), QPoint(1180 / 2 - 880 / 2 + 50, 60 + 20));
    EXPECT_FALSE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->DBG_manyrows->width(), 712);
    EXPECT_TRUE(win->DBM_author_name->isVisible());
    EXPECT_EQ(win->DBE_line->text(), "5");
    EXPECT_EQ(win->DBN_jov_idx_query->pos(), QPoint(96, 410));
    EXPECT_EQ(win->SB_or_and->pos(), QPoint(380, 410));
    EXPECT_EQ(win->Btn_EntQry->pos(), QPoint(455, 410));
    EXPECT_EQ(win->Btn_ExecQry->pos(), QPoint(555, 410));
    EXPECT_EQ(win->Btn_Browse->geometry(), QRect(720, 410, 150, 30));
    EXPECT_EQ(win->Btn_Close->pos(), QPoint(880 / 2 - 104 / 2, 520 - 55));
    EXPECT_EQ(win->Btn_Browse->text(), "B&rowse results");
    EXPECT_EQ(win->MI_Close->text(), "Browse results");

    // From the popup menu: the same views, but the focus stays where it was.
    win->Btn_Close->setFocus();
    win->MI_Close->trigger();
    EXPECT_TRUE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->Btn_Browse->text(), "to For&m");
    EXPECT_EQ(win->Btn_Browse->geometry().topLeft(), QPoint(775, 680));
    EXPECT_EQ(win->MI_Close->text(), "to Form");
    EXPECT_NE(QApplication::focusWidget(), win->DBG_manyrows);
    win->MI_Close->trigger();
    EXPECT_FALSE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->Btn_Browse->text(), "B&rowse results");
    EXPECT_EQ(win->MI_Close->text(), "Browse results");
    EXPECT_EQ(win->size(), QSize(880, 520));

    // The popup menu is the window's context menu, with its two items, then export and print.
    EXPECT_EQ(win->contextMenuPolicy(), Qt::CustomContextMenu);
    ASSERT_EQ(win->PM_Query_G->actions().size(), 4);
    EXPECT_EQ(win->PM_Query_G->actions()[0], win->MI_Close);
    EXPECT_EQ(win->PM_Query_G->actions()[1], win->Qry_Operator);
    EXPECT_EQ(win->PM_Query_G->actions()[2], win->MI_Export);
    EXPECT_EQ(win->PM_Query_G->actions()[3], win->MI_Print);
}

// The window is placed from the main window's width and top. Across it is main width / 2 - own
// width / 2 + 50, without the main window's x; down it is the main window's top + 20 for the form
// and + 25 for the grid.
TEST_F(QueryWindowTest, BothViewsKeepTheirArithmeticAndStayInsideTheScreen) {
    // form and grid are where the arithmetic puts the window; an edge that would fall outside the
    // available area is pinned to it instead, frame included.
    struct Case {
        const char* what;
        QRect main, available;
        // Positions of the client area before any pinning. They can lie off the screen, as the -50
        // of the last case does.
        QPoint form, grid;
        Qt::Edges gridPinned;
    };
    // Grid positions traced: on the 1280 screen 640 - 600 + 50 = 90, and 90 + 1200 passes the
    // right edge. At 768 high, 25 + 760 = 785 passes the bottom. Below the panel 738 pixels are
    // fewer than 760, so both edges are pinned. Low on the screen, 500 - 600 + 50 = -50 passes the
    // left edge.
    const Case cases[] = {
        {"room enough", {50, 60, 1180, 320}, {0, 0, 1920, 1080}, {200, 80}, {40, 85}, {}},
        {"a main window as wide as a 1280-pixel screen",
         {0, 0, 1280, 300},
         {0, 0, 1280, 1024},
         {250, 20},
         {90, 25},
         Qt::RightEdge},
        {"a screen 768 pixels high", {0, 0, 1366, 200}, {0, 0, 1366, 768}, {293, 20}, {133, 25}, Qt::BottomEdge},
        // Shorter than the grid view: the window takes the whole height there is.
        {"a panel across the top",
         {0, 30, 1366, 200},
         {0, 30, 1366, 738},
         {293, 50},
         {133, 55},
         Qt::TopEdge | Qt::BottomEdge},
        {"a main window low on the screen",
         {900, 500, 1000, 300},
         {0, 0, 1920, 1080},
         {110, 520},
         {-50, 525},
         Qt::LeftEdge | Qt::BottomEdge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.available = c.available;
        main->setGeometry(c.main);
        auto expectGrid = [&] {
            // Pinned at top and bottom at once means the window could not keep its 760 and was
            // shortened; the two edge checks below then determine its height.
            const bool shortened = (c.gridPinned & Qt::TopEdge) && (c.gridPinned & Qt::BottomEdge);
            EXPECT_EQ(win->width(), 1200);
            if (!shortened) {
                EXPECT_EQ(win->height(), 760);
            }
            // A pinned edge is measured on the frame, title bar and borders included, because that
            // is what has to stay on the screen. An edge left alone is measured on the client
            // area, which is what the arithmetic places.
            const QRect frame = win->frameGeometry();
            if (c.gridPinned & Qt::LeftEdge) {
                EXPECT_EQ(frame.left(), c.available.left());
            } else if (c.gridPinned & Qt::RightEdge) {
                EXPECT_EQ(frame.right(), c.available.right());
            } else {
                EXPECT_EQ(win->geometry().x(), c.grid.x());
            }
            if (c.gridPinned & Qt::TopEdge) {
                EXPECT_EQ(frame.top(), c.available.top());
            }
            if (c.gridPinned & Qt::BottomEdge) {
                EXPECT_EQ(frame.bottom(), c.available.bottom());
            }
            if (!(c.gridPinned & (Qt::TopEdge | Qt::BottomEdge))) {
                EXPECT_EQ(win->geometry().y(), c.grid.y());
            }
            EXPECT_TRUE(c.available.contains(frame));
            EXPECT_TRUE(win->rect().contains(win->Btn_Close->geometry()));
        };
        // The window is closed and shown again so that it takes its form position from the main
        // window and screen set for this case.
        win->Btn_CloseClick();
        win->showWindow();
        EXPECT_EQ(win->geometry(), QRect(c.form, QSize(880, 520)));
        QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
        expectGrid();
        QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
        EXPECT_EQ(win->geometry(), QRect(c.form, QSize(880, 520)));
        win->MI_Close->trigger();
        expectGrid();
        // Back to the form view, so the next case starts from the same state.
        win->MI_Close->trigger();
    }
}

TEST_F(QueryWindowTest, OnAScreenNarrowerThanTheGridViewTheWindowTakesTheScreen) {
    // Both are narrower than the grid view's 1200, but wide enough for its buttons: Browse ends at
    // 775 + 150 = 925. The second has an origin below 0, 0 and is also shorter than 760.
    const QRect screens[] = {{0, 0, 1024, 768}, {0, 24, 1000, 744}};
    for (const QRect& available : screens) {
        SCOPED_TRACE(available.width());
        desktop.available = available;
        main->setGeometry(available.x(), available.y(), available.width(), 200);
        QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
        const QRect frame = win->frameGeometry();
        EXPECT_TRUE(available.contains(frame));
        // The frame takes exactly the width of the screen, so the client area is narrower by
        // whatever borders the frame has.
        EXPECT_EQ(frame.width(), available.width());
        EXPECT_LT(win->width(), 1200);
        // The grid gives up width and no height: it still ends at 650, and the space lost on a
        // short screen comes from the margins below it.
        EXPECT_EQ(win->DBG_manyrows->geometry(), QRect(5, 66, win->width() - 10, 584));
        for (QWidget* w : {static_cast<QWidget*>(win->DBN_jov_idx_query), static_cast<QWidget*>(win->Btn_Close),
                           static_cast<QWidget*>(win->Btn_Browse)})
            EXPECT_TRUE(win->rect().contains(w->geometry())) << w->objectName().toStdString();
        QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
        EXPECT_EQ(win->size(), QSize(880, 520));
        EXPECT_TRUE(available.contains(win->frameGeometry()));
    }
}

TEST_F(QueryWindowTest, DuringCriteriaEntryThePopupStillShowsAnEmptyGrid) {
    enterCriteria();
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton); // disabled: nothing happens
    EXPECT_FALSE(win->DBG_manyrows->isVisible());
    // The popup item does not depend on Browse being enabled, so the grid can be reached with the
    // datasets closed. It must then cope with having no rows.
    win->MI_Close->trigger();
    EXPECT_TRUE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->DBG_manyrows->gridModel()->rowCount(), 0);
    EXPECT_FALSE(win->Btn_Browse->isEnabled());
    win->MI_Close->trigger();
    EXPECT_FALSE(win->DBG_manyrows->isVisible());
    // Returning to the form view brings back the criteria and not the data-bound controls: the
    // view changed, criteria entry did not end.
    EXPECT_TRUE(win->E_author_name->isVisible());
}

// Showing the window makes the data-bound controls visible without ending criteria entry, so both
// sets stand in the same places while the datasets stay closed. The text typed before closing is
// kept, and the next press uses it.
TEST_F(QueryWindowTest, ShowingAgainDuringCriteriaEntryBringsBackTheDataBoundControls) {
    enterCriteria();
    win->E_subject->setText("Lathe");
    QTest::mouseClick(win->Btn_Close, Qt::LeftButton);
    EXPECT_FALSE(win->isVisible());
    win->showWindow();
    EXPECT_TRUE(win->DBM_subject->isVisible());
    EXPECT_TRUE(win->E_subject->isVisible());
    EXPECT_EQ(win->E_subject->geometry().topLeft(), win->DBM_subject->geometry().topLeft());
    EXPECT_EQ(win->E_subject->text(), "Lathe");
    EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
    run();
    EXPECT_EQ(count(), "4");
}

// Close hides the window without destroying it, so the grid view could still be in force at the
// next showing. Captions, size and controls must all be those of the form view again.
TEST_F(QueryWindowTest, ClosingInGridViewAndShowingAgainOpensInFormView) {
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    QTest::mouseClick(win->Btn_Close, Qt::LeftButton);
    EXPECT_FALSE(win->isVisible());
    win->showWindow();
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->DBG_manyrows->isVisible());
    EXPECT_EQ(win->MI_Close->text(), "Browse results");
    EXPECT_EQ(win->Btn_Browse->text(), "B&rowse results");
    EXPECT_EQ(win->size(), QSize(880, 520));
    EXPECT_EQ(count(), "10");
}

TEST_F(QueryWindowTest, TheCriteriaFollowTheTabOrder) {
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    enterCriteria();
    QWidget* expected[] = {win->E_line,        win->E_issue,   win->E_year,     win->E_month,         win->E_page,
                           win->E_author_name, win->E_subject, win->E_key_word, win->M_article_title, win->M_notes};
    win->E_line->setFocus();
    // The last step leaves M_article_title, so it also checks that Tab moves on from a memo, where
    // a QPlainTextEdit would by default insert a tab character.
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << i;
    }
    // A run without criteria finds every row and puts the data-bound controls back, whose own
    // order is checked next.
    run();
    win->DBE_line->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), win->DBE_issue);
}

TEST_F(QueryWindowTest, TheResultControlsAreReadOnlyAndTheirTextCanBeCopied) {
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    const auto db = dir.file("JOV_idx.db");
    struct Shown {
        QWidget* control;
        QString text;
    };
    // Before and after a query, whose statements open the datasets anew.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const Shown shown[] = {
            {win->DBE_line, "1"},
            {win->DBE_issue, "1"},
            {win->DBE_year, "1990"},
            {win->DBM_month, "May"},
            {win->DBE_page, "10"},
            {win->DBM_author_name, "John Smith"},
            {win->DBM_subject, "Lathe work"},
            {win->DBM_key_word, "lathe; chuck"},
            {win->DBM_article_title, "A simple lathe"},
            {win->DBE_records_found, pass == 0 ? "10" : "4"},
        };
        for (const auto& s : shown) {
            SCOPED_TRACE(s.control->objectName().toStdString());
            s.control->setFocus();
            QTest::keyClick(s.control, Qt::Key_End);
            QTest::keyClicks(s.control, "changed");
            QTest::keyClick(s.control, Qt::Key_Backspace);
            QTest::keyClick(s.control, Qt::Key_Delete);
            // A known text goes into the clipboard first, so a copy that does nothing leaves
            // "before" there and fails.
            QApplication::clipboard()->setText("before");
            QTest::keyClick(s.control, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(s.control, Qt::Key_C, Qt::ControlModifier);
            if (auto* e = qobject_cast<QLineEdit*>(s.control)) {
                EXPECT_TRUE(e->isReadOnly());
                EXPECT_EQ(e->text(), s.text);
            } else {
                // Whatever is no line edit in the table is a memo, so the cast holds as long as no
                // third kind of control is added.
                auto* m = static_cast<QPlainTextEdit*>(s.control);
                EXPECT_TRUE(m->isReadOnly());
                EXPECT_EQ(m->toPlainText(), s.text);
            }
            EXPECT_EQ(QApplication::clipboard()->text(), s.text);
        }
        // The typing must not have put either dataset into an editing state, which the unchanged
        // texts alone would not show.
        EXPECT_EQ(win->Sqlite3DS_v_jov_idx.state(), jov::DatasetState::Browse);
        EXPECT_EQ(win->Sqlite3DS_v_jov_idx_count.state(), jov::DatasetState::Browse);
        enterCriteria();
        win->E_author_name->setText("Smith");
        run();
    }
    // The window lets go of its datasets before the file is read, so the counts come from what is
    // stored and not from anything still held open.
    win->closeDatasets();
    EXPECT_EQ(querySql(db, "select count(*) from jov_idx where key_word like '%changed%'"), "0");
    EXPECT_EQ(querySql(db, "select count(*) from jov_idx"), "10");
}

TEST_F(QueryWindowTest, CriteriaHaveNoLengthLimit) {
    enterCriteria();
    // A QLineEdit cuts its text at 32767 characters unless told otherwise, so 40000 shows that the
    // limit was raised. It stays below SQLite's usual limit of 50000 bytes for a LIKE pattern, so
    // the query runs and finds nothing.
    const QString longText(40000, QChar('q'));
    win->E_author_name->setText(longText);
    win->M_notes->setPlainText(longText);
    EXPECT_EQ(win->E_author_name->text().size(), 40000);
    run();
    EXPECT_NE(win->Sqlite3DS_v_jov_idx.sql().find("author_name like '%" + longText.toStdString() + "%'"),
              std::string::npos);
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
    EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(QueryWindowTest, AFailedQueryGoesBackToTheCriteriaAsTyped) {
    // The Issue as typed, and as its check leaves it: a blank on either side of every keyword.
    std::string deep = "1", deepShown = "1";
    // Builds 1100 numbers joined by "or". Every "or" adds a level to the expression, which takes
    // it past SQLite's usual depth limit of 1000.
    for (int i = 2; i <= 1100; ++i) {
        deep += " or " + std::to_string(i);
        deepShown += "  or  " + std::to_string(i);
    }
    struct Case {
        const char* what;
        QString author;
        std::string issue, issueShown;
        bool locked;
        const char* reason;
    };
    // Each case fails inside SQLite and not in a check of the criteria: a pattern above the usual
    // 50000 bytes, an expression nested too deep, and a file that can't be read while it is
    // locked.
    const Case cases[] = {
        {"a pattern too long", QString(60000, QChar('x')), "", "", false, "LIKE or GLOB pattern too complex"},
        {"an expression too deep", "", deep, deepShown, false, "Expression tree is too large"},
        {"a file locked by another program", "Smith", "", "", true, "is locked by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.errors.clear();
        enterCriteria();
        win->E_author_name->setText(c.author);
        win->E_issue->setText(QString::fromStdString(c.issue));
        win->E_year->setText("1990");
        {
            // The optional opens a second connection for the locked case alone. Leaving the block
            // destroys it and frees the file, which the corrected query further down depends on.
            std::optional<Sql> other; // another program, holding the file locked
            if (c.locked) {
                other.emplace(dir.file("JOV_idx.db"));
                other->exec("BEGIN EXCLUSIVE;");
            }
            run();
        }
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains(c.reason)) << desktop.errors[0].toStdString().substr(0, 300);
        EXPECT_FALSE(win->Sqlite3DS_v_jov_idx.active());
        EXPECT_FALSE(win->Sqlite3DS_v_jov_idx_count.active());
        // Browse stays disabled, as during criteria entry, whereas after an empty result it is
        // enabled.
        EXPECT_FALSE(win->Btn_Browse->isEnabled());
        // The criteria are back, holding what was typed (the Issue as its check normalised it).
        EXPECT_TRUE(win->E_author_name->isVisible());
        EXPECT_FALSE(win->DBM_author_name->isVisible());
        EXPECT_EQ(win->E_author_name->text(), c.author);
        EXPECT_EQ(win->E_issue->text().toStdString(), c.issueShown);
        EXPECT_EQ(win->E_year->text(), "1990");
        // Whatever the failed query logged, it left whole entries of three lines, so no heading
        // stands without its two statements.
        EXPECT_EQ(crlfLines(log()).size() % 3, 0u);

        // Corrected without "&EntQry", the query runs.
        win->E_author_name->setText("Smith");
        win->E_issue->clear();
        run();
        // The error of the failed press is still the one in the list: the corrected query added
        // none.
        EXPECT_EQ(desktop.errors.size(), 1);
        EXPECT_EQ(count(), "1");
        EXPECT_TRUE(win->DBM_author_name->isVisible());
    }
}

TEST_F(QueryWindowTest, HostileCriteriaKeepTheStatementWhole) {
    const std::string hostile[] = {
        "'",
        "it's",
        "''",
        "' or 1=1 --",
        "'); drop table jov_idx; --",
        "%",
        "_",
        "100%",
        "tool_post",
        "\\",
        "C:\\dir\\",
        "--",
        "a -- b",
        ";",
        "b; c",
        "two\nlines",
        "\n",
        "\r\n",
        std::string(10000, 'a'),
        std::string(5000, '\''),
        "Müller",
        "Ærø",
        "日本語",
        "\xF0\x9F\x94\xA7",
        "%'%",
        "\"",
        "*/ /*",
    };
    // The line edits and memos that become LIKE conditions. The Issue and the three number fields
    // have rules of their own and their own tests.
    const std::pair<const char*, const char*> columns[] = {
        {"E_month", "month"},       {"E_author_name", "author_name"},     {"E_subject", "subject"},
        {"E_key_word", "key_word"}, {"M_article_title", "article_title"}, {"M_notes", "notes"},
    };
    const auto db = dir.file("JOV_idx.db");
    int matched = 0;
    for (const auto& [control, column] : columns) {
        for (const std::string& text : hostile) {
            SCOPED_TRACE(std::string(control) + " «" + text.substr(0, 40) + "»");
            enterCriteria();
            QWidget* w = win->findChild<QWidget*>(control);
            ASSERT_NE(w, nullptr);
            const QString typed = QString::fromStdString(text);
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setText(typed);
            else
                static_cast<QPlainTextEdit*>(w)->setPlainText(typed);
            // A line edit holds no line break, and a memo keeps CR LF as one break: the reference
            // takes what the control holds.
            const std::string held = qobject_cast<QLineEdit*>(w)
                                         ? qobject_cast<QLineEdit*>(w)->text().toStdString()
                                         : static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString();
            run();
            ASSERT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
            EXPECT_EQ(win->Sqlite3DS_v_jov_idx.sql(), resultOf(" where 1 = 1  AND  " + std::string(column) + " like " +
                                                               jov::query::containsLiteral(held)));
            // The reference passes the pattern as a bound parameter, which needs no quoting, so it
            // doesn't share the way the window quotes its text. The signs % and _ keep their
            // wildcard meaning in both, so "%" matches every row that has a value in the column.
            const std::string p = "%" + held + "%";
            const long long expected = std::stoll(
                querySql(db, "select count(*) from v_jov_idx where " + std::string(column) + " like ?1", {p}));
            // The window leaves the count empty when nothing is found, so a zero from the
            // reference is turned into an empty text.
            const std::string shown = expected == 0 ? "" : std::to_string(expected);
            EXPECT_EQ(count(), shown);
            matched += expected > 0;
            // After an empty result the dataset is closed, and its row count is taken as 0 without
            // asking it.
            EXPECT_EQ(win->Sqlite3DS_v_jov_idx.active() ? win->Sqlite3DS_v_jov_idx.recordCount() : 0, expected);
        }
    }
    EXPECT_EQ(querySql(db, "select count(*) from jov_idx"), "10");
    // Enough of them match rows of the index that the counts are not compared as empty results alone.
    EXPECT_GE(matched, 20);
}

TEST_F(QueryWindowTest, FailureAtCreationLeavesTheWindowUsable) {
    std::filesystem::create_directory(dir.file("empty"));
    std::filesystem::current_path(dir.file("empty"));
    Tv_jov_idx_query_g other(main.get());
    // The folder holds no database, so creation throws. Both datasets must be left closed and the
    // window still fit to be shown and closed.
    EXPECT_THROW(other.FormCreate(), std::runtime_error);
    EXPECT_FALSE(other.Sqlite3DS_v_jov_idx.active());
    EXPECT_FALSE(other.Sqlite3DS_v_jov_idx_count.active());
    other.showWindow();
    EXPECT_TRUE(other.isVisible());
    QTest::mouseClick(other.Btn_Close, Qt::LeftButton);
    EXPECT_FALSE(other.isVisible());
    std::filesystem::current_path(dir.path());
}

TEST_F(QueryWindowTest, AWindowWhoseCreationFailedWorksOnceTheCauseIsGone) {
    const auto db = dir.file("JOV_idx.db");
    // The view's own definition is read from the file before it is dropped, so that exactly the
    // same view can be made again.
    const std::string view = querySql(db, "select sql from sqlite_master where name = 'v_jov_idx'");
    ASSERT_FALSE(view.empty());
    struct Case {
        const char* what;
        bool locked;
        const char* reason;
    };
    const Case cases[] = {
        {"a missing view", false, "no such table: v_jov_idx"},
        {"a file locked by another program", true, "is locked by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.errors.clear();
        if (!c.locked)
            execSql(db, "drop view v_jov_idx;");
        Tv_jov_idx_query_g other(main.get());
        {
            // Holds the lock during creation alone; the end of the block releases it, which stands
            // for the other program closing.
            std::optional<Sql> holder; // another program, holding the file locked
            if (c.locked) {
                holder.emplace(db);
                holder->exec("BEGIN EXCLUSIVE;");
            }
            // A try block in place of EXPECT_THROW, because the reason in the message is checked
            // as well. The failure after the call is reached when nothing is thrown.
            try {
                other.FormCreate();
                ADD_FAILURE() << "creation did not fail";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
        }
        if (!c.locked)
            execSql(db, view);
        other.showWindow();
        // The navigator has its buttons although creation was cut short, so setting them must not
        // depend on the datasets having opened.
        EXPECT_EQ(other.DBN_jov_idx_query->visibleButtons(), jov::DBNavigator::First | jov::DBNavigator::Prior |
                                                                 jov::DBNavigator::Next | jov::DBNavigator::Last |
                                                                 jov::DBNavigator::Cancel | jov::DBNavigator::Refresh);
        // The same window goes on without being created again: the query opens the datasets that
        // creation could not.
        QTest::mouseClick(other.Btn_EntQry, Qt::LeftButton);
        other.E_author_name->setText("Smith");
        QTest::mouseClick(other.Btn_ExecQry, Qt::LeftButton);
        EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
        EXPECT_EQ(other.DBE_records_found->text().toStdString(), "4");
        EXPECT_EQ(other.DBM_author_name->text(), "John Smith");
    }
}

// A file made by hand: other declared types, extra columns, and an inner join that leaves out an
// entry whose author is missing.
class HandMadeIndexTest : public QueryWindowTest {
protected:
    // Replaces the fixture's index with this one, so the window of the tests below opens on it.
    // The entry with author 9 has no author row and drops out of the view, leaving three of four.
    // Ordered by line, the first is the second one inserted, by Ben.
    void makeDatabase() override {
        execSql(jov::databasePath(), R"(
create table authors (pk_authors INTEGER PRIMARY KEY, author_name VARCHAR(40), notes CLOB, born INT);
create table subjects (pk_subjects integer primary key, subject, notes);
create table jov_idx (pk_jov_idx integer primary key, line INT, issue NUMERIC, year BIGINT, month VARCHAR(9),
    page SMALLINT, cod_author int, cod_subject int, key_word NVARCHAR(100), article_title TEXT, notes MEMO,
    extra_column REAL);
create view v_jov_idx as select j.pk_jov_idx as id, s.subject, j.line, j.issue, j.year, j.month, j.page,
    a.author_name, j.key_word, j.article_title, j.notes
    from jov_idx j inner join authors a on a.pk_authors = j.cod_author
    inner join subjects s on s.pk_subjects = j.cod_subject;
create table csv_index (line integer);
insert into authors values (1, 'Ann', null, 1950), (2, 'Ben', null, null);
insert into subjects values (1, 'Steam', null), (2, 'Clocks', null);
insert into jov_idx values (1, 3, 12, 1980, 'May', 4, 1, 1, 'boiler', 'A boiler', null, 1.5),
    (2, 1, 15, 1981, 'June', 7, 2, 2, 'wheel', 'Wheels', 'n', null),
    (3, 2, 15, 1981, 'June', 9, 9, 2, 'lost', 'No author', null, null),
    (4, 4, 'Issued', 1982, 'July', 2, 1, 2, 'odd', 'Odd issue', null, null);
)");
    }
};

TEST_F(HandMadeIndexTest, QueriesWorkOnAnyDeclaredTypesAndJoin) {
    EXPECT_EQ(count(), "3");
    EXPECT_EQ(win->DBE_line->text(), "1");
    EXPECT_EQ(win->DBM_author_name->text(), "Ben");
    struct Case {
        std::string line, issue, author, count;
    };
    // "15" stands in two entries, but one of them is the entry the join leaves out, so it counts
    // 1. "an" finds both entries by Ann, as LIKE ignores the case of ASCII letters. The issue
    // "Issued" is text and falls outside 10 to 20, yet it is not null.
    const Case cases[] = {
        {"", "15", "", "1"},       {"", "between 10 and 20", "", "2"}, {"3", "", "", "1"},   {"", "", "an", "2"},
        {"", "not null", "", "3"}, {"", "12 15", "Ben", "1"},          {" 4 ", "", "", "1"}, {"+1", "", "Ben", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issue + "|" + c.line + "|" + c.author);
        enterCriteria();
        win->E_line->setText(QString::fromStdString(c.line));
        win->E_issue->setText(QString::fromStdString(c.issue));
        win->E_author_name->setText(QString::fromStdString(c.author));
        run();
        EXPECT_EQ(count(), c.count);
        EXPECT_TRUE(desktop.errors.isEmpty());
    }
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    // The view has eleven columns and begins with id and subject. The grid still shows its nine
    // with issue first, so it picks its columns by name and not by their position in the view.
    EXPECT_EQ(win->DBG_manyrows->gridModel()->columnCount(), 9);
    EXPECT_EQ(win->DBG_manyrows->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "issue");
}
