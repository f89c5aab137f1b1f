// The main window's layout and menu, and where every window places itself when shown.
#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "db/schema.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// FormCreate and FormShow are left to each test, so a test body starts from the bounds and texts
// that the constructor gives. Members are destroyed in reverse order: the menu goes first, while
// the desktop and the folder still exist.
struct MainWindowTest : ::testing::Test {
    jov::test::TempWorkdir dir; // no settings file, no database
    jov::test::RecordingDesktop desktop;
    TJOV_menu menu;
    // About has no parent and is still placed from the menu's bounds, so the menu has to be
    // registered before a test body runs. The destructor's body clears the registration before the
    // members are destroyed, so no pointer to a dead menu is left for the next test.
    MainWindowTest() { jov::setMainWindow(&menu); }
    ~MainWindowTest() override { jov::setMainWindow(nullptr); }
};

TEST_F(MainWindowTest, ControlsHaveTheirNamesTextsAndBounds) {
    EXPECT_EQ(menu.objectName(), "JOV_menu");
    EXPECT_EQ(menu.windowTitle(), "JOV Index menu");
    // The constructor's own bounds hold here because FormCreate, which replaces them with bounds
    // taken from the screen width, has not run.
    EXPECT_EQ(menu.geometry(), QRect(309, 235, 889, 361));
    EXPECT_EQ(menu.Btn_Exit->text(), "E&xit");
    EXPECT_EQ(menu.Btn_Exit->geometry(), QRect(355, 242, 104, 33));
    EXPECT_EQ(menu.E_font_app->text(), "E_font_app");
    EXPECT_EQ(menu.E_font_app->geometry(), QRect(664, 274, 140, 28));
    EXPECT_FALSE(menu.E_font_app->isEnabled());
    EXPECT_EQ(menu.E_font_size->text(), "E_font_size");
    EXPECT_EQ(menu.E_font_size->geometry(), QRect(809, 274, 32, 28));
    EXPECT_FALSE(menu.E_font_size->isEnabled());
    EXPECT_EQ(menu.L_font->text(), "Font:");
    EXPECT_EQ(menu.L_font->geometry(), QRect(616, 278, 38, 21));
    EXPECT_FALSE(menu.L_font->isEnabled());
    EXPECT_EQ(menu.Image1->geometry(), QRect(85, 71, 307, 129));
    // The picture is two pixels wider and one taller than its label, so its size is checked apart
    // from the label's geometry.
    EXPECT_EQ(menu.Image1->pixmap().size(), QSize(309, 130));
    EXPECT_EQ(menu.windowIcon().availableSizes().value(0), QSize(18, 17));
    // The focus chain is the Tab order: from Exit to the font name, then to the font size.
    EXPECT_EQ(menu.Btn_Exit->nextInFocusChain(), menu.E_font_app);
    EXPECT_EQ(menu.E_font_app->nextInFocusChain(), menu.E_font_size);
}

