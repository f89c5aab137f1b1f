// Every window reads whole at every font the program takes, on a 1024 x 768 screen: no text cut, no
// one-line control short of a line, no controls over each other, the frame on the screen and the
// content scrolling where it is larger than the window.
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
    // The pairs of controls that the window's design puts over each other.
    Overlaps allowed;
    // False for a window whose layout is not yet converted: its cases are disabled.
    bool enabled;
};

// The maintenance windows' edits are a pixel taller than the pitch of their rows: each overlaps the
// control of the next row by a pixel at the design font, and by as much scaled at a larger one.
const Overlaps authorsRows{{"DBE_pk_authors", "DBM_author_name"}, {"E_pk_authors", "M_author_name"}};
const Overlaps subjectsRows{{"DBE_pk_subjects", "DBM_subject"}, {"E_pk_subjects", "M_subject"}};
const Overlaps indexRows{
    // The message line over the Close button.
    {"E_messages", "Btn_Close"},
    {"DBE_line", "DBE_issue"},
    {"DBE_issue", "DBE_year"},
    {"DBE_year", "DBM_month"},
    {"DBE_page", "DBLCB_author_name"},
    {"DBLCB_author_name", "DBLCB_subjects"},
    {"DBLCB_subjects", "DBM_key_word"},
    {"E_line", "E_issue"},
    {"E_issue", "E_year"},
    {"E_year", "E_month"},
    {"E_month", "E_page"},
    {"E_page", "DBLCB_author_name"},
    {"DBLCB_subjects", "E_key_word"},
    {"E_key_word", "M_article_title"},
};

// The query window's one-line fields are 28 high and 27 apart, as its form places them: each
// overlaps the next by a pixel, and by as much scaled at a larger font.
const Overlaps queryFormRows{
    {"DBE_line", "DBE_issue"}, {"DBE_issue", "DBE_year"}, {"DBE_year", "DBM_month"}, {"DBE_page", "DBM_author_name"}};
const Overlaps queryCriteriaRows{
    {"E_line", "E_issue"},       {"E_issue", "E_year"},
    {"E_year", "E_month"},       {"E_month", "E_page"},
    {"E_page", "E_author_name"}, {"E_author_name", "E_subject"},
    {"E_subject", "E_key_word"}, {"E_key_word", "M_article_title"},
};

const WindowCase windowCases[] = {
    // The menu bar stands over the top of the content, which the design leaves free for it.
    {"main", {}, {}, {{"MainMenu", "contentScroll"}}, true},
    {"about", [](TJOV_menu& m) { return m.about; }, {}, {}, true},
    {"authors", [](TJOV_menu& m) { return m.maintain_Authors; }, {}, authorsRows, true},
    {"authors_criteria", [](TJOV_menu& m) { return m.maintain_Authors; }, {"Btn_EntQry"}, authorsRows, true},
    {"subjects", [](TJOV_menu& m) { return m.maintain_subjects; }, {}, subjectsRows, true},
    {"subjects_criteria", [](TJOV_menu& m) { return m.maintain_subjects; }, {"Btn_EntQry"}, subjectsRows, true},
    {"index_browse", [](TJOV_menu& m) { return m.maintain_jov_idx; }, {}, indexRows, true},
    {"index_criteria", [](TJOV_menu& m) { return m.maintain_jov_idx; }, {"Btn_EntQry"}, indexRows, true},
    {"query_form", [](TJOV_menu& m) { return m.query_JOV_Index; }, {}, queryFormRows, true},
    {"query_grid", [](TJOV_menu& m) { return m.query_JOV_Index; }, {"Btn_Browse"}, {}, true},
    {"query_criteria", [](TJOV_menu& m) { return m.query_JOV_Index; }, {"Btn_EntQry"}, queryCriteriaRows, true},
    // No criteria in the OR state: the message line for an empty result, below the criteria.
    {"query_empty_result",
     [](TJOV_menu& m) { return m.query_JOV_Index; },
     {"SB_or_and", "Btn_EntQry", "Btn_ExecQry"},
     queryCriteriaRows,
     true},
    {"import", [](TJOV_menu& m) { return m.Import; }, {}, {}, true},
    {"find", [](TJOV_menu& m) { return m.find_articles; }, {}, {}, true},
};

// From the smallest size the program takes to the largest.
const int fontSizes[] = {4, 8, 12, 16, 24, 96};

using Param = std::tuple<WindowCase, int>;

class ReadableWindows : public ::testing::TestWithParam<Param> {
protected:
    ReadableWindows() {
        desktop.screen = 1024;
        desktop.available = QRect(0, 0, 1024, 768);
        desktop.fileAnswers.push_back(QString::fromStdString(jov::test::fixture("import_new_issues.xls")));
        jov::createIndexDatabase(dir.file("JOV_idx.db"));
        jov::test::fillFixtureIndex(dir.file("JOV_idx.db"));
        jov::test::SettingsFileGuard::write("[Settings]\nFont=" + jov::designFont().family().toStdString() +
                                            "\nFontSize=" + std::to_string(std::get<1>(GetParam())) + "\n");
        jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    }

    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    jov::test::SettingsFileGuard ini;
};

TEST_P(ReadableWindows, ReadsWholeOnA1024x768Screen) {
    const auto& [c, size] = GetParam();
    jov::Windows windows;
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
    ASSERT_NE(window, nullptr);
    for (const char* name : c.presses) {
        auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    QApplication::processEvents();

    EXPECT_EQ(jov::pointSizeOf(window->font()), size);
    std::string problems;
    for (const std::string& p : jov::test::layoutProblems(*window, c.allowed))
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

std::vector<WindowCase> casesWhere(bool enabled) {
    std::vector<WindowCase> cases;
    for (const WindowCase& c : windowCases)
        if (c.enabled == enabled)
            cases.push_back(c);
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Param>& info) {
    const auto& [c, size] = info.param;
    return std::string(c.name) + "_" + std::to_string(size);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowAndSize, ReadableWindows,
                         ::testing::Combine(::testing::ValuesIn(casesWhere(true)), ::testing::ValuesIn(fontSizes)),
                         caseName);
// The windows whose layout is not yet converted, run with --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_NotYetConverted, ReadableWindows,
                         ::testing::Combine(::testing::ValuesIn(casesWhere(false)), ::testing::ValuesIn(fontSizes)),
                         caseName);

} // namespace
