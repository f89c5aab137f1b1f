// The Find window as a user drives it, by the keyboard alone where the user can: the box answers as
// it is typed into, the results and the record follow, Enter opens the index entry window on the
// line, a filter is added and taken away, a saved search is run again after a restart, an issue's
// contents come and go; typing faster than the answers never waits for them and the last text
// wins; and a file whose words cannot be indexed is searched by substring and says why.
#include "tests/common/window_fixture.h"

#include "dbui/db_grid.h"
#include "query/frm_find.h"
#include "query/result_export.h"
#include "shell/paths.h"
#include "shell/window_font.h"
#include "shell/window_links.h"
#include "tests/common/unwritable.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

using namespace jov::test;

namespace {

const char* const findLines = R"(
insert into authors values (1, 'Ann Carver', null), (2, 'Bo Lindqvist', null), (3, 'Cy Müller', null);
insert into subjects values (1, 'Lathes', null), (2, 'Clocks', null);
insert into jov_idx values
 (1, 101, 1, 1979, 'May', 3, 1, 1, 'lathe; chuck', 'A simple lathe', 'Notes of the first'),
 (2, 102, 1, 1979, 'May', 9, 2, 2, 'clock', 'Clock escapement', null),
 (3, 103, 2, 1980, 'June', 5, 1, 2, 'clock', 'The regulator clock', null),
 (4, 104, 2, 1980, 'June', 12, 3, 1, 'dividing', 'Dividing head for the lathe', null),
 (5, 105, 3, 1991, 'July', 4, 2, 1, 'chuck', 'Lathe chuck', null);
)";

class FindWindowTest : public WindowFixture {
protected:
    void fillDatabase(const std::filesystem::path& file) override { execSql(file, findLines); }
    void createWindows() override {
        authors = std::make_unique<Tauthors>(main.get());
        authors->FormCreate();
        jov_idx = std::make_unique<Tjov_idx>(main.get());
        jov_idx->FormCreate();
        jov::setShowRows([w = jov_idx.get()](const jov::RowsToShow& rows) {
            w->showLines(rows.by == jov::RowsToShow::By::LineKey ? "pk_jov_idx" : "line", rows.value);
        });
        makeFind();
    }
    void destroyWindows() override {
        jov::setShowRows(nullptr);
        find.reset();
        jov_idx.reset();
        authors.reset();
    }
    void makeFind() {
        find = std::make_unique<Tfind>(main.get());
        find->FormCreate();
    }
    // Shown from the menu, as a user opens it, with its first answer on view.
    void open() {
        find->showWindow();
        find->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(find.get()));
        answered();
    }
    void answered() { QTRY_VERIFY_WITH_TIMEOUT(!find->answering(), 10000); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), modifiers);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // The lines of the articles on view, in their order.
    std::vector<std::int64_t> shownLines() const {
        std::vector<std::int64_t> out;
        const int line = find->Found.fieldIndex("line");
        for (int i = 0; i < find->Found.recordCount(); ++i)
            out.push_back(std::get<std::int64_t>(find->Found.value(i, line)));
        return out;
    }

    std::unique_ptr<Tauthors> authors;
    std::unique_ptr<Tjov_idx> jov_idx;
    std::unique_ptr<Tfind> find;
};

TEST_F(FindWindowTest, OpensNothingUntilItIsFirstShown) {
    EXPECT_FALSE(find->Found.active());
    EXPECT_EQ(find->windowTitle(), "Find articles");
    EXPECT_EQ(find->objectName(), "find");
    open();
    // An empty box: every article, the newest issue first, then by page.
    EXPECT_EQ(shownLines(), (std::vector<std::int64_t>{105, 103, 104, 101, 102}));
    EXPECT_EQ(find->L_count->text(), "5 articles");
    EXPECT_TRUE(errors().empty()) << errors();
}

