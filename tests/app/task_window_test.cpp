// The windows that belong to the main window, as start-up makes them: each is a dialog to the window
// system, transient for the main window once both are on screen. The window manager's side (kept in
// front, minimised with the main window) is tested under a real X server by x11/task_windows_test.sh.
#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "db/schema.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"

#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(TaskWindows, BelongToTheMainWindowOnceShown) {
    jov::test::TempWorkdir dir;
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    jov::test::RecordingDesktop desktop;
    jov::Windows windows;
    windows.JOV_menu->show();
    ASSERT_NE(windows.JOV_menu->windowHandle(), nullptr);
    EXPECT_EQ(windows.JOV_menu->windowType(), Qt::Window);
    for (const auto& w : windows.all()) {
        if (w.get() == static_cast<jov::TaskWindow*>(windows.JOV_menu))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        // The import window asks for a workbook, which the desktop answers with none.
        w->showWindow();
        EXPECT_EQ(w->windowType(), Qt::Dialog);
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), windows.JOV_menu->windowHandle());
    }
}

} // namespace
