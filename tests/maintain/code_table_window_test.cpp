// The authors and subjects windows: the twins side by side in tables of cases, so that each
// difference between them shows as a difference of data.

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

// Runs one set of tests over the authors window and the subjects window, with what differs between
// them held in two Twin records. TwinTest picks the window and its dataset by the record's name,
// drives the controls with simulated clicks and keys, and then looks at the window, the dataset
// and the database file. The windows alternate between browse mode, with the dataset open, and
// criteria mode, with it closed; EntQry enters the second and ExecQry leaves it. Edits wait in the
// dataset until it closes, so many tests press EntQry to have them written. HandMadeTest repeats
// the main steps on a database with a different schema.
struct Placed {
    const char* name;
    QRect bounds; // labels may be wider than designed, to fit their text
    const char* text;
    const char* hint;
};

// Controls are found by object name, so the strings here must match the names the windows give
// their controls. The rectangles are relative to the window, apart from shownAt.
struct Twin {
    const char* name;
    const char* caption;
    bool sizeable;
    QRect shownAt; // with a main window at 50, 60, 1180 x 320
    std::vector<Placed> controls;
    std::vector<QRect> criteria; // where key, name and notes criteria stand in criteria mode
    std::vector<const char*> tabOrder;
    const char* keyCriteria;
    const char* nameCriteria;
    const char* nameMemo;
    const char* nameColumn;
    const char* keyField;
    const char* table;
    std::string keyOrder; // the keys with no criteria, in the order offered
};

// gtest finds this function through the namespace of Twin and prints the name in place of the raw
// bytes of the record.
void PrintTo(const Twin& t, std::ostream* os) {
    *os << t.name;
}

const char* entHint = "Clean all the fields and accept the new criteria for the next query";
const char* execHint = "Execute the query with previously defined criteria or no criteria at all";

// The left edge is 590 - 407 + 50 = 233. The main window's centre lies at 50 + 590 = 640 and half
// of 815 is 407, so this window stands centred over the main one, 50 below its top.
const Twin authorsTwin{
    "authors",
    "Authors  (maintenance)",
    false,
    QRect(590 - 407 + 50, 60 + 50, 815, 275),
    {{"L_pk_author", {14, 17, 92, 21}, "Author code:", ""},
     {"DBE_pk_authors", {112, 14, 80, 28}, "", ""},
     {"L_author_name", {14, 41, 97, 21}, "Author name:", ""},
     {"DBM_author_name", {112, 41, 690, 25}, "", ""},
     {"L_notes", {14, 68, 47, 21}, "Notes:", ""},
     {"DBM_notes", {112, 68, 690, 77}, "", ""},
     {"DBN_authors", {112, 156, 305, 33}, "", ""},
     {"Btn_EntQry", {487, 156, 91, 33}, "&EntQry", entHint},
     {"Btn_ExecQry", {607, 156, 75, 33}, "ExecQr&y", execHint},
     {"Btn_Close", {407 - 52, 225, 104, 33}, "&Close", "Hide this form"}},
    {{112, 14, 80, 28}, {112, 41, 690, 26}, {112, 68, 690, 77}},
    {"DBE_pk_authors", "DBM_author_name", "DBM_notes", "DBN_authors", "Btn_EntQry", "Btn_ExecQry", "E_pk_authors",
     "M_author_name", "M_notes", "Btn_Close"},
    "E_pk_authors",
    "M_author_name",
    "DBM_author_name",
    "author_name",
    "Author code",
    "authors",
    "3|7|9|12",
};

// The left edge is 590 - 425 + 50 = 215, so this twin stands 18 to the left of the authors window,
// and at 80 it is 30 higher. Unlike the other twin, its tab order starts at the Close button and
// its query has no ordering.
const Twin subjectsTwin{
    "subjects",
    "Subjects  (maintenance)",
    true,
    QRect(590 - 425 + 50, 60 + 20, 815, 275),
    {{"L_pk_subjects", {8, 17, 92, 21}, "Subject code:", ""},
     {"DBE_pk_subjects", {114, 14, 80, 28}, "", ""},
     {"L_author_name", {8, 41, 50, 21}, "Subject:", ""},
     {"DBM_subject", {114, 41, 690, 25}, "", ""},
     {"L_notes", {8, 68, 47, 21}, "Notes:", ""},
     {"DBM_notes", {114, 68, 690, 90}, "", ""},
     {"DBN_subjects", {114, 169, 305, 33}, "", ""},
     {"Btn_EntQry", {482, 169, 91, 33}, "&EntQry", entHint},
     {"Btn_ExecQry", {594, 169, 75, 33}, "ExecQr&y", execHint},
     {"Btn_Close", {407 - 52, 225, 104, 33}, "&Close", "Hide this form"}},
    {{114, 14, 80, 28}, {114, 41, 690, 26}, {114, 68, 690, 90}},
    {"Btn_Close", "DBE_pk_subjects", "DBM_subject", "DBM_notes", "E_pk_subjects", "M_subject", "M_notes",
     "DBN_subjects", "Btn_EntQry", "Btn_ExecQry"},
    "E_pk_subjects",
    "M_subject",
    "DBM_subject",
    "subject",
    "Subject code",
    "subjects",
    "2|5|8",
};