TEST_F(FindWindowTest, TypeFollowTheResultsAndEditTheLineByKeysAlone) {
    open();
    ASSERT_EQ(focus(), find->E_find);
    QTest::keyClicks(focus(), "lathe");
    // No press: the answer follows the typing.
    QTRY_COMPARE_WITH_TIMEOUT(find->shownSearch().text, std::string("lathe"), 10000);
    answered();
    EXPECT_EQ(find->L_count->text(), "3 articles");
    EXPECT_EQ(shownLines().size(), 3u);
    // The found word in bold in the record, whatever its case there.
    EXPECT_TRUE(find->M_record->toHtml().contains(
        QRegularExpression("font-weight:[67]00;[^>]*\">lathe", QRegularExpression::CaseInsensitiveOption)))
        << find->M_record->toHtml().toStdString();

    key(Qt::Key_Down);
    ASSERT_EQ(focus(), find->DBG_found);
    const int first = find->Found.recNo();
    key(Qt::Key_Down);
    ASSERT_EQ(find->Found.recNo(), first + 1);
    const int row = find->Found.recNo();
    const auto pk = std::get<std::int64_t>(find->Found.value(row, find->Found.fieldIndex("pk_jov_idx")));
    EXPECT_TRUE(find->M_record->toPlainText().contains(
        QString::fromStdString(jov::displayText(find->Found.value(row, find->Found.fieldIndex("article_title"))))));
    key(Qt::Key_Return);
    EXPECT_TRUE(errors().empty()) << errors();
    ASSERT_TRUE(jov_idx->isVisible());
    ASSERT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 1);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.fieldValue("pk_jov_idx"), jov::Value{pk});
    EXPECT_EQ(jov_idx->DBE_records_found->text(), "1");
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.sql(),
              "Select * from jov_idx  where 1 = 1 and pk_jov_idx = " + std::to_string(pk));

    // Up from the first result goes back into the box; Esc empties it: every article again.
    find->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(find.get()));
    find->DBG_found->setFocus();
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    ASSERT_EQ(focus(), find->E_find);
    key(Qt::Key_Escape);
    EXPECT_TRUE(find->E_find->text().isEmpty());
    answered();
    EXPECT_EQ(find->shownCount(), 5);
}

// Tab goes round the window's controls and back to the box, each control once: the results are
// one stop, not one for each of their cells.
TEST_F(FindWindowTest, TabGoesRoundTheWindowAndBackToTheBox) {
    open();
    ASSERT_EQ(focus(), find->E_find);
    std::vector<QWidget*> stops;
    for (int i = 0; i < 40 && (stops.empty() || focus() != find->E_find); ++i) {
        key(Qt::Key_Tab);
        stops.push_back(focus());
    }
    ASSERT_EQ(stops.back(), find->E_find) << "Tab never came back to the box";
    EXPECT_EQ(std::count(stops.begin(), stops.end(), find->DBG_found), 1);
    for (std::size_t i = 1; i < stops.size(); ++i)
        EXPECT_NE(stops[i], stops[i - 1]) << stops[i]->objectName().toStdString() << " keeps the focus on Tab";
}

TEST_F(FindWindowTest, AFilterIsAddedAndTakenAwayByKeys) {
    open();
    key(Qt::Key_A, Qt::AltModifier); // "&Authors"
    ASSERT_EQ(focus(), find->LV_authors);
    ASSERT_EQ(find->LV_authors->topLevelItemCount(), 3);
    // The largest first: Ann Carver and Bo Lindqvist have two articles each, then by name.
    EXPECT_EQ(find->LV_authors->topLevelItem(0)->text(0), "Ann Carver");
    EXPECT_EQ(find->LV_authors->topLevelItem(0)->text(1), "2");
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    ASSERT_EQ(find->chips().size(), 1u);
    EXPECT_EQ(find->chips()[0], jov::query::FindChip::author("Bo Lindqvist"));
    answered();
    EXPECT_EQ(shownLines(), (std::vector<std::int64_t>{105, 102}));
    auto chip = find->W_chips->findChild<QToolButton*>("SB_chip");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->text().startsWith("Author: Bo Lindqvist"));
    // Another author as an either: the list still counts every author of the other filters.
    ASSERT_EQ(find->LV_authors->topLevelItemCount(), 3);
    ASSERT_EQ(focus(), find->LV_authors);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    answered();
    EXPECT_EQ(find->chips().size(), 2u);
    EXPECT_EQ(find->shownCount(), 4);
    // A year as well means both.
    key(Qt::Key_Y, Qt::AltModifier);
    ASSERT_EQ(focus(), find->TV_years);
    find->TV_years->topLevelItem(0)->setExpanded(true);
    find->TV_years->setCurrentItem(find->TV_years->topLevelItem(0)->child(0)); // 1991
    key(Qt::Key_Space);
    answered();
    EXPECT_EQ(shownLines(), (std::vector<std::int64_t>{105}));

    // Space on a chosen value takes its chip away; so does a click on the chip.
    key(Qt::Key_Space);
    answered();
    EXPECT_EQ(find->shownCount(), 4);
    QTest::qWait(0); // the chips of the answer before go at the next turn of the loop
    chip = find->W_chips->findChild<QToolButton*>("SB_chip");
    ASSERT_TRUE(chip);
    QTest::mouseClick(chip, Qt::LeftButton);
    answered();
    EXPECT_EQ(find->chips().size(), 1u);
    EXPECT_TRUE(errors().empty()) << errors();
}

