// The index entry window: its controls, the query by example with the count and the message line,
// and every post and delete written to the file at once, or reported and kept.

#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"
#include "dbui/db_lookup_combo_box.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace jov::test {
namespace {

// Most tests follow one pattern: act through the controls as a user would, then compare three
// places that can differ, namely what the window shows, what the dataset holds as pending and what
// the file contains.
class IndexWindowTest : public MaintainTest {
protected:
    // The base has to run first, since it makes the file and the windows. Showing the window opens
    // its datasets, so every test of this class starts in browse mode on the first of six rows.
    void SetUp() override {
        MaintainTest::SetUp();
        jov_idx->showWindow();
    }
    // The window's own dataset, not a copy: moving it or changing it here moves and changes what
    // the controls show.
    TableDataset& ds() const { return jov_idx->Sqlite3DS_jov_idx; }
    // Joins the first column, pk_jov_idx, of the rows on offer in their order, such as "1|3|6"; an
    // empty result gives "". These are the window's rows, which may differ from the file's while a
    // write is pending.
    std::string keys() const {
        std::string out;
        for (int r = 0; r < ds().recordCount(); ++r)
            out += (r ? "|" : "") + displayText(ds().value(r, 0));
        return out;
    }
    // Reads the box as the user sees it rather than the count dataset, so a closed count shows as
    // "".
    std::string count() const { return jov_idx->DBE_records_found->text().toStdString(); }
    void entQry() { QTest::mouseClick(jov_idx->Btn_EntQry, Qt::LeftButton); }
    void execQry() { QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton); }
    // An entry that is not in the list ends this helper, not the test that called it: the ASSERT
    // returns from the function it stands in.
    void choose(DBLookupComboBox* lookup, const char* text) {
        const int row = lookup->findText(QString::fromLatin1(text));
        ASSERT_GE(row, 0) << text;
        // Qt sends activated for a choice the user makes and not for setCurrentIndex, so the
        // signal is sent by hand below. Without it the list would show the entry but the row would
        // not receive its key.
        lookup->setCurrentIndex(row);
        // As the user's choice: written into the row when a row is on offer.
        emit lookup->activated(row);
    }
    // A click on a navigator button, through the handler wrapper and the error report.
    void nav(DBNavigator::Button b) { jov_idx->DBN_jov_idx->button(b)->click(); }
    // Types into a data-bound control as the user does, replacing its text.
    void type(QWidget* control, const char* text) {
        // The text goes in as key events, so the control takes the path of real typing. Setting
        // the text directly would skip signals such as textEdited, which Qt sends for user input
        // alone. The old text is selected first, so the first key replaces it.
        control->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(control))
            e->selectAll();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(control))
            m->selectAll();
        QTest::keyClicks(control, QString::fromUtf8(text));
    }
    // The eight fields that change places with the criteria. The two lookups are missing from the
    // list because they serve in both modes.
    std::vector<QWidget*> dataBound() const {
        return {jov_idx->DBE_line, jov_idx->DBE_issue,    jov_idx->DBE_year,          jov_idx->DBM_month,
                jov_idx->DBE_page, jov_idx->DBM_key_word, jov_idx->DBM_article_title, jov_idx->DBM_notes};
    }
    // In the same order as dataBound(), field by field. EntQryPutsEmptyCriteriaWhereTheFieldsStood
    // pairs this order with a list of rectangles, so a change here needs one there.
    std::vector<QWidget*> criteriaControls() const {
        return {jov_idx->E_line, jov_idx->E_issue,    jov_idx->E_year,          jov_idx->E_month,
                jov_idx->E_page, jov_idx->E_key_word, jov_idx->M_article_title, jov_idx->M_notes};
    }
    // Demands all fields visible and no criterion visible, besides the window's own flag, so a
    // switch done halfway counts as neither mode. It says nothing of the dataset being open; tests
    // that depend on that check ds().active() themselves.
    bool browsing() const {
        for (QWidget* w : dataBound())
            if (!w->isVisible())
                return false;
        for (QWidget* w : criteriaControls())
            if (w->isVisible())
                return false;
        return !jov_idx->enteringCriteria();
    }
    // Stricter than the window's method of the same name: the controls must have changed places,
    // and both the rows and the count must be closed.
    bool enteringCriteria() const {
        for (QWidget* w : dataBound())
            if (w->isVisible())
                return false;
        for (QWidget* w : criteriaControls())
            if (!w->isVisible())
                return false;
        return jov_idx->enteringCriteria() && !ds().active() && !jov_idx->Sqlite3DS_jov_idx_count.active();
    }
};

// The text is compared for labels and push buttons; for other controls it is left empty and not
// looked at.
struct Placed {
    const char* name;
    QRect bounds;
    const char* text;
};