// The window to test is chosen by the parameter; the members authors and subjects come from
// MaintainTest.
class TwinTest : public MaintainTest, public ::testing::WithParamInterface<Twin> {
protected:
    CodeTableWindow* win() const {
        // One side is made a std::string so that the texts are compared and not two pointers. The
        // casts give both branches the common base type, which the conditional needs.
        return GetParam().name == std::string("authors") ? static_cast<CodeTableWindow*>(authors.get())
                                                         : static_cast<CodeTableWindow*>(subjects.get());
    }
    // A reference to the window's own dataset, so calls such as last() or first() move the row
    // that the window shows.
    TableDataset& ds() const {
        return GetParam().name == std::string("authors") ? authors->Sqlite3DS_authors : subjects->Sqlite3DS_subjects;
    }
    template <class W> W* child(const char* name) const {
        W* w = win()->findChild<W*>(QString::fromLatin1(name));
        // This records a failure but does not stop the test, so a caller that goes on to use the
        // pointer needs a check of its own.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* keyCriteria() const { return child<QLineEdit>(GetParam().keyCriteria); }
    QPlainTextEdit* nameCriteria() const { return child<QPlainTextEdit>(GetParam().nameCriteria); }
    // The keys of the rows on offer, in their order.
    std::string keys() const {
        std::string out;
        // Column 0 has to be the key. The separator goes before every row but the first, and an
        // empty result gives an empty string.
        for (int r = 0; r < ds().recordCount(); ++r)
            out += (r ? "|" : "") + displayText(ds().value(r, 0));
        return out;
    }
    void entQry() { QTest::mouseClick(win()->Btn_EntQry, Qt::LeftButton); }
    void execQry() { QTest::mouseClick(win()->Btn_ExecQry, Qt::LeftButton); }
    // Asks for the whole state at once: dataset open, the three data controls visible, the three
    // criteria controls hidden. Controls of a hidden window are not visible either, so this is
    // true only after showWindow().
    bool browsing() const {
        return ds().active() && win()->keyEdit->isVisible() && win()->nameMemo->isVisible() &&
               win()->DBM_notes->isVisible() && !win()->keyCriteria->isVisible() && !win()->nameCriteria->isVisible() &&
               !win()->M_notes->isVisible() && !win()->enteringCriteria();
    }
    // The opposite in every part. A window that switched only some of its controls satisfies
    // neither check.
    bool enteringCriteria() const {
        return !ds().active() && !win()->keyEdit->isVisible() && !win()->nameMemo->isVisible() &&
               !win()->DBM_notes->isVisible() && win()->keyCriteria->isVisible() && win()->nameCriteria->isVisible() &&
               win()->M_notes->isVisible() && win()->enteringCriteria();
    }
};

TEST_P(TwinTest, ControlsStandWhereTheFormPutsThem) {
    const Twin& t = GetParam();
    win()->showWindow();
    EXPECT_EQ(win()->objectName(), t.name);
    EXPECT_EQ(win()->windowTitle(), t.caption);
    EXPECT_EQ(win()->geometry(), t.shownAt);
    // A window of fixed size has equal minimum and maximum sizes; the sizeable one must not.
    EXPECT_EQ(win()->minimumSize() == win()->maximumSize(), !t.sizeable);
    for (const Placed& p : t.controls) {
        QWidget* w = child<QWidget>(p.name);
        // Stops here if the control is missing, since the lines below use the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible()) << p.name;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), p.text);
            // A label must stand exactly where it was designed but may be wider, as the width of
            // its text depends on the font. Other controls are held to their exact rectangle.
            EXPECT_EQ(l->pos(), p.bounds.topLeft()) << p.name;
            EXPECT_GE(l->width(), p.bounds.width()) << p.name;
            EXPECT_GE(l->width(), l->sizeHint().width()) << p.name << ": the text fits";
        } else {
            EXPECT_EQ(w->geometry(), p.bounds) << p.name;
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                EXPECT_EQ(b->text(), p.text);
            }
            EXPECT_EQ(w->toolTip(), p.hint) << p.name;
        }
    }
    // Criteria controls exist from the start but stay hidden until EntQry.
    for (QWidget* c : {static_cast<QWidget*>(win()->keyCriteria), static_cast<QWidget*>(win()->nameCriteria),
                       static_cast<QWidget*>(win()->M_notes)})
        EXPECT_FALSE(c->isVisible()) << c->objectName().toStdString();
    // The navigator shows all ten buttons.
    EXPECT_EQ(win()->navigator->visibleButtons(), DBNavigator::allButtons());

    // Resized by the user (the subjects window can be), it comes back at its size when shown again.
    if (t.sizeable)
        win()->resize(1000, 500);
    // The subjects window has just been resized to 1000 x 500, so the check after this fails if
    // showWindow() only makes the window visible again.
    win()->hide();
    win()->showWindow();
    EXPECT_EQ(win()->geometry(), t.shownAt);
}