TEST_F(FindWindowTest, MoreByThisAuthorAndAnIssuesContents) {
    open();
    find->Found.setRecNo(2); // line 104, issue 2
    find->DBG_found->setFocus();
    ASSERT_EQ(focus(), find->DBG_found);
    ASSERT_TRUE(find->Btn_MoreByAuthor->isEnabled());
    key(Qt::Key_T, Qt::AltModifier); // "More by this au&thor", which the button shows pressed for a moment
    QTRY_COMPARE(find->chips().size(), 1u);
    answered();
    EXPECT_EQ(shownLines(), (std::vector<std::int64_t>{104}));
    key(Qt::Key_N, Qt::AltModifier); // "Issue 2 co&ntents"
    QTRY_VERIFY(find->showingContents());
    EXPECT_EQ(find->contentsIssue(), 2);
    ASSERT_EQ(find->TV_contents->topLevelItemCount(), 3);
    EXPECT_EQ(find->TV_contents->topLevelItem(0)->text(0), "pages 1\u20134: no article indexed");
    EXPECT_EQ(find->TV_contents->topLevelItem(1)->text(0), "5");
    EXPECT_EQ(find->TV_contents->topLevelItem(1)->text(1), "7");
    EXPECT_EQ(find->TV_contents->topLevelItem(2)->text(1), "last");
    EXPECT_EQ(find->TV_contents->currentItem(), find->TV_contents->topLevelItem(2))
        << "the article the contents were opened from";
    EXPECT_EQ(focus(), find->TV_contents);
    key(Qt::Key_Up);
    EXPECT_TRUE(find->M_record->toPlainText().contains("The regulator clock"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(find->showingContents());
    EXPECT_EQ(find->shownCount(), 1);
}

TEST_F(FindWindowTest, AChangeToTheWholeFileIsShownOnTheSameArticle) {
    open();
    find->Found.setRecNo(3); // line 101
    execSql(db(), "update jov_idx set article_title = 'A simple lathe, mended' where line = 101;"
                  "insert into jov_idx values (6, 106, 9, 1999, 'Dec', 1, 1, 1, 'x', 'Newest', null)");
    find->fileChanged();
    answered();
    EXPECT_EQ(find->shownCount(), 6);
    EXPECT_EQ(std::get<std::int64_t>(find->Found.value(find->Found.recNo(), find->Found.fieldIndex("line"))), 101);
    EXPECT_TRUE(find->M_record->toPlainText().contains("A simple lathe, mended"));
    EXPECT_EQ(shownLines().front(), 106) << "the newest issue first";
}

TEST_F(FindWindowTest, ChipsNeverMakeTheWindowScrollOnASmallScreen) {
    for (const int size : {9, 14, 20}) {
        SCOPED_TRACE(size);
        desktop.available = QRect(0, 0, 1024, 768);
        find->hide();
        open();
        jov::setWindowFont(*find, QFont("DejaVu Sans", size));
        for (const char* name : {"Ann Carver", "Bo Lindqvist", "Cy Müller"})
            find->addChip(jov::query::FindChip::author(name));
        find->addChip(jov::query::FindChip::decade(1970));
        answered();
        QApplication::processEvents();
        EXPECT_TRUE(QRect(QPoint(0, 0), desktop.available.size()).contains(QRect(QPoint(0, 0), find->size())));
        EXPECT_LE(find->content()->height(), find->height()) << "the controls take the window's height";
        EXPECT_LE(find->content()->width(), find->width()) << "nothing scrolls sideways";
        EXPECT_TRUE(find->Btn_Close->isVisible());
        EXPECT_LE(find->Btn_Close->mapTo(find.get(), QPoint(0, find->Btn_Close->height())).y(), find->height());
        for (const jov::query::FindChip& chip : std::vector(find->chips()))
            find->removeChip(chip);
        answered();
    }
}

// The window system may give the window less height than it asked for: a title bar it adds once the
// window is on screen, or the user's own resize. Close stays in the window and nothing scrolls: the
// lists go on tabs where the window is too short for them one under another, and come back once the
// window holds them again.
TEST_F(FindWindowTest, AWindowGivenLessHeightThanItAskedKeepsCloseInView) {
    desktop.available = QRect(0, 0, 1024, 768);
    open();
    jov::setWindowFont(*find, QFont("DejaVu Sans", 14));
    QApplication::processEvents();
    EXPECT_TRUE(desktop.available.contains(find->frameGeometry())) << "grown at its new font, still on the screen";
    const auto tabbed = [&] { return find->TW_filters->isVisible(); };
    const auto fits = [&] {
        EXPECT_LE(find->content()->height(), find->height()) << "the controls take the window's height";
        EXPECT_TRUE(find->Btn_Close->isVisible());
        EXPECT_LE(find->Btn_Close->mapTo(find.get(), QPoint(0, find->Btn_Close->height())).y(), find->height());
    };
    ASSERT_FALSE(tabbed()) << "the screen holds the lists one under another";
    const QSize asked = find->size();
    const int listsUnderOneAnother = find->content()->minimumSizeHint().height();
    // Shorter than the screen's room, then too short for the lists, then a little taller but still too
    // short: the lists are measured afresh each time, not as they stood on their tabs.
    for (const int height : {asked.height() - 25, listsUnderOneAnother - 40, listsUnderOneAnother - 20}) {
        SCOPED_TRACE(height);
        find->resize(asked.width(), height);
        QApplication::processEvents();
        fits();
        if (height < listsUnderOneAnother) {
            EXPECT_TRUE(tabbed());
        }
    }
    find->resize(asked);
    QApplication::processEvents();
    EXPECT_FALSE(tabbed());
    fits();
}

TEST_F(FindWindowTest, CtrlFInAnotherWindowOpensFindWithTheFocusInTheBox) {
    TJOV_menu menu;
    menu.find = find.get();
    menu.setGeometry(50, 60, 1180, 320);
    menu.show();
    jov_idx->showWindow();
    jov_idx->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(jov_idx.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find->E_find));
    answered();
    EXPECT_EQ(find->shownCount(), 5);
    menu.find = nullptr;
    menu.allowClose();
}

TEST_F(FindWindowTest, ASavedSearchRunsAgainAfterARestart) {
    open();
    QTest::keyClicks(find->E_find, "lathe");
    find->addChip(jov::query::FindChip::author("Ann Carver"));
    // A save waits for a search that reads the file to end, as every writer does.
    answered();
    desktop.textAnswers << "Ann's lathes";
    find->Btn_SaveSearchClick();
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_EQ(desktop.textProposals.back(), "\"lathe\" \u00b7 Author: Ann Carver");

    // The program ends and starts again: the search is in the file.
    find.reset();
    makeFind();
    open();
    EXPECT_EQ(find->shownCount(), 5);
    find->fillSearchesMenu();
    QAction* saved = nullptr;
    for (QAction* a : find->PM_searches->actions())
        if (a->text() == "Ann's lathes")
            saved = a;
    ASSERT_TRUE(saved);
    saved->trigger();
    answered();
    EXPECT_EQ(find->E_find->text(), "lathe");
    EXPECT_EQ(find->chips(), (std::vector{jov::query::FindChip::author("Ann Carver")}));
    EXPECT_EQ(shownLines(), (std::vector<std::int64_t>{101}));
    EXPECT_FALSE(find->recentSearches().empty());

    // Renamed and deleted from the same menu.
    desktop.textAnswers << "Lathes by Ann";
    find->renameSaved("Ann's lathes");
    ASSERT_EQ(find->savedSearches().size(), 1u);
    EXPECT_EQ(find->savedSearches()[0].name, "Lathes by Ann");
    find->deleteSaved("Lathes by Ann");
    EXPECT_TRUE(find->savedSearches().empty());
}

TEST_F(FindWindowTest, ASaveThatTheLockedFileRefusesSaysSoAndKeepsTheBox) {
    open();
    QTest::keyClicks(find->E_find, "clock");
    answered();
    {
        FileLock lock(db());
        desktop.textAnswers << "Clocks";
        find->Btn_SaveSearchClick();
    }
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].startsWith("The search was not saved: ")) << errors();
    EXPECT_EQ(find->E_find->text(), "clock");
    EXPECT_TRUE(find->savedSearches().empty());
}

