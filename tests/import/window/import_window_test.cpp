// The import window: its controls, its placement, and every showing with each of its failures.
#include "tests/common/layout_check.h"
#include "tests/common/not_a_file.h"
#include "tests/common/window_fixture.h"

#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"
#include "shell/control_layout.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

using namespace jov::test;

namespace {

// Drives the import window through showings, runs and failures, and compares its controls, the
// preview, the intermediate CSV file and the database after them. Places are exact pixels at the
// design font and go through jov::Scale at larger ones. The failure tests lean on the order in
// which a showing works: last issue, staging table, file dialog, conversion, preview, row count,
// and the settings at the end. What comes before the failing step has changed, and what comes
// after it has not. Tests that save font settings also remove the settings file.
TEST_F(ImportWindowTest, EveryControlWithItsTextHintAndPlace) {
    EXPECT_EQ(win->objectName(), "jov_import_dbf");
    EXPECT_EQ(win->windowTitle(), "Import new articles from a CSV file (previously downloaded)");
    EXPECT_FALSE(win->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(win->windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* l1 = win->findChild<QLabel*>("L_jov_last_issue");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->text(), "Last registered issue:");
    EXPECT_EQ(l1->pos(), QPoint(20, 12));
    auto* l2 = win->findChild<QLabel*>("L_cvs_index_rows");
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->text(), "Rows in the CSV file:");
    EXPECT_EQ(l2->pos(), QPoint(380, 12));

    // The search by object name has to end at the very widget the member points to, so the name,
    // the type and the member are checked together.
    EXPECT_EQ(win->findChild<QLineEdit*>("E_jov_last_issue"), win->E_jov_last_issue);
    EXPECT_EQ(win->E_jov_last_issue->text(), "E_jov_last_issue") << "the form's text until a showing";
    EXPECT_EQ(win->E_jov_last_issue->pos(), QPoint(175, 9));
    EXPECT_EQ(win->E_jov_last_issue->width(), 80);
    EXPECT_FALSE(win->E_jov_last_issue->isReadOnly());
    EXPECT_EQ(win->E_cvs_index_rows->text(), "E_cvs_index_rows");
    EXPECT_EQ(win->E_cvs_index_rows->pos(), QPoint(535, 9));
    EXPECT_EQ(win->E_cvs_index_rows->width(), 80);
    // isVisibleTo asks whether the control would show if the window did. The window is still
    // hidden here, so a plain isVisible would be false for every control and tell nothing.
    EXPECT_FALSE(win->DBE_jov_last_issue->isVisibleTo(win.get()));

    EXPECT_EQ(win->Btn_analyze->objectName(), "Btn_analyze");
    EXPECT_EQ(win->Btn_analyze->text(), "Start &Import");
    EXPECT_EQ(win->Btn_analyze->toolTip().toStdString(), Tjov_import_dbf::noWorkbookHint)
        << "until a showing has previewed a workbook";
    EXPECT_FALSE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->Btn_analyze->size(), QSize(110, 33));
    EXPECT_EQ(win->Btn_Close->text(), "&Close");
    EXPECT_EQ(win->Btn_Close->toolTip(), "Hide this form");
    EXPECT_EQ(win->Btn_Close->size(), QSize(71, 33));

    EXPECT_EQ(win->DBN_jov_idx_import->visibleButtons(), jov::DBNavigator::allButtons());
    EXPECT_EQ(win->DBN_jov_idx_import->size(), QSize(305, 33));
    // The navigator and the grid share one data source, so a move or an edit made through either
    // concerns the same record.
    EXPECT_EQ(win->DBN_jov_idx_import->dataSource(), win->DS_import);
    EXPECT_EQ(win->DBG_jov_idx_import->dataSource(), win->DS_import);
    EXPECT_FALSE(win->DBG_jov_idx_import->isReadOnly());
    EXPECT_EQ(win->OD_import_XLS.initialFileName, "*.xls");