TEST_P(TwinTest, TabOrderFollowsTheForm) {
    const Twin& t = GetParam();
    QStringList wanted;
    for (const char* n : t.tabOrder)
        wanted << n;
    QStringList chain;
    QWidget* w = child<QWidget>(t.tabOrder[0]);
    // The focus chain is a ring, so a control missing from it would keep the loop running for ever
    // without the limit of 200 steps.
    for (int i = 0; i < 200 && chain.size() < wanted.size(); ++i) {
        // The chain also runs through widgets that the table does not list, which are skipped.
        // Only the order of the listed ones counts.
        if (wanted.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain.join(",").toStdString(), wanted.join(",").toStdString());
}

TEST_P(TwinTest, EntQryPutsEmptyCriteriaWhereTheFieldsStood) {
    const Twin& t = GetParam();
    win()->showWindow();
    // The rest of the test is about leaving browse mode, so it is of no use unless the window
    // starts there.
    ASSERT_TRUE(browsing());
    EXPECT_EQ(keys(), t.keyOrder);
    entQry();
    EXPECT_TRUE(enteringCriteria());
    // The criteria rectangles come in the order key, name, notes.
    EXPECT_EQ(win()->keyCriteria->geometry(), t.criteria[0]);
    EXPECT_EQ(win()->nameCriteria->geometry(), t.criteria[1]);
    EXPECT_EQ(win()->M_notes->geometry(), t.criteria[2]);
    // The navigator stays, with nothing to act on.
    EXPECT_TRUE(win()->navigator->isVisible());
    // The dataset is closed in criteria mode, so there is no row to move to and none can be
    // inserted.
    EXPECT_FALSE(win()->navigator->button(DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(win()->navigator->button(DBNavigator::Insert)->isEnabled());

    // Pressed again in criteria mode it empties the criteria again.
    keyCriteria()->setText("3");
    nameCriteria()->setPlainText("Ann");
    win()->M_notes->setPlainText("n");
    // The window is already in criteria mode, so this press has only the typed criteria to clear.
    entQry();
    EXPECT_TRUE(enteringCriteria());
    EXPECT_EQ(keyCriteria()->text(), "");
    EXPECT_EQ(nameCriteria()->toPlainText(), "");
    EXPECT_EQ(win()->M_notes->toPlainText(), "");

    // Hiding and showing keeps the mode and the criteria.
    nameCriteria()->setPlainText("x");
    // Close only hides the window. It must not count as a new EntQry, which would empty the
    // criteria.
    win()->Btn_Close->click();
    EXPECT_FALSE(win()->isVisible());
    win()->showWindow();
    EXPECT_TRUE(enteringCriteria());
    EXPECT_EQ(nameCriteria()->toPlainText(), "x");

    // No criteria: every row, the authors in key order.
    nameCriteria()->clear();
    // The dataset was closed by EntQry, so this press opens it and reads the rows again.
    execQry();
    EXPECT_TRUE(browsing());
    EXPECT_EQ(keys(), t.keyOrder);
    EXPECT_EQ(reported(), "");
}

TEST_P(TwinTest, CriteriaSelectTheRows) {
    const Twin& t = GetParam();
    const bool a = t.name == std::string("authors");
    // key, name and notes are typed as given and found lists the expected keys. A blank around a
    // key is ignored, but a blank in a name is searched for: among the authors it finds 3, 7 and
    // 12 and leaves out Cy_North. In a name an underscore stands for one character, so l_ck finds
    // Clocks. Key 12 together with Ann finds nothing, because Ann has key 3.
    struct Case {
        const char* what;
        const char* key;
        const char* name;
        const char* notes;
        const char* found;
    };
    // Authors 12 "John Smith", 3 "Ann O'Neil", 7 "Bob Lathe", 9 "Cy_North";
    // subjects 5 "Lathe work", 2 "Milling", 8 "Clocks".
    const std::vector<Case> cases = a ? std::vector<Case>{{"key with blanks", " 12 ", "", "", "12"},
                                                          {"quote", "", "O'Neil", "", "3"},
                                                          {"one blank", "", " ", "", "3|7|12"},
                                                          {"lone percent", "", "%", "", "3|7|9|12"},
                                                          {"underscore is a wildcard", "", "y_N", "", "9"},
                                                          {"case of ASCII letters ignored", "", "LATHE", "", "7"},
                                                          {"notes", "", "", "  ", "7"},
                                                          {"percent typed in notes", "", "", "100%", "9"},
                                                          {"joined with and", "12", "Ann", "", ""},
                                                          {"nothing found", "", "zz", "", ""}}
                                      : std::vector<Case>{{"key with blanks", " 8 ", "", "", "8"},
                                                          {"quote", "", "'", "", ""},
                                                          {"one blank", "", " ", "", "5"},
                                                          {"lone percent", "", "%", "", "2|5|8"},
                                                          {"underscore is a wildcard", "", "l_ck", "", "8"},
                                                          {"case of ASCII letters ignored", "", "MILL", "", "2"},
                                                          {"notes", "", "", "eav", "2"},
                                                          {"percent typed in notes", "", "", "%", "2"},
                                                          {"joined with and", "5", "Mill", "", ""},
                                                          {"nothing found", "", "zz", "", ""}};
    win()->showWindow();
    for (const Case& c : cases) {
        // EntQry empties the three criteria, so nothing is carried over from the case before.
        entQry();
        keyCriteria()->setText(c.key);
        nameCriteria()->setPlainText(c.name);
        win()->M_notes->setPlainText(c.notes);
        execQry();
        EXPECT_TRUE(browsing()) << c.what;
        EXPECT_EQ(keys(), c.found) << c.what;
    }
    EXPECT_EQ(reported(), "");
}

TEST_P(TwinTest, ExecQryInBrowseModeStoresTheStatementAndKeepsTheRows) {
    const Twin& t = GetParam();
    win()->showWindow();
    // Without EntQry before it: the statement of no criteria is stored, the rows stay as read.
    ds().last();
    execQry();
    EXPECT_TRUE(browsing());
    // The condition 1 = 1 is true for every row and lets each criterion be added as one more "and"
    // part. The comparison is exact, down to the two blanks before "where".
    EXPECT_EQ(ds().sql(), std::string("Select * from ") + t.table + "  where 1 = 1" +
                              (t.name == std::string("authors") ? " order by pk_authors" : ""));
    EXPECT_EQ(keys(), t.keyOrder);
    // Record numbers count from 0, so the last row is the count less one.
    EXPECT_EQ(ds().recNo(), ds().recordCount() - 1) << "the current row stays";

    entQry();
    // The letter finds authors 3 and 12, or subject 2, so the result is neither empty nor the
    // whole table.
    nameCriteria()->setPlainText("i");
    execQry();
    const std::string found = keys();
    // Criteria changed behind the data-bound controls: the statement follows them, the rows do not.
    keyCriteria()->setText("5");
    execQry();
    EXPECT_TRUE(browsing());
    // Key 5 joined with the letter i would find nothing in either table, so unchanged keys prove
    // that the query was not run again.
    EXPECT_EQ(keys(), found);
    // The name criterion typed earlier still follows the key in the statement.
    EXPECT_NE(ds().sql().find(std::string(" and pk_") + t.table + " = 5 and "), std::string::npos) << ds().sql();
    EXPECT_EQ(reported(), "");
}

TEST_P(TwinTest, AKeyThatIsNoWholeNumberKeepsWhatWasTyped) {
    const Twin& t = GetParam();
    win()->showWindow();
    entQry();
    // Digits followed by a letter: reading only the leading number would wrongly accept this as 1.
    keyCriteria()->setText("1x");
    nameCriteria()->setPlainText("Ann's");
    win()->M_notes->setPlainText("a\nb");
    // Kept for the comparison after the refusal, which must come before the new statement is
    // stored.
    const std::string before = ds().sql();
    execQry();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].toStdString(),
              std::string("The ") + t.keyField + " criterion \"1x\" is not a whole number.");
    EXPECT_TRUE(enteringCriteria());
    EXPECT_EQ(keyCriteria()->text(), "1x");
    EXPECT_EQ(nameCriteria()->toPlainText(), "Ann's");
    EXPECT_EQ(win()->M_notes->toPlainText(), "a\nb");
    EXPECT_EQ(ds().sql(), before) << "no statement stored";

    // Corrected, the query runs.
    keyCriteria()->setText(" 5");
    // The other two criteria have to go as well, since joined with the key they would still find
    // nothing.
    nameCriteria()->clear();
    win()->M_notes->clear();
    execQry();
    EXPECT_TRUE(browsing());
    // There is no author 5, so for that twin the corrected query runs and finds no rows.
    EXPECT_EQ(keys(), t.name == std::string("authors") ? "" : "5");
}

TEST_P(TwinTest, AnEditNotPostedIsWrittenAtEntQry) {
    const Twin& t = GetParam();
    win()->showWindow();
    ds().last();
    // The key is read now, as EntQry closes the dataset and its rows are gone afterwards.
    const std::string key = displayText(ds().value(ds().recNo(), 0));
    win()->nameMemo->setFocus();
    QTest::keyClicks(win()->nameMemo, "Zed ");
    // The typing alone must have started the edit; without it there would be nothing for EntQry to
    // write.
    ASSERT_EQ(ds().state(), DatasetState::Edit);
    entQry();
    EXPECT_TRUE(enteringCriteria());
    // Reads the file and not the dataset. The last row is author 12 or subject 8, and the typed
    // text stands before the old name.
    EXPECT_EQ(queryValue(db(), std::string("select ") + t.nameColumn + " from " + t.table + " where pk_" + t.table +
                                   " = " + key),
              "Zed " + std::string(t.name == std::string("authors") ? "John Smith" : "Clocks"));
    EXPECT_EQ(reported(), "");
}

TEST_P(TwinTest, AnInsertPostedIsInTheFileAtTheNextStart) {
    const Twin& t = GetParam();
    win()->showWindow();
    win()->navigator->click(DBNavigator::Insert);
    win()->nameMemo->setFocus();
    QTest::keyClicks(win()->nameMemo, "New one");
    // Post ends the edit but leaves the row waiting in the dataset.
    win()->navigator->click(DBNavigator::Post);
    // Not written yet: the dataset writes when it closes.
    EXPECT_EQ(
        queryValue(db(), std::string("select count(*) from ") + t.table + " where " + t.nameColumn + " = 'New one'"),
        "0");
    endProgram();
    // The new key is one more than the highest: 12 gives 13 and 8 gives 9.
    EXPECT_EQ(queryValue(db(), std::string("select pk_") + t.table + " from " + t.table + " where " + t.nameColumn +
                                   " = 'New one'"),
              t.name == std::string("authors") ? "13" : "9");
    // New windows read the file afresh, so a row seen here cannot come from what the old ones held
    // in memory.
    createWindows();
    EXPECT_EQ(keys(), t.keyOrder + (t.name == std::string("authors") ? "|13" : "|9"));
    EXPECT_EQ(reported(), "");
}

// After a query that found nothing, typing into the fields makes a new row, which the next EntQry
// writes; typing taken back again makes none.
TEST_P(TwinTest, TypingIntoAnEmptyResultInsertsARow) {
    const Twin& t = GetParam();
    const std::string count = std::string("select count(*) from ") + t.table;
    // Counted before any change, for the comparison at the end.
    const std::string rowsBefore = queryValue(db(), count);
    win()->showWindow();
    const auto findNothing = [&] {
        entQry();
        nameCriteria()->setPlainText("zz");
        execQry();
        // An assertion inside the lambda leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(browsing());
        ASSERT_EQ(ds().recordCount(), 0);
    };

    findNothing();
    win()->nameMemo->setFocus();
    QTest::keyClicks(win()->nameMemo, "New one");
    EXPECT_EQ(ds().state(), DatasetState::Insert);
    EXPECT_EQ(win()->nameMemo->toPlainText(), "New one");
    const std::string key = t.name == std::string("authors") ? "13" : "9";
    // The key is chosen as soon as the insert starts and not when the row is written.
    EXPECT_EQ(win()->keyEdit->text().toStdString(), key);
    win()->navigator->click(DBNavigator::Post);
    EXPECT_EQ(ds().recordCount(), 1);
    // Closes the dataset, which writes the new row, so the query below finds it in the file.
    entQry();
    EXPECT_EQ(queryValue(db(), std::string("select ") + t.nameColumn + " from " + t.table + " where pk_" + t.table +
                                   " = " + key),
              "New one");

    findNothing();
    win()->DBM_notes->setFocus();
    QTest::keyClicks(win()->DBM_notes, "ab");
    // Two presses take back both letters, so the field is empty again when Post is clicked.
    QTest::keyClick(win()->DBM_notes, Qt::Key_Backspace);
    QTest::keyClick(win()->DBM_notes, Qt::Key_Backspace);
    win()->navigator->click(DBNavigator::Post);
    EXPECT_EQ(ds().state(), DatasetState::Browse);
    // A new row with nothing left in it is dropped and not posted as an empty one.
    EXPECT_EQ(ds().recordCount(), 0);
    entQry();
    // The increase of one is the row from the first half; the typing that was taken back added
    // none.
    EXPECT_EQ(queryValue(db(), count), std::to_string(std::stoi(rowsBefore) + 1));
    EXPECT_EQ(reported(), "");
}

// When the file is locked by another program, EntQry cannot write: the user is told, and the
// window stays in browse mode over the rows and the changes, which the next EntQry writes.
TEST_P(TwinTest, EntQryOnALockedFileStaysInBrowseModeWithTheChanges) {
    const Twin& t = GetParam();
    win()->showWindow();
    ds().first();
    win()->nameMemo->setFocus();
    QTest::keyClicks(win()->nameMemo, "Locked ");
    // This edit is posted, while the insert that follows is left unposted, so EntQry meets one
    // change of each kind.
    win()->navigator->click(DBNavigator::Post);
    win()->navigator->click(DBNavigator::Insert);
    QTest::keyClicks(win()->nameMemo, "Typed");
    {
        // The lock lasts until the end of this block, so the second EntQry finds the file free.
        FileLock lock(db());
        entQry();
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains("database is locked")) << desktop.errors[0].toStdString();
        EXPECT_TRUE(browsing());
        // One edit and one insert. Losing either of them after the failed write would lose the
        // user's work.
        EXPECT_EQ(ds().pendingCount(), 2u) << "the edit in progress was posted, and kept";
        EXPECT_EQ(win()->nameMemo->toPlainText(), "Typed");
        EXPECT_FALSE(keyCriteria()->isVisible());
    }
    entQry();
    // Still the one error from the locked attempt, so the second attempt reported none.
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(enteringCriteria());
    // Counts the edited and the inserted row together, so the 2 shows that both arrived and
    // neither was written twice.
    EXPECT_EQ(queryValue(db(), std::string("select count(*) from ") + t.table + " where " + t.nameColumn +
                                   " like 'Locked %' or " + t.nameColumn + " = 'Typed'"),
              "2");
}