TEST_F(FindWindowTest, TheRecentSearchesKeepOneForEachSearchTyped) {
    open();
    QTest::keyClicks(find->E_find, "la");
    find->runNow();
    answered();
    QTest::keyClicks(find->E_find, "the");
    find->runNow();
    answered();
    find->addChip(jov::query::FindChip::year(1979));
    answered();
    ASSERT_EQ(find->recentSearches().size(), 2u);
    EXPECT_EQ(find->recentSearches()[0].chips.size(), 1u);
    EXPECT_EQ(find->recentSearches()[1].text, "lathe") << "\"la\" grew into \"lathe\": one search";
}

// A large hand-made file whose key is no row id: no word index can be made, the words are looked
// for as text, each search slow enough to be still running when the next key comes.
class FindSlowFileTest : public FindWindowTest {
protected:
    void makeDatabase() override {
        execSql(db(), R"(
create table authors (pk_authors integer primary key, author_name text, notes text);
create table subjects (pk_subjects integer primary key, subject text, notes text);
create table jov_idx (pk_jov_idx int primary key, line int, issue int, year int, month text, page int,
  cod_author int, cod_subject int, key_word text, article_title text, notes text);
create view v_jov_idx as select j.pk_jov_idx, j.line, j.issue, j.year, j.month, j.page, a.author_name,
  s.subject, j.key_word, j.article_title, j.notes from jov_idx j left join authors a on a.pk_authors = j.cod_author
  left join subjects s on s.pk_subjects = j.cod_subject;
insert into authors values (1, 'Ann Carver', null), (2, 'Bo Lindqvist', null);
insert into subjects values (1, 'Turning', null);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 120000)
insert into jov_idx select i, i, i / 25, 1950 + i % 70, 'May', i % 100, 1 + i % 2, 1, 'key ' || i,
  'Title number ' || i || case when i in (777, 7770) then ' lathe' else '' end, 'notes of ' || i from n;
)");
    }
    void fillDatabase(const std::filesystem::path&) override {}
};