TEST_F(MainWindowTest, MenuHasItsCaptionsInOrder) {
    // A null name means that the action's object name is not compared.
    struct Item {
        QAction* action;
        const char* name;
        const char* caption;
    };
    const Item fileItems[] = {{menu.file_exit, "file_exit", "E&xit"},
                              {menu.Import, "Import", "&Import from Excel file"},
                              {menu.chosefont, "chosefont", "&Chose font for the application"}};
    // A submenu stands in the bar through its menuAction(), so that action is what the bar lists
    // first. The name file_base belongs to the menu itself and is checked after the loops.
    const Item barItems[] = {{menu.file_base->menuAction(), nullptr, "&1.File"},
                             {menu.query_JOV_Index, "query_JOV_Index", "&2.Query the JOV index"},
                             {menu.maintain_jov_idx, "maintain_jov_idx", "&3.Maintain JOV index"},
                             {menu.maintain_Authors, "maintain_Authors", "&4.Maintain Authors"},
                             {menu.maintain_subjects, "maintain_subjects", "&5.Maintain Subjects"},
                             {menu.help, "help", "&6.Help"},
                             {menu.about, "about", "&7.About"},
                             {menu.find_articles, "find_articles", "&8.Find articles"},
                             {menu.check_index, "check_index", "&9.Check the index"}};
    // The size is asserted, not just expected, because the loop indexes both lists up to it and
    // must not run past a shorter menu.
    ASSERT_EQ(menu.file_base->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.file_base->actions()[i], fileItems[i].action);
        EXPECT_EQ(fileItems[i].action->objectName(), fileItems[i].name);
        EXPECT_EQ(fileItems[i].action->text(), fileItems[i].caption);
    }
    ASSERT_EQ(menu.MainMenu->actions().size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(menu.MainMenu->actions()[i], barItems[i].action);
        EXPECT_EQ(barItems[i].action->text(), barItems[i].caption);
        if (barItems[i].name) {
            EXPECT_EQ(barItems[i].action->objectName(), barItems[i].name);
        }
    }
    EXPECT_EQ(menu.file_base->objectName(), "file_base");
}

// FormShow puts Exit at half the width less 52, half the button's own width, and 100 above the
// bottom; the font row is placed from there. FormResize uses 50 above the bottom. At 1280 x 361
// that gives 640 - 52 = 588, with tops of 261 and 311.
TEST_F(MainWindowTest, ExitButtonAndFontRowFollowTheWindowSize) {
    // Wide enough for the font row where the arithmetic puts it.
    menu.resize(1280, 361);
    menu.FormShow();
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(588, 261));
    EXPECT_EQ(menu.L_font->pos(), QPoint(588 + 104 + 280, 261 + 33 + 18));
    EXPECT_EQ(menu.E_font_app->pos(), QPoint(972 + 38 + 10, 261 + 33 + 15));
    EXPECT_EQ(menu.E_font_size->pos(), QPoint(1020 + 140 + 20, 261 + 33 + 15));
    menu.FormResize();
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(588, 311));
    EXPECT_EQ(menu.L_font->pos(), QPoint(972, 312)) << "the font row does not move on resize";

    // Half of 889 is truncated to 444, so Exit's left is 444 - 52 = 392.
    menu.resize(889, 361);
    menu.FormShow();
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(392, 261));
    menu.FormResize();
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(392, 311));

    // About lifts the button further than the other items do: 140 above the bottom (361 - 140 =
    // 221) against their 100.
    menu.aboutClick();
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(392, 221));
    const std::function<void()> taskItems[] = {[&] { menu.ImportClick(); },
                                               [&] { menu.query_JOV_IndexClick(); },
                                               [&] { menu.maintain_jov_idxClick(); },
                                               [&] { menu.maintain_AuthorsClick(); },
                                               [&] { menu.maintain_subjectsClick(); },
                                               [&] { menu.find_articlesClick(); },
                                               [&] { menu.check_indexClick(); }};
    for (const auto& click : taskItems) {
        // Each pass first puts the button back at 311, so finding it at 261 shows that this click
        // moved it and not the one before.
        menu.FormResize();
        click();
        EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(392, 261));
    }
}