TEST_F(IndexWindowTest, ControlsStandWhereTheFormPutsThem) {
    EXPECT_EQ(jov_idx->windowTitle(), "JOV index  (maintenance)");
    // The left edge comes to 590 - 440 + 50 = 200, with 440 being half the width of 880.
    EXPECT_EQ(jov_idx->geometry(), QRect(590 - 440 + 50, 80, 880, 520));
    EXPECT_EQ(jov_idx->minimumSize(), jov_idx->maximumSize());
    // Positions are relative to the window. Btn_Close starts at 440 - 52 = 388, which centres its
    // width of 104 in the 880.
    const std::vector<Placed> controls{
        {"L_line", {12, 17, 35, 21}, "Line:"},
        {"DBE_line", {100, 14, 80, 28}, ""},
        {"L_issue", {12, 44, 44, 21}, "Issue:"},
        {"DBE_issue", {100, 41, 80, 28}, ""},
        {"L_year", {12, 71, 39, 21}, "Year:"},
        {"DBE_year", {100, 68, 80, 28}, ""},
        {"L_month", {12, 98, 50, 21}, "Month:"},
        {"DBM_month", {100, 95, 400, 25}, ""},
        {"L_page", {12, 125, 42, 21}, "Page:"},
        {"DBE_page", {100, 122, 80, 28}, ""},
        {"L_author_name", {12, 152, 71, 21}, "Author(s):"},
        {"DBLCB_author_name", {100, 149, 500, 28}, ""},
        {"L_subject", {12, 179, 59, 21}, "Subject:"},
        {"DBLCB_subjects", {100, 176, 500, 28}, ""},
        {"L_key_word", {12, 206, 69, 21}, "Key word:"},
        {"DBM_key_word", {100, 203, 770, 25}, ""},
        {"L_article_title", {12, 231, 78, 21}, "Article title:"},
        {"DBM_article_title", {100, 230, 770, 80}, ""},
        {"L_author", {12, 313, 47, 21}, "Notes:"},
        {"DBM_notes", {100, 312, 770, 80}, ""},
        {"DBN_jov_idx", {100, 410, 305, 33}, ""},
        {"Btn_EntQry", {480, 410, 91, 33}, "&EntQry"},
        {"BtnExecQry", {600, 408, 75, 33}, "ExecQr&y"},
        {"Btn_Close", {440 - 52, 470, 104, 33}, "&Close"},
        {"L_records_found", {618, 8, 127, 21}, "Your query found:"},
        {"DBE_records_found", {748, 5, 55, 28}, ""},
        {"L_found", {812, 8, 54, 21}, "records"},
    };
    for (const Placed& p : controls) {
        QWidget* w = jov_idx->findChild<QWidget*>(QString::fromLatin1(p.name));
        // Ends the test at a name that is not found, before the pointer is used below.
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_TRUE(w->isVisible()) << p.name;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // The caption as shown: its access key is underlined, not written.
            EXPECT_EQ(QString(l->text()).remove('&'), p.text);
            EXPECT_EQ(l->pos(), p.bounds.topLeft()) << p.name;
            // A label may be wider than the form says but must be wide enough for its caption,
            // since the width of the text depends on the font. Its place stays exact, and so does
            // the whole rectangle of the other controls.
            EXPECT_GE(l->width(), std::max(p.bounds.width(), l->sizeHint().width())) << p.name;
        } else {
            EXPECT_EQ(w->geometry(), p.bounds) << p.name;
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                EXPECT_EQ(b->text(), p.text);
            }
        }
    }
    EXPECT_EQ(jov_idx->Btn_EntQry->toolTip(), "Clean all the fields and accept the new criteria for the next query");
    EXPECT_EQ(jov_idx->BtnExecQry->toolTip(),
              "Execute the query with previously defined criteria or no criteria at all");
    EXPECT_EQ(jov_idx->Btn_Close->toolTip(), "Hide this form");
    EXPECT_FALSE(jov_idx->E_messages->isVisible());
    EXPECT_EQ(jov_idx->E_messages->alignment(), Qt::AlignCenter);
    EXPECT_EQ(jov_idx->DBLCB_author_name->maxVisibleItems(), 12);
    EXPECT_EQ(jov_idx->DBLCB_subjects->maxVisibleItems(), 12);
    EXPECT_EQ(jov_idx->DBLCB_subjects->listSource(), jov_idx->DS_subjects);
    EXPECT_EQ(jov_idx->DBN_jov_idx->visibleButtons(), DBNavigator::allButtons());
    // The criteria exist from the start and are merely hidden, so findChild and the tab order meet
    // them in browse mode too.
    for (QWidget* w : criteriaControls())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    // The first row, its author and subject through the lookups.
    EXPECT_EQ(jov_idx->DBE_line->text(), "1");
    EXPECT_EQ(jov_idx->DBM_month->toPlainText(), "January");
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "John Smith");
    EXPECT_EQ(jov_idx->DBLCB_subjects->text(), "Lathe work");
    EXPECT_EQ(count(), "6");
}