    // What the issue adds: the choice of another workbook beside the counts, and under the summary
    // the message line, the new names and the use of an existing one.
    EXPECT_EQ(win->Btn_choose_workbook->text(), QString::fromUtf8("Choose &workbook\xE2\x80\xA6"));
    // The edit to its left ends at 535 + 80 = 615, which leaves a gap of 25 before the button.
    EXPECT_EQ(win->Btn_choose_workbook->geometry(), QRect(640, 7, 160, 33));
    EXPECT_EQ(win->Btn_use_existing_name->text(), "Use the &existing name");
    EXPECT_FALSE(win->Btn_use_existing_name->isEnabled());
    EXPECT_EQ(win->L_message->text(), "");
    EXPECT_EQ(win->LV_new_names->model()->rowCount(), 0);
    EXPECT_TRUE(win->acceptDrops());

    // Every control is in the window's control table, which lays them out for the font in use.
    for (const jov::ControlSpec& c : Tjov_import_dbf::controlTable())
        EXPECT_NE(win->findChild<QWidget*>(QString::fromLatin1(c.name)), nullptr) << c.name;
}

TEST_F(ImportWindowTest, ThePreviewGridsNineColumns) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    struct Column {
        const char* title;
        const char* field;
        int width;
        bool centred;
    };
    // In the grid's order: the loop uses one index for this table, the model's columns and the
    // grid's own column list. The heading shown and the field bound differ, as KEY_WORD and "Key
    // Word" do, and the field must match the title line of the CSV file.
    const Column expected[] = {
        {"LINE", "Line", 80, true},
        {"ISSUE", "Issue", 80, true},
        {"YEAR", "Year", 80, true},
        {"MONTH", "Month", 200, false},
        {"PAGE", "Page", 80, true},
        {"SUBJECT", "Subject", 250, false},
        {"AUTHOR", "Author", 250, false},
        {"KEY_WORD", "Key Word", 450, false},
        {"ARTICLE_TITLE", "Article Title", 450, false},
    };
    auto* grid = win->DBG_jov_idx_import;
    QAbstractItemModel* model = grid->model();
    // Fatal on purpose, because the loop below indexes the grid's columns up to 8 without a
    // further check.
    ASSERT_EQ(model->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        const Column& e = expected[c];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), e.title);
        EXPECT_EQ(grid->columns()[c].fieldName, e.field);
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(c), e.width);
        const Qt::Alignment h = e.centred ? Qt::AlignHCenter : Qt::AlignLeft;
        // The role gives horizontal and vertical flags in one int. The mask applied below keeps
        // the horizontal part, so a cell that is also centred vertically still compares equal.
        const auto cell = Qt::Alignment(model->index(0, c).data(Qt::TextAlignmentRole).toInt());
        const auto heading = Qt::Alignment(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(cell & Qt::AlignHorizontal_Mask, h);
        EXPECT_EQ(heading & Qt::AlignHorizontal_Mask, h);
    }
    EXPECT_EQ(model->index(0, 0).data().toString(), "1");
    EXPECT_EQ(model->index(0, 6).data().toString(), "John Smith");
}