// The expected places are worked out again here from the width. FormShow is tried on both sides of
// the width where the row begins to fit, with odd widths among them for the truncated half;
// FormResize is then tried on a window that narrows and widens.
TEST_F(MainWindowTest, TheFontRowIsMovedInsideANarrowWindowAsOne) {
    // The row's right edge falls at half the width + 572: past the edge below 1,144 pixels.
    for (int width : {800, 889, 1024, 1143, 1144, 1163, 1164, 1280, 1366, 1920}) {
        SCOPED_TRACE(width);
        menu.resize(width, 400);
        menu.FormShow();
        const int exitLeft = width / 2 - 52;
        const int labelLeft = exitLeft + 104 + 280;
        const int rightEdge = labelLeft + 38 + 10 + 140 + 20 + 32;
        // Zero when the row and its margin fit, negative when the row has to go left. At 1024 the
        // button's left is 460, the label's 844 and the row's right edge 1084, so the row moves by
        // 60 plus the margin. The same shift is added to all three controls, which keeps the gaps
        // between them.
        const int shift = std::min(0, width - TJOV_menu::fontRowMargin - rightEdge);
        EXPECT_EQ(menu.L_font->pos(), QPoint(labelLeft + shift, 400 - 100 + 33 + 18));
        EXPECT_EQ(menu.E_font_app->pos(), QPoint(labelLeft + 48 + shift, 400 - 100 + 33 + 15));
        EXPECT_EQ(menu.E_font_size->pos(), QPoint(labelLeft + 48 + 160 + shift, 400 - 100 + 33 + 15));
        // QRect::right() is the last pixel inside the rectangle, left + width - 1, so the limit is
        // width - 1 and not width.
        EXPECT_LE(menu.E_font_size->geometry().right(), width - 1);
        // At 1164 the row ends at 582 + 572 = 1154, which leaves 10 pixels to the edge.
        if (width >= 1164) {
            EXPECT_EQ(shift, 0) << "a wide window keeps the arithmetic";
        }
    }
    // A window made narrower by the user takes its row along; made wider, it leaves the row.
    menu.resize(1280, 400);
    menu.FormShow();
    // At 1280 the row ended at 640 + 572 = 1212, outside a window of 1000, so FormResize has to
    // pull it in.
    menu.resize(1000, 400);
    menu.FormResize();
    EXPECT_EQ(menu.E_font_size->geometry().right(), 1000 - 1 - TJOV_menu::fontRowMargin);
    // FormResize only pulls the row in. Its place is worked out afresh from the width at FormShow,
    // so here it stays where the width of 1000 left it.
    menu.resize(1600, 400);
    menu.FormResize();
    EXPECT_EQ(menu.E_font_size->geometry().right(), 1000 - 1 - TJOV_menu::fontRowMargin);
}

// About's left is half the main width less half its own, plus 50; its top is the same with the
// heights, plus 250. The result is then moved back inside the available area. On 1366 x 768 the
// first top would be 384 - 288 + 250 = 346, and 768 - 600 = 168 replaces it.
TEST_F(MainWindowTest, AboutIsKeptOnTheScreen) {
    struct Case {
        QRect screen; // the available area
        QRect first;  // the About window after its first showing
        QRect second; // and after its second
    };
    // The first and second places differ because the first showing still measures the window at
    // 530 x 577 and then makes it 510 x 600, the size the second showing measures. The lefts are
    // thus 683 - 265 + 50 = 468 and 683 - 255 + 50 = 478.
    const Case cases[] = {
        // 1366 x 768: the arithmetic puts its bottom at 946 and 934.
        {QRect(0, 0, 1366, 768), QRect(468, 168, 510, 600), QRect(478, 168, 510, 600)},
        // A panel at the top takes 30 pixels.
        {QRect(0, 30, 1366, 738), QRect(468, 168, 510, 600), QRect(478, 168, 510, 600)},
        // A screen as narrow as the window leaves it at its left edge.
        {QRect(0, 0, 700, 768), QRect(190, 168, 510, 600), QRect(190, 168, 510, 600)},
        // A large screen changes nothing.
        {QRect(0, 0, 2560, 1600), QRect(468, 346, 510, 600), QRect(478, 334, 510, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.screen.height()) + " " + std::to_string(c.screen.width()));
        desktop.available = c.screen;
        menu.setGeometry(0, 0, 1366, 768);
        // A new window for each case, since the first showing's place depends on the size it has
        // before any FormShow.
        Tjov_about about;
        about.FormShow();
        EXPECT_EQ(about.geometry(), c.first);
        about.FormShow();
        EXPECT_EQ(about.geometry(), c.second);
    }
}