TEST_P(TwinTest, AnEditThatCannotBePostedKeepsTheWindowInBrowseMode) {
    win()->showWindow();
    win()->keyEdit->setFocus();
    // Selecting the old key makes the typed letters replace it, which leaves a text that is no
    // number.
    win()->keyEdit->selectAll();
    QTest::keyClicks(win()->keyEdit, "ab");
    entQry();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("'ab'")) << desktop.errors[0].toStdString();
    // EntQry has to post the edit before it can close the dataset. As the post fails, the mode
    // must not change, and the typed text stays for the user to correct.
    EXPECT_TRUE(browsing());
    EXPECT_EQ(ds().state(), DatasetState::Edit);
    EXPECT_EQ(win()->keyEdit->text(), "ab");
}

// Another program removes the row being edited: EntQry says so, the window shows the rows as the
// file holds them, in browse mode, and the next EntQry enters the criteria.
TEST_P(TwinTest, AnEditWhoseRowAnotherProgramRemovedSaysSoAndShowsTheFile) {
    const Twin& t = GetParam();
    win()->showWindow();
    ds().first();
    const std::string key = displayText(ds().value(0, 0));
    // The neighbour's key is kept because the current row should move there once the first row is
    // gone.
    const std::string second = displayText(ds().value(1, 0));
    win()->nameMemo->setFocus();
    QTest::keyClicks(win()->nameMemo, "Lost ");
    win()->navigator->click(DBNavigator::Post);
    ds().last();
    win()->navigator->click(DBNavigator::Insert);
    QTest::keyClicks(win()->nameMemo, "Kept");
    // Goes straight to the file, past the dataset, which still holds the row and a posted edit of
    // it.
    execSql(db(), std::string("delete from ") + t.table + " where pk_" + t.table + " = " + key + ";");
    // Puts the current row on the one just removed from the file, so that the choice of a new
    // current row can be checked.
    ds().first();
    entQry();
    ASSERT_EQ(desktop.errors.size(), 1);
    // The count 1 is the edit of the removed row, and the other change is the insert, which must
    // not fail along with it.
    EXPECT_EQ(desktop.errors[0].toStdString(),
              std::string("Sqlite3DS_") + t.table + ": 1 change was not written to " + db().string() +
                  ":\n- the row with pk_" + t.table + " = " + key +
                  ": another program has removed it from the file, so the edit could not be kept.\n1 other change "
                  "was written.");
    EXPECT_TRUE(browsing());
    // The lost edit is dropped too; if it stayed pending, each further EntQry would fail in the
    // same way.
    EXPECT_EQ(ds().pendingCount(), 0u);
    // The bar after the key keeps 13, which comes last in the authors' list, from being taken for
    // author 3.
    EXPECT_EQ(keys().find(key + "|"), std::string::npos) << keys();
    EXPECT_EQ(displayText(ds().value(ds().recNo(), 0)), second) << "the row after the one that went";
    EXPECT_EQ(queryValue(db(), std::string("select count(*) from ") + t.table + " where " + t.nameColumn + " = 'Kept'"),
              "1");
    entQry();
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(enteringCriteria());
}