TEST_F(IndexWindowTest, TabOrderFollowsTheForm) {
    // Fields and criteria stand in one chain, whichever of them are visible, so a single order
    // serves both modes.
    const QStringList wanted{
        "DBN_jov_idx",       "DBE_line",       "DBE_issue",    "DBE_year",          "DBM_month",       "DBE_page",
        "DBLCB_author_name", "DBLCB_subjects", "DBM_key_word", "DBM_article_title", "DBM_notes",       "E_line",
        "E_issue",           "E_year",         "E_month",      "DBE_records_found", "E_page",          "E_cod_author",
        "E_cod_subject",     "Btn_EntQry",     "E_key_word",   "BtnExecQry",        "M_article_title", "E_messages",
        "M_notes",           "Btn_Close"};
    QStringList chain;
    QWidget* w = jov_idx->DBN_jov_idx;
    // The focus chain is a ring. The bound of 400 steps ends the walk when a wanted control is
    // missing from it, and the comparison below then shows which one.
    for (int i = 0; i < 400 && chain.size() < wanted.size(); ++i) {
        // Widgets outside the list, such as labels or the inner parts of a control, are passed
        // over; what counts is the order of the listed ones among themselves.
        if (wanted.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain.join(",").toStdString(), wanted.join(",").toStdString());
}

TEST_F(IndexWindowTest, EntQryPutsEmptyCriteriaWhereTheFieldsStood) {
    entQry();
    EXPECT_TRUE(enteringCriteria());
    EXPECT_EQ(count(), "") << "with the count closed the box is empty";
    // One rectangle for each of criteriaControls(), in its order. The month and key word criteria
    // are 28 high where the memos they replace are 25, because they are single-line edits.
    const std::vector<QRect> at{{100, 14, 80, 28},  {100, 41, 80, 28},   {100, 68, 80, 28},   {100, 95, 400, 28},
                                {100, 122, 80, 28}, {100, 203, 770, 28}, {100, 230, 770, 80}, {100, 312, 770, 80}};
    const auto criteria = criteriaControls();
    for (std::size_t i = 0; i < criteria.size(); ++i)
        EXPECT_EQ(criteria[i]->geometry(), at[i]) << criteria[i]->objectName().toStdString();
    // The codes have edits of their own, yet these stay hidden: the author and the subject are
    // chosen through the lookups.
    EXPECT_FALSE(jov_idx->E_cod_author->isVisible());
    EXPECT_FALSE(jov_idx->E_cod_subject->isVisible());
    // The lookups stay, with no entry selected and their invitations.
    EXPECT_TRUE(jov_idx->DBLCB_author_name->isVisible());
    EXPECT_EQ(jov_idx->DBLCB_author_name->currentIndex(), -1);
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "Select an author");
    EXPECT_EQ(jov_idx->DBLCB_subjects->currentIndex(), -1);
    EXPECT_EQ(jov_idx->DBLCB_subjects->text(), "Select an subject");
    EXPECT_EQ(jov_idx->DBLCB_author_name->count(), 4) << "the authors window's rows";

    // Again in criteria mode: the criteria and lookups are emptied again.
    jov_idx->E_line->setText("1");
    jov_idx->M_notes->setPlainText("n");
    choose(jov_idx->DBLCB_author_name, "Bob Lathe");
    // A second EntQry has no edit to post and no dataset to close, but it must still empty what
    // was typed, the lookup's key included. A key left behind would narrow the next query unseen.
    entQry();
    EXPECT_EQ(jov_idx->E_line->text(), "");
    EXPECT_EQ(jov_idx->M_notes->toPlainText(), "");
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "Select an author");
    EXPECT_TRUE(isNull(jov_idx->DBLCB_author_name->keyValue()));
    EXPECT_EQ(reported(), "");
}

TEST_F(IndexWindowTest, CriteriaSelectTheRowsAndTheCountFollows) {
    struct Case {
        const char* what;
        // Keyed by the object name of the control, which findChild resolves below.
        std::map<std::string, std::string> typed; // criteria control -> text
        const char* author;                       // an entry chosen in the lookups, or none
        const char* subject;
        // The keys expected, in row order. The count box and the message line are checked against
        // the number of rows that come out, so they need no columns of their own.
        const char* found;
    };
    // The texts also test how a criterion is read. Blanks around a number and a plus sign are
    // accepted, so " 1 " means 1 and "+5" means 5. A quote must not end the SQL string. The
    // underscore stands for any one character, as LIKE has it, so "l_t" finds "lat" in rows 1 and
    // 4.
    const std::vector<Case> cases{
        {"no criteria, no entry chosen", {}, nullptr, nullptr, "1|2|3|4|5|6"},
        {"only an author", {}, "John Smith", nullptr, "1|3|6"},
        {"author and subject", {}, "John Smith", "Lathe work", "1|6"},
        {"month jan in any case", {{"E_month", "jan"}}, nullptr, nullptr, "1|2"},
        {"key word with a quote", {{"E_key_word", "mill's"}}, nullptr, nullptr, "2"},
        {"issue with blanks", {{"E_issue", " 1 "}}, nullptr, nullptr, "1|2"},
        {"line, year, page", {{"E_line", "3"}, {"E_year", "1991"}, {"E_page", "+5"}}, nullptr, nullptr, "3"},
        {"title with a percent sign", {{"M_article_title", "100%"}}, nullptr, nullptr, "4"},
        {"underscore as wildcard", {{"E_key_word", "l_t"}}, nullptr, nullptr, "1|4"},
        {"notes", {{"M_notes", "one"}}, nullptr, nullptr, "2"},
    };
    for (const Case& c : cases) {
        // Starts every case from empty criteria and lookups; without it the texts of the case
        // before would still narrow this one.
        entQry();
        for (const auto& [name, text] : c.typed) {
            QWidget* w = jov_idx->findChild<QWidget*>(QString::fromStdString(name));
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setText(QString::fromStdString(text));
            else
                static_cast<QPlainTextEdit*>(w)->setPlainText(QString::fromStdString(text));
        }
        if (c.author)
            choose(jov_idx->DBLCB_author_name, c.author);
        if (c.subject)
            choose(jov_idx->DBLCB_subjects, c.subject);
        execQry();
        EXPECT_TRUE(browsing()) << c.what;
        EXPECT_EQ(keys(), c.found) << c.what;
        // The count comes from a dataset of its own, so its agreement with the rows shows that
        // both were given the same conditions.
        const int n = ds().recordCount();
        EXPECT_EQ(count(), std::to_string(n)) << c.what;
        EXPECT_EQ(jov_idx->E_messages->isVisible(), n == 0) << c.what;
    }
    EXPECT_EQ(reported(), "");
}