// The database is made once, ahead of the windows, and serves both passes. The windows of a pass
// are destroyed at its end, before the next screen is set.
TEST_F(MainWindowTest, EveryWindowIsShownInsideASmallScreen) {
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    for (QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768)}) {
        SCOPED_TRACE(screen.width());
        desktop.available = screen;
        // The import window asks for a workbook at its showing.
        desktop.fileAnswers.push_back(QStringLiteral(JOV_FIXTURES_DIR "/import_new_issues.xls"));
        // The main window fills the screen, so windows placed by offsets from it are pushed
        // towards the edges.
        menu.setGeometry(screen);
        std::vector<std::unique_ptr<jov::TaskWindow>> windows = jov::test::makeTaskWindows(&menu);
        for (auto& w : windows) {
            SCOPED_TRACE(w->objectName().toStdString());
            w->FormShow();
            const QRect g = w->geometry();
            if (g.width() <= screen.width() && g.height() <= screen.height()) {
                EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
            } else {
                // A window that cannot fit is only required to have its top left corner on the
                // screen.
                EXPECT_TRUE(screen.contains(g.topLeft()))
                    << "a window larger than the screen keeps its title bar on it";
            }
        }
    }
}

// The font row never stands under the Exit button, wherever the menu's items move it, at any font on
// a small screen: a row moved left to stay inside the window stands clear of the button's column.
TEST_F(MainWindowTest, TheFontRowStandsClearOfExitAtEveryFont) {
    // Steps that move Exit or the font row, run one after the other without a reset, so each
    // starts from the places the step before it left.
    const std::function<void()> moves[] = {
        [&] { menu.FormShow(); },    [&] { menu.FormResize(); },           [&] { menu.aboutClick(); },
        [&] { menu.ImportClick(); }, [&] { menu.query_JOV_IndexClick(); }, [&] { menu.maintain_AuthorsClick(); }};
    for (const QSize screen : {QSize(1024, 768), QSize(1366, 768)}) {
        for (const int size : {8, 9, 14, 20, 24}) {
            SCOPED_TRACE(std::to_string(screen.width()) + " at " + std::to_string(size));
            // The font is set before the resize and FormShow, so the row is laid out with the
            // controls as this font makes them.
            menu.setFont(QFont(QStringLiteral("DejaVu Sans"), size));
            menu.resize(screen.width(), screen.height() - 20);
            menu.FormShow();
            for (const auto& move : moves) {
                move();
                const QRect exit = menu.Btn_Exit->geometry();
                for (const QWidget* w : {static_cast<QWidget*>(menu.L_font), static_cast<QWidget*>(menu.E_font_app),
                                         static_cast<QWidget*>(menu.E_font_size)}) {
                    EXPECT_FALSE(w->geometry().intersects(exit)) << w->objectName().toStdString();
                    EXPECT_FALSE(w->geometry().intersects(menu.Image1->geometry())) << w->objectName().toStdString();
                    // The controls' positions are counted within the content widget, so its width
                    // is the limit here.
                    EXPECT_LE(w->geometry().right(), menu.content()->width() - 1) << w->objectName().toStdString();
                }
            }
        }
    }
}

// The width is the screen's less 100, 50 on each side, and the height a quarter of the screen's
// width: 1366 / 4 = 341.5 becomes 341. The second FormCreate on the same menu replaces the first
// one's bounds.
TEST_F(MainWindowTest, CreationTakesBoundsFromTheScreenWidth) {
    desktop.screen = 1280;
    menu.FormCreate();
    EXPECT_EQ(menu.geometry(), QRect(50, 50, 1180, 320));
    desktop.screen = 1366;
    menu.FormCreate();
    EXPECT_EQ(menu.geometry(), QRect(50, 50, 1266, 341)) << "height is the screen width / 4, truncated";
}

// Here the move comes from a real resize of a window on screen, not from a direct call of
// FormResize. The events are processed before the check because the new size may reach the window
// only through them.
TEST_F(MainWindowTest, ResizingTheShownWindowMovesTheExitButton) {
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.resize(1000, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(500 - 52, 450));
    EXPECT_EQ(menu.MainMenu->width(), 1000);
    menu.allowClose();
}