TEST_F(ImportWindowTest, AShowingPlacesReadsAsksConvertsAndPreviews) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();

    // The grid gives up the height that the message line and the new names take below the summary.
    EXPECT_EQ(win->geometry(), QRect(70, 90, 1140, 650));
    // The width is the window's 1140 less 20 on either side. The grid ends at 50 + 369 = 419, and
    // the navigator starts 20 below that, at 439.
    EXPECT_EQ(win->DBG_jov_idx_import->geometry(), QRect(20, 50, 1100, 369));
    EXPECT_EQ(win->DBN_jov_idx_import->geometry(), QRect(20, 439, 305, 33));
    EXPECT_EQ(win->Btn_analyze->geometry(), QRect(20 + 305 + 140, 439, 110, 33));
    EXPECT_EQ(win->Btn_Close->geometry(), QRect(20 + 305 + 300, 439, 71, 33));
    EXPECT_EQ(win->L_message->geometry(), QRect(20, 478, 1100, 20));
    EXPECT_EQ(win->L_run_summary->geometry(), QRect(20, 500, 1100, 36));
    EXPECT_EQ(win->LV_new_names->geometry(), QRect(20, 540, 1100 - 180, 102));
    EXPECT_EQ(win->Btn_use_existing_name->geometry(), QRect(20 + 1100 - 170, 540, 170, 33));
    // QRect::bottom() is the last row inside the rectangle, here 540 + 102 - 1 = 641, so 1 is
    // added to reach the edge before the margin of 8: 641 + 1 + 8 = 650.
    EXPECT_EQ(win->LV_new_names->geometry().bottom() + 1 + 8, 650) << "its margin to the bottom edge";

    EXPECT_EQ(win->E_jov_last_issue->text(), "188");
    ASSERT_EQ(desktop.fileDialogCaptions.size(), 1);
    EXPECT_EQ(win->FILE2IMPORT.toStdString(), fixture("import_new_issues.xls"));
    // Title, rows 1 to 9 of the sheet (rows 4 and 5 empty).
    EXPECT_EQ(win->SdfDS_import.recordCount(), 9);
    EXPECT_EQ(win->E_cvs_index_rows->text(), "10") << "the lines of the file, the title line included";
    EXPECT_EQ(win->SdfDS_import.fileName(), dir.file("fromExcel_JOV2CSV.csv"));
    EXPECT_TRUE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->Btn_analyze->toolTip(), "Start the import action");

    // The user can neither resize nor maximise it.
    EXPECT_EQ(win->minimumSize(), win->maximumSize());
    // With equal minimum and maximum sizes Qt bounds a resize to that one size, so the request for
    // 700 by 300 has no effect.
    win->resize(700, 300);
    EXPECT_EQ(win->size(), QSize(1140, 650));
    win->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_EQ(win->size(), QSize(1140, 650));
    win->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(win->DBG_jov_idx_import->geometry(), QRect(20, 50, 1100, 369));

    // Moved, it comes back at the next showing, at the size of the main window then; the dialog is
    // asked again.
    win->placeAt(5, 5);
    hideWindow();
    main->setGeometry(10, 20, 1000, 300);
    showWith(fixture("import_bad_issue.xls"));
    // Placed from the main window's new geometry: 10 + 20 = 30 across, 20 + 30 = 50 down, and 1000
    // - 40 = 960 wide. The height stays 650 although the main window is now just 300 high.
    EXPECT_EQ(win->geometry(), QRect(30, 50, 960, 650));
    EXPECT_EQ(win->DBG_jov_idx_import->geometry(), QRect(20, 50, 920, 369));
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 2);
    EXPECT_EQ(win->E_cvs_index_rows->text(), "4");
}

TEST_F(ImportWindowTest, TheSettingsFontComesLastAndALargeOneGrowsTheControls) {
    writeFile("JOV_Indexes.ini", "");
    jov::saveFontSettings("DejaVu Sans", "20");
    showWith(fixture("import_new_issues.xls"));
    // Removed before the ASSERT that follows, since a failed ASSERT leaves the test at once and
    // the settings file would stay behind.
    std::filesystem::remove(jov::toPath(jov::settingsFilePath()));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(win->font().family(), "DejaVu Sans");
    EXPECT_EQ(win->font().pointSize(), 20);
    // Each control stays clear of the one to its right, and shows its whole text.
    const std::pair<QWidget*, QWidget*> neighbours[] = {
        {win->L_jov_last_issue, win->E_jov_last_issue}, {win->E_jov_last_issue, win->L_cvs_index_rows},
        {win->L_cvs_index_rows, win->E_cvs_index_rows}, {win->E_cvs_index_rows, win->Btn_choose_workbook},
        {win->DBN_jov_idx_import, win->Btn_analyze},    {win->Btn_analyze, win->Btn_Close},
        {win->LV_new_names, win->Btn_use_existing_name}};
    // QRect::right() is the last column inside, so a control at 20 with a width of 80 ends at 99
    // and its neighbour may start at 100. The strict comparison allows them to touch but not to
    // overlap.
    for (const auto& [a, b] : neighbours)
        EXPECT_LT(a->geometry().right(), b->geometry().left()) << a->objectName().toStdString();
    for (QWidget* w :
         std::initializer_list<QWidget*>{win->L_jov_last_issue, win->L_cvs_index_rows, win->Btn_analyze, win->Btn_Close,
                                         win->Btn_choose_workbook, win->Btn_use_existing_name})
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    EXPECT_LE(win->E_jov_last_issue->geometry().bottom(), win->DBG_jov_idx_import->y());
    const jov::Scale scale = jov::Scale::of(*win);
    // The design place is 20 + 305 + 140 = 465. The tolerance of one pixel covers the rounding of
    // the scaled value.
    EXPECT_NEAR(win->Btn_analyze->x(), (20 + 305 + 140) * scale.factor(), 1)
        << "the buttons keep their scaled places where they can";
}