TEST_F(IndexWindowTest, AQueryThatFindsNothingSaysSoUntilTheNextQuery) {
    entQry();
    // No key word of the six rows holds "zz". Other tests use the same text to reach an empty
    // result.
    jov_idx->E_key_word->setText("zz");
    execQry();
    EXPECT_TRUE(browsing());
    EXPECT_EQ(ds().recordCount(), 0);
    EXPECT_EQ(count(), "0");
    EXPECT_EQ(jov_idx->DBE_line->text(), "");
    // With no row there is nothing to move to, so the navigator must have taken in the empty
    // result.
    EXPECT_FALSE(jov_idx->DBN_jov_idx->button(DBNavigator::Next)->isEnabled());
    ASSERT_TRUE(jov_idx->E_messages->isVisible());
    EXPECT_EQ(jov_idx->E_messages->text(), "No record was found obeying Your conditions.");
    // The top edge is 520 - 35 = 485, measured from the bottom of the window.
    EXPECT_EQ(jov_idx->E_messages->geometry(), QRect(129, 520 - 35, 400, 28));

    // ExecQry again in browse mode: the message comes back, the rows stay.
    execQry();
    EXPECT_TRUE(jov_idx->E_messages->isVisible());
    // Entering criteria is what takes the message away; running the query again in browse mode
    // does not.
    entQry();
    EXPECT_FALSE(jov_idx->E_messages->isVisible());
    EXPECT_EQ(reported(), "");
}

// In browse mode the lookups follow the current row, so the statement takes up that row's author
// and subject beside the issue typed earlier. It is stored but not run: run, it would leave row 2
// alone, since row 1 has another author.
TEST_F(IndexWindowTest, ExecQryInBrowseModeStoresTheStatementAndKeepsRowsAndCount) {
    entQry();
    jov_idx->E_issue->setText("1");
    execQry();
    ASSERT_EQ(keys(), "1|2");
    ds().last(); // row 2: Ann O'Neil (3), Milling (2)
    execQry();
    EXPECT_EQ(keys(), "1|2");
    EXPECT_EQ(count(), "2");
    // The text is compared to the letter, double blank included. The condition 1 = 1 lets every
    // criterion be added with the same "and" in front, the first one too.
    EXPECT_EQ(ds().sql(), "Select * from jov_idx  where 1 = 1 and issue = 1 and cod_author = 3 and cod_subject = 2");
    EXPECT_EQ(reported(), "");
}

// The check of the numbers has to come before anything is opened or hidden, because a refused
// query must leave the criteria mode as it was, with the good criteria beside the bad one.
TEST_F(IndexWindowTest, ANumericCriterionThatIsNoWholeNumberKeepsWhatWasTyped) {
    for (const auto& [control, field] : std::vector<std::pair<QLineEdit*, std::string>>{{jov_idx->E_line, "Line"},
                                                                                        {jov_idx->E_issue, "Issue"},
                                                                                        {jov_idx->E_year, "Year"},
                                                                                        {jov_idx->E_page, "Page"}}) {
        // Every round expects exactly one message, so those of the round before are dropped.
        desktop.messages.clear();
        entQry();
        jov_idx->E_month->setText("May");
        choose(jov_idx->DBLCB_author_name, "John Smith");
        // A digit one and a small letter o: it begins like a number, so reading just the leading
        // digits would let it pass.
        control->setText("1o");
        execQry();
        ASSERT_EQ(desktop.messages.size(), 1) << field;
        EXPECT_EQ(desktop.messages[0].toStdString(), "The " + field + " criterion \"1o\" is not a whole number.");
        EXPECT_TRUE(enteringCriteria()) << field;
        EXPECT_EQ(count(), "");
        EXPECT_EQ(control->text(), "1o");
        EXPECT_EQ(jov_idx->E_month->text(), "May");
        EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "John Smith");
        EXPECT_FALSE(jov_idx->E_messages->isVisible());
    }
    // Corrected, the query runs with the author still chosen.
    jov_idx->E_page->setText("8");
    execQry();
    EXPECT_TRUE(browsing());
    EXPECT_EQ(keys(), "6");
}

TEST_F(IndexWindowTest, APostIsInTheFileAtOnce) {
    // Record numbers count from 0, so this is the second row, the one with key 2.
    ds().setRecNo(1);
    type(jov_idx->DBM_article_title, "Milling made easy");
    choose(jov_idx->DBLCB_author_name, "Bob Lathe");
    nav(DBNavigator::Post);
    // Reads the file rather than the window, with no step between the post and this query that
    // could have written it.
    EXPECT_EQ(queryValue(db(), "select article_title || '/' || cod_author from jov_idx where pk_jov_idx = 2"),
              "Milling made easy/7");
    EXPECT_EQ(ds().pendingCount(), 0u);

    nav(DBNavigator::Insert);
    type(jov_idx->DBE_line, "7");
    type(jov_idx->DBE_issue, "6");
    nav(DBNavigator::Post);
    // The new key is 7, one above the highest of the six rows. The test typed the line and the
    // issue, not the key.
    EXPECT_EQ(queryValue(db(), "select pk_jov_idx || '/' || issue from jov_idx where line = 7"), "7/6");
    EXPECT_EQ(count(), "6") << "a post does not update the count";
    EXPECT_EQ(reported(), "");
}