// A new row whose key another copy of the program took meanwhile is written with the next free
// key, with a message, and the unrelated edit of the same batch is written too.
TEST_P(TwinTest, ANewRowWhoseKeyAnotherCopyTookTakesTheNext) {
    const Twin& t = GetParam();
    win()->showWindow();
    win()->navigator->click(DBNavigator::Insert);
    win()->nameMemo->setFocus();
    QTest::keyClicks(win()->nameMemo, "Mine");
    win()->navigator->click(DBNavigator::Post);
    // The key the dataset gave the new row, 13 or 9, which nothing in the file holds yet.
    const std::string chosen = displayText(ds().fieldValue(std::string("pk_") + t.table));
    ds().first();
    win()->DBM_notes->setFocus();
    QTest::keyClicks(win()->DBM_notes, "unrelated ");
    win()->navigator->click(DBNavigator::Post);
    // Takes that key in the file while the dataset still counts on it, so writing the new row
    // under it would clash.
    execSql(db(), std::string("insert into ") + t.table + " values (" + chosen + ", 'Theirs', null);");
    entQry();
    EXPECT_EQ(desktop.errors.size(), 0) << reported();
    EXPECT_TRUE(enteringCriteria());
    // For the authors 13 is taken and the row moves to 14; for the subjects 9 becomes 10.
    const std::string next = std::to_string(std::stoi(chosen) + 1);
    // A changed key is news and not an error, so it arrives among the messages while the errors
    // stay empty.
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].toStdString(),
              std::string("Sqlite3DS_") + t.table + ": another program has taken pk_" + t.table + " = " + chosen +
                  " in " + db().string() + " meanwhile.\nThe new row was written with pk_" + t.table + " = " + next +
                  ".");
    // Sorted by key, the other program's row comes first, which shows that it was not overwritten.
    EXPECT_EQ(queryColumn(db(), std::string("select ") + t.nameColumn + " from " + t.table + " where pk_" + t.table +
                                    " >= " + chosen + " order by pk_" + t.table),
              "Theirs|Mine");
    EXPECT_EQ(queryValue(db(), std::string("select count(*) from ") + t.table + " where notes like 'unrelated %'"),
              "1");
}