TEST_F(FindSlowFileTest, TypingFasterThanTheAnswersNeverWaitsAndTheLastTextWins) {
    open();
    int shown = 0;
    QObject::connect(find.get(), &Tfind::answered, [&shown] { ++shown; });
    // Each key runs a search at once (Enter): the one before it, still running, is given up.
    for (const char* text : {"l", "la", "lat", "lath", "lathe", "lathe 7", "lathe 77", "lathe 777", "lathe 7770"}) {
        find->E_find->setText(text);
        find->runNow();
        EXPECT_TRUE(find->answering()) << text << ": the search runs beside the window, which is free again";
    }
    answered();
    EXPECT_EQ(shown, 1) << "the answers of the texts typed over are dropped";
    EXPECT_EQ(find->shownSearch().text, "lathe 7770");
    EXPECT_EQ(find->shownCount(), 1);
    EXPECT_EQ(shownLines(), (std::vector<std::int64_t>{7770}));
    EXPECT_TRUE(find->L_note->text().startsWith(
        "Words are matched as text: the word index cannot be made in this file because "))
        << find->L_note->text().toStdString();
    EXPECT_TRUE(errors().empty()) << errors();
    EXPECT_TRUE(desktop.messages.empty()) << "said on the window's line, not in a box";
}

TEST_F(FindSlowFileTest, TheRestOfTheRowsIsReadWhenTheUserGoesOnToThem) {
    open();
    EXPECT_EQ(find->shownCount(), 120000);
    EXPECT_EQ(find->Found.recordCount(), jov::query::findFirstRows);
    find->Found.last();
    QTRY_COMPARE_WITH_TIMEOUT(find->Found.recordCount(), 120000, 20000);
    EXPECT_EQ(find->Found.recNo(), jov::query::findFirstRows - 1) << "the current article stays where it was";
}