TEST_F(ImportWindowTest, TheDialogOffersWorkbooksFirstAndStartsAtTheirName) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_EQ(desktop.fileDialogFilters.size(), 1);
    const QStringList filters = desktop.fileDialogFilters[0].split(";;");
    // The first and the last filter are held to their places, while the one for the older
    // workbooks may stand anywhere in the list.
    ASSERT_GE(filters.size(), 3);
    EXPECT_EQ(filters.front(), "Workbooks (*.xls *.xlsx *.ods *.csv)");
    // The literal is cut in two because a hex escape in C++ takes in every hex digit after it:
    // joined, the digits of 2003 would become part of the escape before them.
    EXPECT_TRUE(filters.contains(QString::fromUtf8("Excel 97\xE2\x80\x93"
                                                   "2003 workbooks (*.xls)")));
    EXPECT_EQ(filters.back(), "All files (*)");
    EXPECT_EQ(desktop.fileDialogNames[0], "*.xls");
}

// At a larger font every design measure grows by the font's ratio, the grid's columns and rows too,
// so that an Issue such as 188.5 shows whole; the window keeps the main window's width less the
// scaled margins, and a font chosen while it is shown lays it out again at once.
TEST_F(ImportWindowTest, ALargerFontScalesThePlacesTheColumnsAndTheRows) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // The window stays open between the sizes, so the second pass starts from the layout of the
    // first. The expected values still come from the design measures, and scaling that piled up
    // from pass to pass would fail here.
    for (int size : {14, 20}) {
        SCOPED_TRACE(size);
        win->setFont(QFont("DejaVu Sans", size));
        const jov::Scale scale = jov::Scale::of(*win);
        // Makes sure the font really changes the scale: at a factor of 1 the checks below would
        // pass even if nothing were scaled.
        ASSERT_GT(scale.factor(), 1.4);
        auto* grid = win->DBG_jov_idx_import;
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), scale(80));
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(8), scale(450));
        EXPECT_GT(grid->verticalHeader()->defaultSectionSize(), grid->fontMetrics().height());
        const int issueText = grid->fontMetrics().horizontalAdvance("188.5");
        EXPECT_GT(grid->horizontalHeader()->sectionSize(1),
                  issueText + 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin))
            << "the ISSUE column holds 188.5";
        // As wide as the main window less the margins, or wider to hold the buttons at their places.
        const int width = std::max(1180 - scale(40), scale(20 + 305 + 300 + 71 + 40 + 130 + 20));
        // At the design font the main window decides: 1180 - 40 = 1140 against 886 for the
        // buttons. At a factor of 1.5 the buttons do: 886 * 1.5 = 1329 against 1180 - 60 = 1120.
        // Above a factor of 1.4, as here, it is the buttons' width that counts.
        EXPECT_EQ(win->clientSize().width(), width) << "the main window's width is not scaled";
        EXPECT_EQ(win->clientSize().height(), scale(650));
        // The height is the difference of two scaled values, 650 less the 281 not given to the
        // grid. Scaling their difference, 369, in one step could round to another pixel.
        EXPECT_EQ(grid->geometry(), QRect(scale(20), scale(50), width - scale(40), scale(650) - scale(281)));
        EXPECT_EQ(win->DBN_jov_idx_import->size(), scale(QSize(305, 33)));
        EXPECT_EQ(win->DBN_jov_idx_import->y(), grid->geometry().bottom() + 1 + scale(20));
        EXPECT_EQ(win->Btn_analyze->y(), win->DBN_jov_idx_import->y());
        EXPECT_LT(win->Btn_analyze->geometry().right(), win->Btn_Close->x());
        EXPECT_GE(win->Btn_analyze->width(), win->Btn_analyze->sizeHint().width() - 10);
    }
    // A default QFont sets no attribute of its own, so the window falls back to the font it
    // inherits. The places must return exactly, with no rounding left over from the two larger
    // sizes.
    win->setFont(QFont());
    EXPECT_EQ(win->DBG_jov_idx_import->geometry(), QRect(20, 50, 1100, 369)) << "back at the design font";
    EXPECT_EQ(win->DBG_jov_idx_import->horizontalHeader()->sectionSize(1), 80);
}