// A new line starts one above the highest line, in the issue, year and month of the line that was
// current, all of which the user may change before the post; a new line left as it began is no line.
TEST_F(IndexWindowTest, ANewLineStartsAfterTheHighestInTheIssueOfTheCurrentLine) {
    ds().setRecNo(2); // line 3, issue 2 of February 1991
    nav(DBNavigator::Insert);
    ASSERT_EQ(ds().state(), DatasetState::Insert);
    // The highest line is 6, so the new one is 7. Issue, year and month come from the row that was
    // current before the insert, while page and title, which belong to a single article, start
    // empty.
    EXPECT_EQ(jov_idx->DBE_line->text(), "7");
    EXPECT_EQ(jov_idx->DBE_issue->text(), "2");
    EXPECT_EQ(jov_idx->DBE_year->text(), "1991");
    EXPECT_EQ(jov_idx->DBM_month->toPlainText(), "Feb");
    EXPECT_EQ(jov_idx->DBE_page->text(), "");
    EXPECT_EQ(jov_idx->DBM_article_title->toPlainText(), "");
    // Left as it began, it is dropped by the next move.
    nav(DBNavigator::Next);
    // The values filled in by the program do not count as a change. If they did, every insert the
    // user leaves again would put a line into the file.
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx"), "6");

    // The highest line of the file counts, beside the rows on offer: after a query for one issue.
    execSql(db(), "update jov_idx set line = 41 where pk_jov_idx = 6");
    entQry();
    jov_idx->E_issue->setText("1");
    execQry();
    ASSERT_EQ(ds().recordCount(), 2);
    ds().setRecNo(1);
    nav(DBNavigator::Insert);
    EXPECT_EQ(jov_idx->DBE_line->text(), "42");
    EXPECT_EQ(jov_idx->DBE_issue->text(), "1");
    EXPECT_EQ(jov_idx->DBM_month->toPlainText(), "JAN");
    // Overwrites two of the proposed values and leaves year and month alone, so the row written
    // mixes typed and proposed ones.
    type(jov_idx->DBE_line, "40");
    type(jov_idx->DBE_issue, "9");
    type(jov_idx->DBE_page, "33");
    nav(DBNavigator::Post);
    EXPECT_EQ(queryValue(db(), "select line || '/' || issue || '/' || year || '/' || month || '/' || page from jov_idx "
                               "where page = 33"),
              "40/9/1990/JAN/33");
    EXPECT_EQ(reported(), "");

    // Another program holding the file's write lock does not keep the values from the new line; its
    // post is refused, said, and kept for the next one.
    {
        FileLock lock(db());
        nav(DBNavigator::Insert);
        // The highest line is still 41, as the row just posted took 40. Finding it only reads the
        // file, which the lock allows.
        EXPECT_EQ(jov_idx->DBE_line->text(), "42");
        type(jov_idx->DBE_page, "34");
        nav(DBNavigator::Post);
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains("database is locked")) << desktop.errors[0].toStdString();
        // The refused row is kept as pending, and the lock ends with this block, so the EntQry
        // that follows can write it.
        EXPECT_EQ(ds().pendingCount(), 1u);
    }
    entQry(); // writes what is pending first
    EXPECT_EQ(queryValue(db(), "select line from jov_idx where page = 34"), "42");
}

// After a query that found nothing, typing into the fields makes a new row, which the post writes at
// once; typing taken back again makes none.
TEST_F(IndexWindowTest, TypingIntoAnEmptyResultInsertsARow) {
    // Leads to browse mode without a single row. The ASSERTs in here return from the lambda and
    // not from the test.
    const auto findNothing = [&] {
        entQry();
        jov_idx->E_key_word->setText("zz");
        execQry();
        ASSERT_EQ(ds().recordCount(), 0);
        ASSERT_TRUE(jov_idx->E_messages->isVisible());
    };
    findNothing();
    // There is no row to edit, so the first key must put the dataset into Insert state, and that
    // same key must not get lost: the field reads "7" afterwards.
    type(jov_idx->DBE_line, "7");
    EXPECT_EQ(ds().state(), DatasetState::Insert);
    EXPECT_EQ(jov_idx->DBE_line->text(), "7");
    type(jov_idx->DBM_article_title, "Found later");
    choose(jov_idx->DBLCB_author_name, "Bob Lathe");
    nav(DBNavigator::Post);
    // The row is picked by the key word, which was not typed and is therefore null. Key, line and
    // author code all come to 7: the next key, the text typed, and the code of Bob Lathe.
    EXPECT_EQ(queryValue(db(), "select pk_jov_idx || '/' || line || '/' || cod_author || '/' || article_title "
                               "from jov_idx where key_word is null"),
              "7/7/7/Found later");
    EXPECT_EQ(ds().pendingCount(), 0u);

    findNothing();
    // The key inserts a row and the backspace restores the empty field, so the post finds nothing
    // entered and drops the row. The file keeps 7 rows, the six and the one posted above.
    type(jov_idx->DBM_notes, "n");
    QTest::keyClick(jov_idx->DBM_notes, Qt::Key_Backspace);
    nav(DBNavigator::Post);
    EXPECT_EQ(ds().recordCount(), 0);
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx"), "7");
    EXPECT_EQ(reported(), "");
}

TEST_F(IndexWindowTest, ADeleteIsGoneFromTheFileAtOnce) {
    // Counted from 0, this is the row with key 3.
    ds().setRecNo(2);
    nav(DBNavigator::Delete);
    // The user is asked once, and the delete goes on to the file without a post.
    EXPECT_EQ(desktop.confirmations.size(), 1);
    EXPECT_EQ(queryColumn(db(), "select pk_jov_idx from jov_idx order by 1"), "1|2|4|5|6");
    EXPECT_EQ(keys(), "1|2|4|5|6");
    EXPECT_EQ(count(), "6") << "the count keeps its old number";
    EXPECT_EQ(reported(), "");
}