// FormCreate has to come first: its bounds are the ones showNormal() goes back to.
TEST_F(MainWindowTest, OpensFullScreenAndLeavesItForTheBoundsOfCreation) {
    menu.FormCreate();
    menu.showAtStart();
    EXPECT_TRUE(menu.isFullScreen());
    // Full screen is measured against Qt's own screen, not against the width the recording desktop
    // gives.
    EXPECT_EQ(menu.size(), menu.screen()->geometry().size());
    // The show behaviour saw the full screen: the font row stands near the bottom.
    EXPECT_EQ(menu.L_font->y(), menu.height() - 100 + 33 + 18);
    menu.showNormal();
    EXPECT_EQ(menu.geometry(), QRect(50, 50, 1180, 320));
}

TEST_F(MainWindowTest, AboutIsPlacedFromItsOwnSizeAtEachShowing) {
    Tjov_about about;
    about.FormCreate();
    EXPECT_EQ(about.windowTitle(), "About JOV index");
    // The size before the first showing, from which the first place is worked out: 640 - 265 + 50
    // = 425 across and 480 - 288 + 250 = 442 down.
    EXPECT_EQ(about.size(), QSize(530, 577));
    EXPECT_EQ(about.parentWidget(), nullptr) << "an ordinary top-level window";
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
    menu.setGeometry(0, 0, 1280, 960);
    about.FormShow();
    EXPECT_EQ(about.geometry(), QRect(425, 442, 510, 600));
    // A window manager that keeps a maximise button on every resizable window leaves it off one
    // whose least and greatest sizes are the same.
    EXPECT_EQ(about.minimumSize(), QSize(510, 600));
    EXPECT_EQ(about.maximumSize(), QSize(510, 600));
    // Now measured at 510 x 600: 640 - 255 + 50 = 435 and 480 - 300 + 250 = 430.
    about.FormShow();
    EXPECT_EQ(about.geometry(), QRect(435, 430, 510, 600));
    about.showWindow();
    EXPECT_EQ(about.M_other->geometry(), about.rect()) << "the text fills the window";
    about.allowClose();
}

TEST_F(MainWindowTest, AboutTextHasItsThirtyThreeLines) {
    Tjov_about about;
    const QStringList lines = about.M_other->toPlainText().split(QLatin1Char('\n'));
    // Asserted because the checks below index the list up to its last entry.
    ASSERT_EQ(lines.size(), 33);
    const std::pair<int, const char*> exact[] = {
        {1, "  "},
        {2, "   It is an alternative to other readers of the CSV file,"},
        {3, "   as is any spreadsheet reader or coma separated file "},
        {4, "   reader, adding some power and refinement in forming "},
        {5, "   the conditions for the queries. "},
        {6, "   "},
        {7, ""},
        {8, ""},
        {9, "  "},
        {14, " "},
        {15, "  To make this utility I was inspired by the information I found in "},
        {16, "  the following sites:"},
        {21, ""},
        {22, "  I use related information from various sources, structered  as "},
        {23, "  a  relational database managed by a relational database  "},
        {24, "  system."},
        {25, " "},
        {26, "  Version:   0.9.05"},
        {27, "  Date: 2012.04.09    12:00"},
        {30, ""},
        {31, "  Contributed with ideas, sugestions and testing:"},
    };
    for (const auto& [line, text] : exact)
        EXPECT_EQ(lines[line - 1], QString::fromUtf8(text)) << "line " << line;
    // Indexes count from 0 here, so this is the tenth text line.
    EXPECT_TRUE(lines[9].contains("Qt"));
    EXPECT_TRUE(lines[10].contains("https://www.qt.io"));
    EXPECT_TRUE(lines[11].contains("SQLite"));
    EXPECT_TRUE(lines[12].contains("https://www.sqlite.org"));
    for (int line = 17; line <= 20; ++line)
        EXPECT_TRUE(lines[line - 1].contains(".example.org")) << "line " << line;
    EXPECT_TRUE(lines[28].contains("@example.org"));
    EXPECT_TRUE(lines[32].contains("compatibility layer"));
}