// At a large font on a small screen the window keeps its frame on the screen, its buttons in a bar
// along its bottom edge, and its grid in the width and height left, the one thing that scrolls.
TEST_F(ImportWindowTest, AtALargeFontOnASmallScreenTheButtonsStandInABarBelowTheGrid) {
    // Set before the showing, because that is when the window is placed and chooses its
    // arrangement for the space there is.
    desktop.available = QRect(0, 0, 1024, 768);
    main->setGeometry(0, 0, 1024, 300);
    writeFile("JOV_Indexes.ini", "");
    jov::saveFontSettings("DejaVu Sans", "20");
    showWith(fixture("import_new_issues.xls"));
    std::filesystem::remove(jov::toPath(jov::settingsFilePath()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_TRUE(desktop.available.contains(win->geometry()))
        << win->geometry().x() << "," << win->geometry().y() << " " << win->width() << "x" << win->height();
    auto* bar = win->findChild<QWidget*>("buttonBar");
    ASSERT_NE(bar, nullptr);
    for (QWidget* b :
         {static_cast<QWidget*>(win->Btn_Close), static_cast<QWidget*>(win->Btn_analyze),
          static_cast<QWidget*>(win->Btn_undo_import), static_cast<QWidget*>(win->DBN_jov_idx_import),
          static_cast<QWidget*>(win->Btn_choose_workbook), static_cast<QWidget*>(win->Btn_use_existing_name)}) {
        EXPECT_EQ(b->parentWidget(), bar) << b->objectName().toStdString();
        // The visible part equals the control's whole rectangle, so neither the bar nor the
        // window's edge cuts off any of it.
        EXPECT_EQ(jov::test::shownPart(*b), b->rect()) << b->objectName().toStdString();
    }
    auto* scroll = win->findChild<QScrollArea*>("contentScroll");
    ASSERT_NE(scroll, nullptr);
    // The preview and the list of new names share the height left, the only areas that scroll.
    auto whole = [&](const char* when) {
        SCOPED_TRACE(when);
        // A maximum of 0 means the scroll bar has no way to go: the content fits the scroll area's
        // width, and by the next line its height too.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the grid and the list scroll, not the window";
        for (QWidget* w : {static_cast<QWidget*>(win->DBG_jov_idx_import), static_cast<QWidget*>(win->LV_new_names),
                           static_cast<QWidget*>(win->L_run_summary)})
            EXPECT_EQ(jov::test::shownPart(*w), w->rect()) << w->objectName().toStdString();
        auto* names = win->LV_new_names;
        EXPECT_GE(names->height(), names->horizontalHeader()->height() + names->verticalHeader()->defaultSectionSize())
            << "its titles and a name at least";
        auto* summary = win->L_run_summary;
        // heightForWidth gives the height the wrapped text needs at the label's present width, so
        // a label any lower would cut off its last line.
        EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << "the summary reads whole";
        // Both checks add to one string, so a failure prints the complete list of problems and not
        // just the first.
        std::string problems;
        for (const std::string& p : jov::test::layoutProblems(*win))
            problems += "\n  " + p;
        for (const std::string& p : jov::test::fitProblems(*win))
            problems += "\n  " + p;
        EXPECT_TRUE(problems.empty()) << problems;
    };
    whole("previewed");
    EXPECT_FALSE(win->L_message->isVisible()) << "nothing to say yet";

    // After a run, the message line says what it added at the top of the bar, on as many lines as it
    // needs, and the summary of what a second run would add reads whole.
    run();
    // Showing the message line changes the layout, and in Qt a layout change can post further
    // events. Several rounds let the sizes settle before they are measured.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    ASSERT_TRUE(win->L_message->isVisible());
    EXPECT_EQ(win->L_message->parentWidget(), bar);
    EXPECT_LT(win->L_message->geometry().bottom(), win->DBN_jov_idx_import->y());
    EXPECT_GE(win->L_message->height(), win->L_message->heightForWidth(win->L_message->width()));
    // Checked again because the message line now takes height in the bar, which the grid and the
    // list of names have to give up without the content starting to scroll.
    whole("after a run");
}

TEST(ImportWindowBuilt, UnderAMainWindowWithALargeFont) {
    // The main window's font reaches the window while its controls are still being made.
    QWidget main;
    main.setFont(QFont("DejaVu Sans", 20));
    // Built after the font is set, so the window inherits 20 points from its parent during
    // construction. A font set afterwards would find all the controls in place and would not test
    // this.
    Tjov_import_dbf win(&main);
    EXPECT_EQ(win.font().pointSize(), 20);
    EXPECT_LT(win.L_jov_last_issue->geometry().right(), win.E_jov_last_issue->x());
}

// Without lines there is no highest issue to read, and the box must say 0 instead of staying empty
// or keeping the form's text.
TEST_F(ImportWindowTest, AnEmptyIndexShowsZero) {
    execSql(db(), "delete from jov_idx;");
    showWith(fixture("import_new_issues.xls"));
    EXPECT_EQ(win->E_jov_last_issue->text(), "0");
}

TEST_F(ImportWindowTest, AMenuClickOnAVisibleWindowOnlyBringsItToTheFront) {
    showWith(fixture("import_new_issues.xls"));
    // Three traces that a full showing would wipe out: a typed issue, a moved window and a missing
    // CSV file. The file is deleted so that a new conversion would betray itself by bringing it
    // back.
    win->E_jov_last_issue->setText("150");
    win->placeAt(5, 5);
    std::filesystem::remove(dir.file("fromExcel_JOV2CSV.csv"));
    win->showWindow();
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 1) << "no second dialog";
    EXPECT_EQ(win->E_jov_last_issue->text(), "150") << "no new query";
    EXPECT_FALSE(std::filesystem::exists(dir.file("fromExcel_JOV2CSV.csv"))) << "no new conversion";
    EXPECT_EQ(win->geometry().topLeft(), QPoint(5, 5));
}

// The failures of a showing, each leaving what the earlier showing left.
class ShowingFailures : public ImportWindowTest {
protected:
    // Leaves an earlier showing whose marks differ from those of the next one. The box says 188
    // and the preview holds 3 rows; then issue 195 enters the database and a font of 15 points the
    // settings. A test can so tell how far a failed showing came: 195 in the box means the last
    // issue was read again, and 15 points mean the end was reached.
    void SetUp() override {
        ImportWindowTest::SetUp();
        showWith(fixture("import_bad_issue.xls"));
        ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
        ASSERT_EQ(win->SdfDS_import.recordCount(), 3);
        execSql(db(), "insert into jov_idx (issue) values (195);");
        // A showing needs a hidden window: on a visible one showWindow just brings it to the
        // front, and the failing steps would not run.
        hideWindow();
        writeFile("JOV_Indexes.ini", "");
        jov::saveFontSettings("DejaVu Serif", "15");
    }
    // GoogleTest calls this even after a fatal failure in the test body, so the settings file goes
    // in that case too.
    void TearDown() override {
        std::filesystem::remove(jov::toPath(jov::settingsFilePath()));
        ImportWindowTest::TearDown();
    }
    bool settingsApplied() const { return win->font().pointSize() == 15; }
    std::string csv() const { return readFile(dir.file("fromExcel_JOV2CSV.csv")); }
};

TEST_F(ShowingFailures, NoDatabaseFileOrNoIndexTableAsksNothing) {
    // The order matters. The first pass leaves no database file; the statement of the second makes
    // an empty one, where "if exists" lets the drop succeed although the table is not there.
    for (bool removeFile : {true, false}) {
        SCOPED_TRACE(removeFile ? "no database file" : "no table jov_idx");
        if (removeFile)
            std::filesystem::remove(db());
        else
            execSql(db(), "drop table if exists jov_idx;");
        const std::string before = csv();
        desktop.errors.clear();
        showWith(fixture("import_new_issues.xls"));
        ASSERT_EQ(desktop.errors.size(), 1);
        // A missing file is named, with the command that makes one; it is not created.
        EXPECT_TRUE(desktop.errors[0].contains(removeFile ? "jov_new_db" : "jov_idx")) << errors();
        EXPECT_EQ(std::filesystem::exists(db()), !removeFile);
        EXPECT_EQ(win->E_jov_last_issue->text(), "188") << "keeps its previous text";
        // The one dialog counted is that of SetUp, so the failed showing stopped before asking.
        EXPECT_EQ(desktop.fileDialogCaptions.size(), 1) << "no dialog";
        EXPECT_EQ(csv(), before) << "no conversion";
        EXPECT_EQ(win->E_cvs_index_rows->text(), "4");
        EXPECT_EQ(win->SdfDS_import.recordCount(), 3);
        EXPECT_FALSE(settingsApplied());
        // The dialog never came up, so the workbook meant for it is still waiting and would answer
        // a dialog in a later pass.
        desktop.fileAnswers.clear();
        hideWindow();
    }
}

TEST_F(ShowingFailures, NoStagingTableAsksNothingAndConvertsNothing) {
    execSql(db(), "drop table csv_index;");
    const std::string before = csv();
    desktop.errors.clear();
    showWith(fixture("import_new_issues.xls"));
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("csv_index")) << errors();
    // The box went from 188 to 195, so the last issue is read before the staging table is looked
    // for, and it is not set back when that fails.
    EXPECT_EQ(win->E_jov_last_issue->text(), "195") << "step 3 ran";
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 1);
    EXPECT_EQ(csv(), before);
    EXPECT_EQ(win->SdfDS_import.recordCount(), 3);
    EXPECT_FALSE(settingsApplied());
}