TEST_F(FindSlowFileTest, ExportAndPrintTakeEveryArticleFoundNotOnlyThoseRead) {
    open();
    find->runSearch({"", {}, 40, 99});
    answered();
    ASSERT_EQ(find->shownCount(), 1500);
    ASSERT_EQ(find->Found.recordCount(), jov::query::findFirstRows);
    const auto csv = dir.file("found.csv");
    desktop.saveAnswers.push_back({jov::toQString(csv), QString::fromUtf8(jov::query::csvFilter.data())});
    find->Btn_ExportClick();
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(csv), 10000);
    EXPECT_EQ(crlfLines(readFile(csv)).size(), 1501u) << "the title line and every article";
    EXPECT_EQ(find->L_note->text().toStdString(), "1500 rows exported to " + csv.string());
    EXPECT_TRUE(errors().empty()) << errors();
}

// A file without a word index that cannot have one made now: read-only, or locked by another
// program. Its words are matched as text, and the window says why.
class FindUnindexedTest : public FindWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FindUnindexedTest, SearchesBySubstringAndSaysWhy) {
    std::optional<Unwritable> readOnly;
    std::optional<FileLock> lock;
    if (GetParam())
        lock.emplace(db());
    else
        readOnly.emplace(db());
    open();
    QTest::keyClicks(find->E_find, "lath");
    find->runNow();
    answered();
    EXPECT_EQ(find->shownCount(), 3) << "\"lath\" inside \"lathe\": a substring";
    const std::string note = find->L_note->text().toStdString();
    EXPECT_TRUE(note.starts_with("Words are matched as text: the word index cannot be made in this file because "))
        << note;
    EXPECT_NE(note.find(GetParam() ? "refuses the writes" : "read-only"), std::string::npos) << note;
    EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.join("\n").toStdString();
    // The next words are matched as text too, without asking the file again.
    QTest::keyClicks(find->E_find, "e chuck");
    find->runNow();
    answered();
    EXPECT_EQ(find->shownCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, FindUnindexedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Locked" : "ReadOnly"; });

// A hand-made file whose view shows no pk_jov_idx: the filters work on its ten columns, and
// "&Edit…" finds the line by its number.
class FindHandMadeTest : public FindWindowTest {
protected:
    void makeDatabase() override { makeHandMadeIndex(db()); }
};

TEST_F(FindHandMadeTest, EditFindsTheLineByItsNumber) {
    open();
    EXPECT_EQ(find->Found.fieldIndex("pk_jov_idx"), -1);
    EXPECT_EQ(find->shownCount(), 6);
    QTest::keyClicks(find->E_find, "easy");
    QTRY_COMPARE_WITH_TIMEOUT(find->shownSearch().text, std::string("easy"), 10000);
    answered();
    ASSERT_EQ(find->shownCount(), 1);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(errors().empty()) << errors();
    ASSERT_EQ(jov_idx->Sqlite3DS_jov_idx.recordCount(), 1);
    EXPECT_EQ(jov_idx->Sqlite3DS_jov_idx.sql(), "Select * from jov_idx  where 1 = 1 and line = 2");
    EXPECT_EQ(jov::displayText(jov_idx->Sqlite3DS_jov_idx.fieldValue("article_title")), "Milling it's easy");
}

} // namespace