// The menu has not been shown before the click, so its being visible afterwards is the click's
// doing.
TEST_F(MainWindowTest, ClickInTheAboutTextHidesItAndShowsTheMainWindow) {
    Tjov_about about;
    menu.setGeometry(0, 0, 1280, 960);
    about.showWindow();
    ASSERT_TRUE(about.isVisible());
    // A QPlainTextEdit receives its mouse events through its viewport, so the click is sent there
    // and not to the edit itself.
    QTest::mouseClick(about.M_other->viewport(), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    about.showWindow();
    EXPECT_EQ(about.M_other->toPlainText(), Tjov_about::aboutText());
    menu.allowClose();
}

// Each task window's placement from a main window at 50, 50 of 1180 x 320. The tops are counted
// from the main window's working area, below its menu bar.
struct Placement {
    // Compared with the object name and also used as the end of the test's name, so it may hold
    // only letters, digits and underscores.
    const char* name;
    // The window is made inside the test, because its parent is the fixture's menu, which does not
    // exist yet when the parameters are listed.
    std::function<std::unique_ptr<jov::TaskWindow>(QWidget*)> make;
    const char* caption;
    QRect bounds;   // after the first showing, its top below the main window's working area
    QRect closeBtn; // Btn_Close after the first showing
    // True when the least and greatest sizes have to be equal after a showing; the test then
    // leaves out the resize by the user.
    bool fixedSize;
};

// MainWindowTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class TaskWindowPlacement : public MainWindowTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(TaskWindowPlacement, PlacesItselfFromTheMainWindow) {
    const Placement& p = GetParam();
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    menu.setGeometry(50, 50, 1180, 320);
    std::unique_ptr<jov::TaskWindow> w = p.make(&menu);
    EXPECT_EQ(w->objectName(), p.name);
    EXPECT_EQ(w->windowTitle(), p.caption);
    EXPECT_EQ(w->parentWidget(), &menu);
    EXPECT_TRUE(w->isWindow());
    w->FormCreate();
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);

    // The import window asks for a workbook at every showing.
    for (int i = 0; i < 2; ++i)
        desktop.fileAnswers.push_back(QStringLiteral(JOV_FIXTURES_DIR "/import_new_issues.xls"));
    // The table's tops start at the main window's working area. Its top on the screen is the
    // window's 50 plus the menu bar's height, which depends on the font and so is asked for, not
    // written as a number.
    const QRect expected = p.bounds.translated(0, 50 + menu.MainMenu->sizeHint().height());
    // Only the top is moved below the menu bar; the height stays the window's full 320.
    EXPECT_EQ(jov::mainWindowBounds(), QRect(50, expected.y() - p.bounds.y(), 1180, 320));
    w->FormShow();
    EXPECT_EQ(w->geometry(), expected);
    auto* close = w->findChild<QPushButton*>("Btn_Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), p.closeBtn);
    EXPECT_EQ(close->text(), "&Close");
    EXPECT_EQ(close->toolTip(), "Hide this form");
    if (p.fixedSize) {
        EXPECT_EQ(w->minimumSize(), w->maximumSize());
    }

    // Resized by the user, the window comes back at its size at the next showing.
    if (!p.fixedSize)
        w->resize(1000, 400);
    // The place has to be the same at a second showing, unlike About's, and the size has to come
    // back from 1000 x 400.
    w->FormShow();
    EXPECT_EQ(w->geometry(), expected);
}