TEST_F(ShowingFailures, AnUnreadableWorkbookEmptiesTheFileAndKeepsThePreview) {
    // The length is given because the text ends in a zero byte that belongs to the file: 2 control
    // bytes, 15 characters and the zero make 18. Without the length the string would stop before
    // it.
    writeFile(dir.file("not a workbook.xls"), std::string("\x01\x02 not a workbook\0", 18));
    for (std::string workbook :
         {dir.file("not a workbook.xls").string(), dir.file("missing.xls").string(), fixture("encrypted.xls")}) {
        SCOPED_TRACE(workbook);
        desktop.errors.clear();
        showWith(workbook);
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_EQ(csv(), "") << "the intermediate file is left empty";
        EXPECT_EQ(win->SdfDS_import.recordCount(), 3) << "the preview keeps its rows";
        EXPECT_EQ(win->E_cvs_index_rows->text(), "") << "the file holds no rows";
        // The rows still on show no longer match the emptied file, so no run is offered for them.
        EXPECT_FALSE(win->Btn_analyze->isEnabled());
        EXPECT_EQ(win->E_jov_last_issue->text(), "195");
        EXPECT_FALSE(settingsApplied());
        hideWindow();
    }
    // A run then stages nothing of the rows the preview still shows.
    showWith(fixture("encrypted.xls"));
    // With a threshold of 0 no row could be left out for its issue number, so an empty staging
    // table can be put down to the empty file.
    setThreshold("0");
    desktop.errors.clear();
    run();
    EXPECT_TRUE(stagedIssues().empty());
}

