// Every window and view fits the small screens at every font a user takes: no text cut, no one-line
// control short of a line, no controls over each other by more than the design's pixel, the frame on
// the screen, every button in view without scrolling, nothing scrolling sideways and no grid inside a
// scrolling window. At the smallest and the largest sizes the program takes, the windows read whole,
// scrolling where they must.
#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "db/schema.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"
#include "shell/window_font.h"
#include "tests/common/layout_check.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"
#include "tests/shell/settings_file_guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Overlaps = std::vector<std::pair<QString, QString>>;

struct WindowCase {
    const char* name;
    // The menu item that shows the window; none for the main window itself.
    std::function<QAction*(TJOV_menu&)> item;
    // The buttons pressed after the showing, in order, to reach the view under test.
    std::vector<const char*> presses;
    // The pairs of controls that the window's design puts over each other by more than a pixel.
    Overlaps allowed;
    // The window under test when the presses show another one than the menu item did.
    const char* shown = nullptr;
};

const WindowCase windowCases[] = {
    // The menu bar stands over the top of the content, which the design leaves free for it.
    {"main", {}, {}, {{"MainMenu", "contentScroll"}}},
    {"about", [](TJOV_menu& m) { return m.about; }, {}, {}},
    {"authors", [](TJOV_menu& m) { return m.maintain_Authors; }, {}, {}},
    {"authors_criteria", [](TJOV_menu& m) { return m.maintain_Authors; }, {"Btn_EntQry"}, {}},
    {"subjects", [](TJOV_menu& m) { return m.maintain_subjects; }, {}, {}},
    {"subjects_criteria", [](TJOV_menu& m) { return m.maintain_subjects; }, {"Btn_EntQry"}, {}},
    // The message line of an empty result stands over the Close button.
    {"index_browse", [](TJOV_menu& m) { return m.maintain_jov_idx; }, {}, {{"E_messages", "Btn_Close"}}},
    {"index_criteria", [](TJOV_menu& m) { return m.maintain_jov_idx; }, {"Btn_EntQry"}, {{"E_messages", "Btn_Close"}}},
    {"query_form", [](TJOV_menu& m) { return m.query_JOV_Index; }, {}, {}},
    {"query_grid", [](TJOV_menu& m) { return m.query_JOV_Index; }, {"Btn_Browse"}, {}},
    {"query_criteria", [](TJOV_menu& m) { return m.query_JOV_Index; }, {"Btn_EntQry"}, {}},
    // No criteria in the OR state: the message line for an empty result, below the criteria.
    {"query_empty_result",
     [](TJOV_menu& m) { return m.query_JOV_Index; },
     {"SB_or_and", "Btn_EntQry", "Btn_ExecQry"},
     {}},
    {"import", [](TJOV_menu& m) { return m.Import; }, {}, {}},
    {"duplicates", [](TJOV_menu& m) { return m.maintain_Authors; }, {"Btn_Duplicates"}, {}, "duplicates"},
    {"find", [](TJOV_menu& m) { return m.find_articles; }, {}, {}},
    {"check", [](TJOV_menu& m) { return m.check_index; }, {}, {}},
    {"check_findings", [](TJOV_menu& m) { return m.check_index; }, {"Btn_Run"}, {}},
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

struct Screen {
    const char* name;
    QRect available;
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}
const Screen screens[] = {{"1024x768", {0, 0, 1024, 768}}, {"1366x768", {0, 0, 1366, 768}}};

using Param = std::tuple<WindowCase, int, Screen>;

class ReadableWindows : public ::testing::TestWithParam<Param> {
protected:
    ReadableWindows() {
        const Screen& screen = std::get<2>(GetParam());
        desktop.screen = screen.available.width();
        desktop.available = screen.available;
        desktop.fileAnswers.push_back(QString::fromStdString(jov::test::fixture("import_new_issues.xls")));
        jov::createIndexDatabase(dir.file("JOV_idx.db"));
        jov::test::fillFixtureIndex(dir.file("JOV_idx.db"));
        jov::test::SettingsFileGuard::write("[Settings]\nFont=" + jov::designFont().family().toStdString() +
                                            "\nFontSize=" + std::to_string(std::get<1>(GetParam())) + "\n");
        jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    }

    // The window of the case, shown from the menu as a user shows it, its view reached by its presses.
    QWidget* showCase(jov::Windows& windows) {
        const WindowCase& c = std::get<0>(GetParam());
        TJOV_menu& menu = *windows.JOV_menu;
        menu.show();
        QWidget* window = &menu;
        if (c.item) {
            c.item(menu)->trigger();
            window = nullptr;
            for (jov::TaskWindow* w : jov::taskWindows())
                if (w != &menu && w->isVisible())
                    window = w;
        }
        if (!window)
            return nullptr;
        for (const char* name : c.presses) {
            auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
            EXPECT_NE(button, nullptr) << name;
            if (!button)
                return nullptr;
            EXPECT_TRUE(button->isEnabled()) << name;
            button->click();
            // A window fitted into the screen lays itself out again for the controls a press shows.
            QApplication::processEvents();
        }
        if (c.shown)
            for (jov::TaskWindow* w : jov::taskWindows())
                if (w->objectName() == c.shown)
                    window = w;
        QApplication::processEvents();
        return window;
    }

    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    jov::test::SettingsFileGuard ini;
};

// Every window and view at the font sizes a user takes, on the two small screens: whole, with its
// buttons in view, nothing scrolling sideways and no grid inside a scrolling window.
class FittingWindows : public ReadableWindows {};
class WindowsAtTheExtremes : public ReadableWindows {};

TEST_P(FittingWindows, FitTheScreen) {
    const auto& [c, size, screen] = GetParam();
    jov::Windows windows;
    QWidget* window = showCase(windows);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());

    EXPECT_EQ(jov::pointSizeOf(window->font()), size);
    std::string problems;
    // The design puts its one-line fields a pixel over each other; scaled, they keep a pixel apart.
    const bool designFont = size <= jov::pointSizeOf(jov::designFont());
    for (const std::string& p : jov::test::layoutProblems(*window, c.allowed, designFont ? 1 : 0))
        problems += "\n  " + p;
    for (const std::string& p : jov::test::fitProblems(*window))
        problems += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << window->objectName().toStdString() << problems;
    // At the design font and below it every window holds its design places on both screens: none is
    // fitted, no button stands in a bar.
    if (designFont) {
        auto* bar = window->findChild<QWidget*>(QStringLiteral("buttonBar"), Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(!bar || bar->isHidden()) << window->objectName().toStdString();
    }
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    for (jov::TaskWindow* w : jov::taskWindows())
        w->allowClose();
}

// The smallest and the largest sizes the program takes read whole on the smaller screen, scrolling
// where they must.
TEST_P(WindowsAtTheExtremes, ReadWhole) {
    const auto& [c, size, screen] = GetParam();
    jov::Windows windows;
    QWidget* window = showCase(windows);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(jov::pointSizeOf(window->font()), size);
    std::string problems;
    for (const std::string& p : jov::test::layoutProblems(*window, c.allowed, 1))
        problems += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << window->objectName().toStdString() << problems;
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    for (jov::TaskWindow* w : jov::taskWindows())
        w->allowClose();
}

// The main window's bounds when it leaves full screen: on a screen shorter than a quarter of its
// width they are kept within the available area.
TEST(MainWindowBounds, LieWithinTheAvailableArea) {
    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    desktop.screen = 1280;
    desktop.available = QRect(0, 24, 1280, 300);
    TJOV_menu menu;
    menu.FormCreate();
    EXPECT_TRUE(desktop.available.contains(menu.geometry()))
        << menu.geometry().y() << " " << menu.geometry().width() << "x" << menu.geometry().height();
    EXPECT_EQ(menu.width(), 1180);
}

std::string caseName(const ::testing::TestParamInfo<Param>& info) {
    const auto& [c, size, screen] = info.param;
    return std::string(c.name) + "_" + std::to_string(size) + "pt_" + screen.name;
}

INSTANTIATE_TEST_SUITE_P(EveryWindowAndSize, FittingWindows,
                         ::testing::Combine(::testing::ValuesIn(windowCases), ::testing::Values(8, 12, 16, 20, 24),
                                            ::testing::ValuesIn(screens)),
                         caseName);
// The windows laid out from their control tables. The duplicates window, laid out by the toolkit's
// layouts, holds the least size its lists and tabs need, which at 96 points is larger than the screen.
std::vector<WindowCase> tableWindows() {
    std::vector<WindowCase> cases;
    for (const WindowCase& c : windowCases)
        if (std::string_view(c.name) != "duplicates")
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SmallestAndLargest, WindowsAtTheExtremes,
                         ::testing::Combine(::testing::ValuesIn(tableWindows()), ::testing::Values(4, 96),
                                            ::testing::Values(screens[0])),
                         caseName);

} // namespace