TEST_F(IndexWindowTest, AnEditInProgressIsPostedAndWrittenAtEntQry) {
    ds().first();
    type(jov_idx->DBM_key_word, "lathe; chuck; key");
    // The edit is still open here: neither post nor move has happened, so what reaches the file
    // below is the work of EntQry alone.
    ASSERT_EQ(ds().state(), DatasetState::Edit);
    entQry();
    EXPECT_TRUE(enteringCriteria());
    EXPECT_EQ(queryValue(db(), "select key_word from jov_idx where pk_jov_idx = 1"), "lathe; chuck; key");
    EXPECT_EQ(reported(), "");
}

// EntQry posts the open edit before it closes the datasets and hides the fields. When the post
// fails, none of the later steps may have happened, or the user would lose the text and the way to
// correct it.
TEST_F(IndexWindowTest, AnEditThatCannotBePostedKeepsTheWindowInBrowseMode) {
    type(jov_idx->DBE_year, "19x0");
    entQry();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("'19x0'")) << desktop.errors[0].toStdString();
    EXPECT_TRUE(browsing());
    EXPECT_TRUE(ds().active());
    // Still in Edit, with the text as typed, so the user can go on from the mistake.
    EXPECT_EQ(ds().state(), DatasetState::Edit);
    EXPECT_EQ(jov_idx->DBE_year->text(), "19x0");
    EXPECT_EQ(count(), "6");
}

// A write that fails is reported with the engine's message; the change stays in the window and
// pending, and the next post writes it too.
TEST_F(IndexWindowTest, AWriteThatFailsIsReportedAndKeptForTheNextPost) {
    ds().first();
    {
        // Held through the post and the EntQry below, and released at the end of the block, before
        // the write that succeeds.
        FileLock lock(db());
        type(jov_idx->DBM_article_title, "Locked title");
        nav(DBNavigator::Post);
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains("database is locked")) << desktop.errors[0].toStdString();
        EXPECT_TRUE(desktop.errors[0].contains("1 change is kept")) << desktop.errors[0].toStdString();
        EXPECT_EQ(ds().pendingCount(), 1u);
        // The post itself worked, so the row is out of Edit. What failed is the step after it, the
        // write to the file, and that is why the change counts as pending.
        EXPECT_EQ(ds().state(), DatasetState::Browse);
        EXPECT_EQ(jov_idx->DBM_article_title->toPlainText(), "Locked title");

        // EntQry cannot write it either: the window stays in browse mode with it.
        entQry();
        // The second error is that of EntQry trying the write again. It must not close the rows
        // while a change exists nowhere but in them.
        EXPECT_EQ(desktop.errors.size(), 2);
        EXPECT_TRUE(browsing());
        EXPECT_TRUE(ds().active());
        EXPECT_EQ(ds().pendingCount(), 1u);
        EXPECT_EQ(count(), "6");
    }
    // The file still has the old title, while the window has been showing the new one.
    EXPECT_EQ(queryValue(db(), "select article_title from jov_idx where pk_jov_idx = 1"), "A simple lathe");
    // Goes to another row, so the next post shows that a write takes up what was pending for other
    // rows as well. The number of errors stays at two.
    ds().next();
    type(jov_idx->DBM_article_title, "Second");
    nav(DBNavigator::Post);
    EXPECT_EQ(desktop.errors.size(), 2);
    EXPECT_EQ(queryColumn(db(), "select article_title from jov_idx where pk_jov_idx in (1, 2) order by 1"),
              "Locked title|Second");
    EXPECT_EQ(ds().pendingCount(), 0u);
}

TEST_F(IndexWindowTest, ADeleteThatCannotBeWrittenIsKeptForTheNextWrite) {
    // A rule of the file that refuses the delete, as a constraint would.
    execSql(db(), "create trigger keep_line_3 before delete on jov_idx when old.line = 3 "
                  "begin select raise(abort, 'line 3 is kept'); end;");
    ds().setRecNo(2);
    nav(DBNavigator::Delete);
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("line 3 is kept")) << desktop.errors[0].toStdString();
    // Window and file differ for now: the row has left the window, the file still holds it, and
    // the pending change stands for the difference.
    EXPECT_EQ(keys(), "1|2|4|5|6");
    EXPECT_EQ(ds().pendingCount(), 1u);
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx where line = 3"), "1");

    execSql(db(), "drop trigger keep_line_3;");
    ds().first();
    type(jov_idx->DBM_notes, "first note");
    // A post for row 1 carries the waiting delete of row 3 with it, now that the trigger is gone.
    // Both are checked in the file.
    nav(DBNavigator::Post);
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(queryColumn(db(), "select pk_jov_idx from jov_idx order by 1"), "1|2|4|5|6");
    EXPECT_EQ(queryValue(db(), "select notes from jov_idx where pk_jov_idx = 1"), "first note");
}

TEST_F(IndexWindowTest, WhatAFailedWriteLeftIsWrittenAtTheProgramsEnd) {
    // The condition holds while there are four authors, as there are in this file, so every update
    // of the table is refused until the trigger is dropped.
    execSql(db(), "create trigger hold before update on jov_idx when (select count(*) from authors) = 4 "
                  "begin select raise(abort, 'held'); end;");
    type(jov_idx->DBE_page, "11");
    nav(DBNavigator::Post);
    ASSERT_EQ(desktop.errors.size(), 1);
    // Nothing tries the write again between this and the end of the program, so the page reaches
    // the file through endProgram.
    execSql(db(), "drop trigger hold;");
    endProgram();
    EXPECT_EQ(queryValue(db(), "select page from jov_idx where pk_jov_idx = 1"), "11");
}