// The conversion writes the intermediate file where it stands: a device there would take the rows, a
// pipe would hold the window for ever. Refused, with what stands there, and the preview keeps its rows.
TEST_F(ShowingFailures, AnIntermediateFileThatIsNoFileIsRefusedAndLeftAsItIs) {
    // The name has to be free, as create_symlink fails on one that exists. The link then leads the
    // window's usual file name to the node.
    std::filesystem::remove(dir.file("fromExcel_JOV2CSV.csv"));
    const std::string reason = makeNotAFile(dir.file("node"));
    std::filesystem::create_symlink(dir.file("node"), dir.file("fromExcel_JOV2CSV.csv"));
    // A workbook chosen, and a cancelled dialog, which empties the file as the conversion would.
    for (const std::string& workbook : {fixture("import_new_issues.xls"), std::string()}) {
        SCOPED_TRACE(workbook);
        desktop.errors.clear();
        showWith(workbook);
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_EQ(errors(), "Cannot write the intermediate file \"" + dir.file("fromExcel_JOV2CSV.csv").string() +
                                "\": it " + reason + "; remove it or move it away.");
        EXPECT_TRUE(stillNotAFile(dir.file("node")));
        // is_symlink looks at the link itself and does not follow it, so a window that replaced
        // the link with a regular file would be caught even with the node untouched.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("fromExcel_JOV2CSV.csv")));
        // A cancelled dialog empties the preview even though the file is refused, hence 0. That
        // pass comes second, because the first still needs the three rows from SetUp.
        EXPECT_EQ(win->SdfDS_import.recordCount(), workbook.empty() ? 0 : 3) << "the preview keeps its rows";
        EXPECT_FALSE(win->Btn_analyze->isEnabled());
        hideWindow();
    }
}