// The twin's name becomes part of each test's name.
INSTANTIATE_TEST_SUITE_P(Twins, TwinTest, ::testing::Values(authorsTwin, subjectsTwin),
                         [](const auto& test) { return std::string(test.param.name); });

// The authors window's data source is the list of the index window's author lookup.
TEST_F(MaintainTest, TheIndexAuthorLookupOffersTheAuthorsTheAuthorsWindowFound) {
    EXPECT_EQ(jov_idx->DBLCB_author_name->listSource(), authors->DS_authors);
    EXPECT_EQ(jov_idx->DBLCB_author_name->count(), 4);
    authors->showWindow();
    authors->Btn_EntQryClick();
    // EntQry closes the authors dataset, so the lookup that shares its data source has nothing to
    // offer until the next query.
    EXPECT_EQ(jov_idx->DBLCB_author_name->count(), 0);
    authors->M_author_name->setPlainText("Smith");
    authors->Btn_ExecQryClick();
    ASSERT_EQ(jov_idx->DBLCB_author_name->count(), 1);
    EXPECT_EQ(jov_idx->DBLCB_author_name->itemText(0), "John Smith");
    // Row 1 is by John Smith, row 2 by Ann O'Neil, who is not on offer: an empty author box.
    jov_idx->Sqlite3DS_jov_idx.first();
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "John Smith");
    jov_idx->Sqlite3DS_jov_idx.next();
    EXPECT_EQ(jov_idx->DBLCB_author_name->text(), "");
    // With the author not on offer, the lookup gives a null key and does not keep John Smith's
    // from the row before.
    EXPECT_TRUE(isNull(jov_idx->DBLCB_author_name->keyValue()));
}