// In the lefts 590 is half of 1180 and 50 the main window's left; 407 and 440 are half of 815 and
// 880, so authors stands at 590 - 407 + 50 = 233. Subjects subtracts 425 instead. In the first
// three, Btn_Close is centred by 52, half its width, and its top is 50 above the window's bottom.
INSTANTIATE_TEST_SUITE_P(
    Windows, TaskWindowPlacement,
    ::testing::Values(
        Placement{"authors", [](QWidget* m) { return std::make_unique<Tauthors>(m); }, "Authors  (maintenance)",
                  QRect(590 - 407 + 50, 50, 815, 275), QRect(407 - 52, 225, 104, 33), true},
        Placement{"subjects", [](QWidget* m) { return std::make_unique<Tsubjects>(m); }, "Subjects  (maintenance)",
                  QRect(590 - 425 + 50, 20, 815, 275), QRect(407 - 52, 225, 104, 33), false},
        Placement{"jov_idx", [](QWidget* m) { return std::make_unique<Tjov_idx>(m); }, "JOV index  (maintenance)",
                  QRect(590 - 440 + 50, 20, 880, 520), QRect(440 - 52, 470, 104, 33), true},
        Placement{"jov_import_dbf", [](QWidget* m) { return std::make_unique<Tjov_import_dbf>(m); },
                  "Import new articles from a CSV file (previously downloaded)", QRect(70, 30, 1140, 650),
                  QRect(20 + 305 + 300, 50 + 369 + 20, 71, 33), false}),
    [](const ::testing::TestParamInfo<Placement>& test) { return std::string(test.param.name); });

// The window is moved by hand and the main window narrowed, so another FormShow would show in both
// place and width. The local window is destroyed before the fixture's menu and leaves its parent's
// children then, so the menu does not delete it.
TEST_F(MainWindowTest, ShowingAVisibleWindowOnlyRaisesIt) {
    menu.setGeometry(50, 50, 1180, 320);
    Tjov_import_dbf w(&menu);
    w.FormCreate();
    w.showWindow();
    ASSERT_TRUE(w.isVisible());
    const int top = 50 + menu.MainMenu->sizeHint().height() + 30;
    EXPECT_EQ(w.geometry().topLeft(), QPoint(70, top));
    w.placeAt(10, 10);
    // At this width a FormShow would make the window 1000 - 40 = 960 wide; staying at 1140 shows
    // that none ran.
    menu.setGeometry(50, 50, 1000, 320);
    w.showWindow();
    EXPECT_EQ(w.geometry().topLeft(), QPoint(10, 10)) << "no second FormShow while visible";
    EXPECT_EQ(w.width(), 1140);
    // From the menu, a visible window is only raised too, but the Exit button is placed again.
    menu.jov_import_dbf = &w;
    // Puts Exit at 320 - 50 = 270, so that 220 after the click shows the click placed it again.
    menu.FormResize();
    menu.ImportClick();
    EXPECT_EQ(w.geometry().topLeft(), QPoint(10, 10));
    EXPECT_EQ(menu.Btn_Exit->pos(), QPoint(500 - 52, 320 - 100));

    w.Btn_Close->click();
    EXPECT_FALSE(w.isVisible());
    w.showWindow();
    EXPECT_EQ(w.geometry(), QRect(70, top, 960, 650)) << "hidden and shown again: FormShow runs";
    w.allowClose();
}

// The close box of a task window hides it as its Close button does, keeping its state; About's hides
// it as before; the program goes on.
TEST_F(MainWindowTest, TheCloseBoxOfATaskWindowHidesItAsCloseDoes) {
    menu.setGeometry(50, 50, 1180, 320);
    Tjov_import_dbf child(&menu);
    child.showWindow();
    child.E_jov_last_issue->setText("150");
    // QWidget::close() returns false when the close event is refused, so the window hides itself
    // while refusing to close.
    EXPECT_FALSE(child.close()) << "hidden, not closed";
    EXPECT_FALSE(child.isVisible());
    EXPECT_EQ(child.E_jov_last_issue->text(), "150");

    Tjov_about about;
    about.showWindow();
    about.close();
    EXPECT_FALSE(about.isVisible());
    child.allowClose();
}

} // namespace
