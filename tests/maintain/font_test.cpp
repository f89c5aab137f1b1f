// The font of the settings file reaches every control of the three windows at each showing.

#include "tests/common/window_fixture.h"

#include "dbui/db_lookup_combo_box.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace jov::test {
namespace {

class FontTest : public MaintainTest {
protected:
    void SetUp() override {
        MaintainTest::SetUp();
        // The file beside the program is read when one of that name is in the working directory.
        writeFile(toPath(settingsFilePath()), "[Settings]\nFont=DejaVu Sans\nFontSize=14\n");
        writeFile(dir.file("JOV_Indexes.ini"), "[Settings]\n");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(toPath(settingsFilePath()), ec);
        MaintainTest::TearDown();
    }
    // The controls of a kind whose font is not the window's.
    template <class W> QStringList offFont(TaskWindow* w) {
        QStringList off;
        for (W* c : w->findChildren<W*>())
            if (c->font().pointSize() != 14 || c->font().family() != "DejaVu Sans")
                off << c->objectName();
        return off;
    }
};

TEST_F(FontTest, EveryControlTakesTheFontOfTheSettings) {
    for (TaskWindow* w : {static_cast<TaskWindow*>(authors.get()), static_cast<TaskWindow*>(subjects.get()),
                          static_cast<TaskWindow*>(jov_idx.get())}) {
        w->showWindow();
        EXPECT_EQ(w->font().pointSize(), 14) << w->objectName().toStdString();
        EXPECT_EQ(offFont<QLabel>(w).join(",").toStdString(), "");
        EXPECT_EQ(offFont<QLineEdit>(w).join(",").toStdString(), "") << "edits and criteria";
        EXPECT_EQ(offFont<QPlainTextEdit>(w).join(",").toStdString(), "") << "memos and criteria";
        EXPECT_EQ(offFont<QPushButton>(w).join(",").toStdString(), "");
    }
    EXPECT_EQ(reported(), "");
}

// A style sheet of the lookup list's own would keep the window's font from reaching it.
TEST_F(FontTest, TheLookupListsTakeTheFontOfTheSettings) {
    jov_idx->showWindow();
    EXPECT_EQ(offFont<DBLookupComboBox>(jov_idx.get()).join(",").toStdString(), "");
}

} // namespace
} // namespace jov::test