// A file made by hand: keys that are not row ids, other declared types, extra columns, names in
// another case, and an authors table without a notes column.
class HandMadeTest : public MaintainTest {
protected:
    // Takes the place of the usual test database, so the windows start on this one. In SQLite a
    // key declared INT and not INTEGER does not stand for the row id, so the database fills in no
    // number for a new row; the program has to supply it.
    void makeDatabase() override {
        execSql(db(), "create table AUTHORS (PK_AUTHORS INT PRIMARY KEY, Author_Name VARCHAR(40), born DATE);"
                      "create table subjects (pk_subjects int primary key, subject, notes clob, colour text);"
                      "create table jov_idx (pk_jov_idx integer primary key, line int, issue numeric, year smallint, "
                      "month char(9), page int, cod_author bigint, cod_subject int, key_word varchar(20), "
                      "article_title varchar(30), notes memo, checked boolean);"
                      "create view v_jov_idx as select * from jov_idx;"
                      "insert into authors values (12, 'John Smith', '1950-01-01'), (3, 'Ann Lee', null);"
                      "insert into subjects values (5, 'Lathes', null, 'red'), (2, 'Mills', 'n', 'blue'), "
                      "(8, 'Clocks', null, null);"
                      "insert into jov_idx values (4, 1, 11, 2001, 'June', 3, 12, 5, 'steam', 'Engines', null, 1);");
    }
};