// Another program removes the row being edited: the user reads that it did, and that the edit
// could not be kept, and the window shows the rows as the file holds them, on the row that followed.
TEST_F(IndexWindowTest, AnEditWhoseRowAnotherProgramRemovedSaysSoAndShowsTheFile) {
    ds().setRecNo(2);
    type(jov_idx->DBM_article_title, "Edited");
    // Done between the typing and the post, so the window does not know that key 3 is gone and key
    // 9 has come.
    execSql(db(), "delete from jov_idx where pk_jov_idx = 3;"
                  "insert into jov_idx values (9, 9, 9, 1999, 'Dec', 1, 3, 2, 'new', 'Added elsewhere', null);");
    nav(DBNavigator::Post);
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(desktop.errors[0].toStdString(),
              "Sqlite3DS_jov_idx: 1 change was not written to " + db().string() +
                  ":\n- the row with pk_jov_idx = 3: another program has removed it from the file, so the edit could "
                  "not be kept.");
    // The edit has no row left to go to and is given up. Kept as pending, it would be reported
    // again at every later write.
    EXPECT_EQ(ds().pendingCount(), 0u);
    // The rows have been read afresh, which is how key 9 from the other program appears.
    EXPECT_EQ(keys(), "1|2|4|5|6|9");
    // Key 4 has moved up to where key 3 stood, and the window stays at that place instead of going
    // back to the first row.
    EXPECT_EQ(jov_idx->DBM_article_title->toPlainText(), "Lathe 100%");
    EXPECT_EQ(queryValue(db(), "select count(*) from jov_idx where article_title = 'Edited'"), "0");

    // A delete of a row that is gone already loses nothing: it is not reported.
    execSql(db(), "delete from jov_idx where pk_jov_idx = 4;");
    nav(DBNavigator::Delete);
    EXPECT_EQ(desktop.errors.size(), 1) << reported();
    EXPECT_EQ(keys(), "1|2|5|6|9");
    EXPECT_EQ(ds().pendingCount(), 0u);
}

// Both copies of the program insert a line, and each chooses the same next key: the copy that
// writes second gives its line the next free key and says so.
TEST_F(IndexWindowTest, ALineWhoseKeyAnotherCopyTookTakesTheNext) {
    // The window works out key 7 for its line, one above the highest it knows. The statement below
    // takes that key in the file before the post.
    nav(DBNavigator::Insert);
    type(jov_idx->DBE_line, "7");
    execSql(db(), "insert into jov_idx (pk_jov_idx, line) values (7, 70);");
    nav(DBNavigator::Post);
    // The clash is settled without the user, so it is told as a message and not as an error.
    EXPECT_EQ(desktop.errors.size(), 0) << reported();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].toStdString(), "Sqlite3DS_jov_idx: another program has taken pk_jov_idx = 7 in " +
                                                     db().string() +
                                                     " meanwhile.\nThe new row was written with pk_jov_idx = 8.");
    EXPECT_EQ(queryColumn(db(), "select pk_jov_idx || ':' || line from jov_idx where pk_jov_idx > 6 order by 1"),
              "7:70|8:7");
    EXPECT_EQ(ds().fieldValue("pk_jov_idx"), Value{std::int64_t{8}});
    // Edited again, the row is written by its new key.
    type(jov_idx->DBE_page, "33");
    nav(DBNavigator::Post);
    EXPECT_EQ(queryValue(db(), "select page from jov_idx where pk_jov_idx = 8"), "33");
    EXPECT_EQ(queryValue(db(), "select ifnull(page, 'null') from jov_idx where pk_jov_idx = 7"), "null");
}

// A new author still pending in the authors window is chosen for a line, which is written at once.
// Meanwhile the other copy writes an author with that key. When the authors window writes, its
// author takes the next free key, and the line goes with it; the other copy's line stays with the
// other copy's author.
TEST_F(IndexWindowTest, ALineFollowsItsNewAuthorToTheNextFreeKey) {
    authors->showWindow();
    authors->DBN_authors->click(DBNavigator::Insert);
    authors->DBM_author_name->setFocus();
    QTest::keyClicks(authors->DBM_author_name, "Eve Pending");
    authors->DBN_authors->click(DBNavigator::Post);
    // The highest author key is 12, so the new one gets 13. Unlike the index window, this one
    // keeps its posts pending, so author 13 is not in the file yet.
    ASSERT_EQ(authors->Sqlite3DS_authors.fieldValue("pk_authors"), Value{std::int64_t{13}});
    // A second pending change, to an author not involved in the clash, which must be written along
    // with the new one.
    authors->Sqlite3DS_authors.first();
    authors->Sqlite3DS_authors.edit();
    authors->Sqlite3DS_authors.setFieldValue("notes", std::string("unrelated"));
    authors->Sqlite3DS_authors.post();

    ds().setRecNo(4);
    choose(jov_idx->DBLCB_author_name, "Eve Pending");
    nav(DBNavigator::Post);
    // The line is written at once with code 13, ahead of the author it names.
    EXPECT_EQ(queryValue(db(), "select cod_author from jov_idx where pk_jov_idx = 5"), "13");
    // Now two lines in the file name 13 and mean different people: key 5 means Eve Pending, key 20
    // means Other Copy.
    execSql(db(), "insert into authors values (13, 'Other Copy', null);"
                  "insert into jov_idx (pk_jov_idx, line, cod_author) values (20, 20, 13);");

    // EntQry of the authors window writes its pending rows, and there the clash over 13 is found.
    QTest::mouseClick(authors->Btn_EntQry, Qt::LeftButton);
    EXPECT_EQ(desktop.errors.size(), 0) << reported();
    EXPECT_TRUE(authors->enteringCriteria());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].toStdString(),
              "Sqlite3DS_authors: another program has taken pk_authors = 13 in " + db().string() +
                  " meanwhile.\nThe new row was written with pk_authors = 14; 1 row of jov_idx that named it by "
                  "cod_author now holds 14 as well.");
    EXPECT_EQ(queryColumn(db(), "select pk_authors || ':' || author_name from authors where pk_authors >= 12 "
                                "order by 1"),
              "12:John Smith|13:Other Copy|14:Eve Pending");
    EXPECT_EQ(queryValue(db(), "select notes from authors where pk_authors = 3"), "unrelated");
    // The code alone cannot tell the two lines apart, since both held 13. The one chosen in this
    // program moves to 14 and the other copy's line stays.
    EXPECT_EQ(queryColumn(db(), "select pk_jov_idx || ':' || cod_author from jov_idx where pk_jov_idx in (5, 20) "
                                "order by pk_jov_idx"),
              "5:14|20:13");
    EXPECT_EQ(ds().fieldValue("cod_author"), Value{std::int64_t{14}}) << "the row in the window follows too";
}