TEST_F(ShowingFailures, AnIntermediateFileThatCannotBeReadStopsBeforeTheCount) {
    // A workbook without the nine titles converts fine, but the preview cannot bind its fields.
    desktop.errors.clear();
    showWith(fixture("rows_0_to_3.xls"));
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_TRUE(desktop.errors[0].contains("has no column \"Line\"")) << errors();
    // The earlier rows are gone here, unlike after an unreadable workbook: the conversion
    // succeeded, and the failure came when the preview opened the new file.
    EXPECT_FALSE(win->SdfDS_import.active());
    EXPECT_EQ(win->E_cvs_index_rows->text(), "") << "no rows of this file were counted";
    EXPECT_FALSE(win->Btn_analyze->isEnabled());
    EXPECT_FALSE(settingsApplied());
}

TEST_F(ImportWindowTest, TheWorkingDirectoryOfTheShowingNamesTheFiles) {
    showWith(fixture("import_new_issues.xls"));
    hideWindow();
    TempWorkdir other;
    jov::createIndexDatabase(other.file("JOV_idx.db"));
    // Issue 42 differs from the 188 of the first database, so the box shows which of the two files
    // the second showing read.
    execSql(other.file("JOV_idx.db"), "insert into jov_idx (issue) values (42);");
    showWith(fixture("import_bad_issue.xls"));
    EXPECT_EQ(win->E_jov_last_issue->text(), "42");
    EXPECT_TRUE(std::filesystem::exists(other.file("fromExcel_JOV2CSV.csv")));
    EXPECT_EQ(win->SdfDS_import.recordCount(), 3);
    // Closed while the second directory still stands: it goes at the end of this test body, before
    // the fixture's TearDown, and the preview's file lies inside it.
    win->closeDatasets();
}

} // namespace