TEST_F(HandMadeTest, TheTwinsWorkOnAFileMadeByHand) {
    EXPECT_EQ(reported(), "");
    authors->showWindow();
    subjects->showWindow();
    // No criteria: the authors in key order, the subjects in the database's order.
    authors->Btn_EntQryClick();
    authors->Btn_ExecQryClick();
    subjects->Btn_EntQryClick();
    subjects->Btn_ExecQryClick();
    // The authors were inserted as 12 and then 3, so this order comes from the query's sorting.
    // The subjects keep the order of insertion, 5 and then 2.
    EXPECT_EQ(displayText(authors->Sqlite3DS_authors.value(0, 0)), "3");
    EXPECT_EQ(displayText(authors->Sqlite3DS_authors.value(1, 0)), "12");
    EXPECT_EQ(displayText(subjects->Sqlite3DS_subjects.value(0, 0)), "5");
    EXPECT_EQ(displayText(subjects->Sqlite3DS_subjects.value(1, 0)), "2");

    // An edit and an insert reach the file, the extra columns untouched.
    subjects->Sqlite3DS_subjects.first();
    // The current row is subject 5, Lathes, so the typed word gives Big Lathes.
    subjects->DBM_subject->setFocus();
    QTest::keyClicks(subjects->DBM_subject, "Big ");
    subjects->DBN_subjects->click(DBNavigator::Post);
    subjects->DBN_subjects->click(DBNavigator::Insert);
    QTest::keyClicks(subjects->DBM_subject, "Gears");
    // Leaves the insert unposted on purpose: EntQry posts it and then writes both changes.
    subjects->Btn_EntQryClick();
    // The colours blue and red survive, so the edit did not clear the column the window knows
    // nothing of. The inserted row has none, shown as a dash.
    EXPECT_EQ(queryColumn(db(), "select subject || '/' || ifnull(colour, '-') from subjects order by pk_subjects"),
              "Mills/blue|Big Lathes/red|Clocks/-|Gears/-");
    // One more than the highest key, 8, although the key is not a row id here.
    EXPECT_EQ(queryValue(db(), "select pk_subjects from subjects where subject = 'Gears'"), "9");
    EXPECT_EQ(reported(), "");
}

TEST_F(HandMadeTest, ARejectedStatementReturnsToTheCriteriaAsTyped) {
    authors->showWindow();
    authors->Btn_EntQryClick();
    authors->M_author_name->setPlainText("Smith");
    authors->M_notes->setPlainText("x");
    // The table has no notes column: the statement fails when the dataset opens.
    QTest::mouseClick(authors->Btn_ExecQry, Qt::LeftButton);
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("no such column: notes")) << desktop.errors[0].toStdString();
    // The failed opening has to put everything back: dataset closed, criteria controls visible and
    // their texts as they were typed.
    EXPECT_FALSE(authors->Sqlite3DS_authors.active());
    EXPECT_TRUE(authors->enteringCriteria());
    EXPECT_TRUE(authors->M_author_name->isVisible());
    EXPECT_FALSE(authors->DBM_author_name->isVisible());
    EXPECT_EQ(authors->M_author_name->toPlainText(), "Smith");
    EXPECT_EQ(authors->M_notes->toPlainText(), "x");

    authors->M_notes->clear();
    QTest::mouseClick(authors->Btn_ExecQry, Qt::LeftButton);
    // The count stays at the one error from before. With the notes criterion empty, the statement
    // no longer names the column that the table lacks.
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_FALSE(authors->enteringCriteria());
    // Smith is still in force as a criterion, so Ann Lee is not among the rows.
    EXPECT_EQ(authors->Sqlite3DS_authors.recordCount(), 1);
    EXPECT_EQ(authors->DBM_author_name->toPlainText(), "John Smith");
}

} // namespace
} // namespace jov::test