// A file made by hand: other declared types, extra columns, an inner-join view that leaves out an
// entry without a subject, and an index table without a notes column.
class IndexHandMadeTest : public MaintainTest {
protected:
    // Takes the place of the usual test file. In SQLite pk_subjects, declared int and not integer,
    // is an ordinary column and not the row id. Key 8 has subject code 99, which no subject has,
    // so the view gives two lines where the table holds three.
    void makeDatabase() override {
        execSql(db(), "create table authors (pk_authors integer primary key, author_name varchar(40), notes clob, "
                      "born date);"
                      "create table subjects (pk_subjects int primary key, subject, notes, colour text);"
                      "create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, "
                      "month char(9), page int, cod_author bigint, cod_subject int, key_word varchar(20), "
                      "article_title varchar(30), checked boolean);"
                      "create view v_jov_idx as select line, issue, year, month, page, author_name, subject, "
                      "key_word, article_title from jov_idx join authors on pk_authors = cod_author "
                      "join subjects on pk_subjects = cod_subject;"
                      "insert into authors values (7, 'Dee Frost', null, '1950-01-01'), (2, 'Al Bee', null, null);"
                      "insert into subjects values (3, 'Engines', null, 'red'), (1, 'Boilers', null, null);"
                      "insert into jov_idx values (5, 1, 11, 2001, 'June', 3, 7, 3, 'steam', 'Engines', 1),"
                      " (6, 2, 11, 2001, 'June', 9, 2, 1, 'fire', 'Boilers', 0),"
                      " (8, 3, 12, 2001, 'July', 4, 2, 99, 'none', 'No subject', null);");
    }
};

TEST_F(IndexHandMadeTest, TheCountStartsFromTheViewAndThenCountsTheTable) {
    jov_idx->showWindow();
    EXPECT_EQ(reported(), "");
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "2") << "the view leaves out the entry without a subject";
    // The rows come from the table itself, so the first count and the rows on offer differ until a
    // query is run.
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 3);
    jov_idx->Btn_EntQryClick();
    jov_idx->BtnExecQryClick();
    // After a query the count is taken from the table, and the line without a subject is in it.
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "3");

    // An edit reaches the file with the extra column untouched.
    jov_idx->Sqlite3DS_jov_idx.first();
    jov_idx->DBE_page->setFocus();
    jov_idx->DBE_page->selectAll();
    QTest::keyClicks(jov_idx->DBE_page, "30");
    jov_idx->DBN_jov_idx->button(DBNavigator::Post)->click();
    // The write changes the page of key 5 and leaves checked at 1, a column the window has no
    // control for.
    EXPECT_EQ(queryValue(db(), "select page || '/' || checked from jov_idx where pk_jov_idx = 5"), "30/1");
    EXPECT_EQ(reported(), "");
}

TEST_F(IndexHandMadeTest, ARejectedStatementReturnsToTheCriteriaAsTyped) {
    jov_idx->showWindow();
    jov_idx->Btn_EntQryClick();
    jov_idx->E_month->setText("June");
    const int row = jov_idx->DBLCB_subjects->findText("Boilers");
    jov_idx->DBLCB_subjects->setCurrentIndex(row);
    jov_idx->M_notes->setPlainText("x");
    // The table has no notes column: the statements fail when the datasets open.
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("no such column: notes")) << desktop.errors[0].toStdString();
    // The statement is found faulty when the datasets open, after the query was put together. The
    // window must then be wholly back in criteria mode, with both datasets closed and the fields
    // hidden.
    EXPECT_TRUE(jov_idx->enteringCriteria());
    EXPECT_FALSE(jov_idx->Sqlite3DS_jov_idx.active());
    EXPECT_FALSE(jov_idx->Sqlite3DS_jov_idx_count.active());
    EXPECT_TRUE(jov_idx->M_notes->isVisible());
    EXPECT_FALSE(jov_idx->DBM_notes->isVisible());
    EXPECT_EQ(jov_idx->E_month->text(), "June");
    EXPECT_EQ(jov_idx->M_notes->toPlainText(), "x");
    EXPECT_EQ(jov_idx->DBLCB_subjects->text(), "Boilers");
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "Select an author");

    // An empty criterion adds no condition, so the column this table lacks is no longer named. The
    // other criteria are not typed again.
    jov_idx->M_notes->clear();
    QTest::mouseClick(jov_idx->BtnExecQry, Qt::LeftButton);
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_FALSE(jov_idx->enteringCriteria());
    // June alone fits keys 5 and 6; Boilers leaves key 6. The subject chosen before the failure is
    // therefore still in force.
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 1);
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "1");
}

} // namespace
} // namespace jov::test
