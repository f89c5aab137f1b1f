// The settings file and the application font: loading into every window, the font choice and
// the save, and the conversion of the size.
#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "db/schema.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "shell/control_layout.h"
#include "shell/font_size.h"
#include "shell/replace_file.h"
#include "shell/settings.h"
#include "shell/window_font.h"
#include "tests/common/not_a_file.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"
#include "tests/shell/settings_file_guard.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using jov::test::SettingsFileGuard;

struct SettingsTest : ::testing::Test {
    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    SettingsFileGuard ini;
    TJOV_menu menu;
    SettingsTest() { jov::setMainWindow(&menu); }
    ~SettingsTest() override { jov::setMainWindow(nullptr); }

    // The settings file beside the program, and the name in the working directory that lets it be read.
    void settings(const std::string& text) {
        SettingsFileGuard::write(text);
        jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    }
};

TEST(SettingsFilePath, IsTheExecutablesPathWithIni) {
    const QString exe = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(exe.endsWith("/shell_tests"));
    EXPECT_EQ(jov::settingsFilePath(), QCoreApplication::applicationDirPath() + "/shell_tests.ini");
}

TEST(FontSize, PixelsBecomePointsAtTheScreenResolution) {
    EXPECT_EQ(jov::pixelsToPoints(15, 96), 11);
    EXPECT_EQ(jov::pixelsToPoints(16, 96), 12);
    EXPECT_EQ(jov::pixelsToPoints(15, 120), 9);
    EXPECT_EQ(jov::pixelsToPoints(20, 72), 20);
}

// FontSize is read by the program's one rule for whole numbers; a whole number outside the sizes
// the settings may hold, however large, is told apart from text that is no number at all.
TEST_F(SettingsTest, TheSizeIsAWholeNumberWithinFourToNinetySixPoints) {
    struct Case {
        const char* text;
        int points; // the size applied, or 0 when refused
        const char* message;
    };
    const char* const outside = "outside 4 to 96 points";
    const char* const notANumber = "is not a valid integer value";
    const Case cases[] = {
        {"12", 12, nullptr},
        {"  12", 12, nullptr},
        {"\t12", 12, nullptr},
        {"+12", 12, nullptr},
        {"007", 7, nullptr},
        {"4", 4, nullptr},
        {"96", 96, nullptr},
        // Blanks after the number are blanks around it, as in every other field of the program.
        {"12 ", 12, nullptr},
        {"3", 0, outside},
        {"97", 0, outside},
        {"0", 0, outside},
        {"-12", 0, outside},
        {"+200", 0, outside},
        {"2147483648", 0, outside},
        {"-2147483649", 0, outside},
        {"4294967308", 0, outside}, // 12 in the low 32 bits
        {"9223372036854775807", 0, outside},
        {"99999999999999999999999", 0, outside},
        {"-99999999999999999999999", 0, outside},
        {"", 0, notANumber},
        {" ", 0, notANumber},
        {"12pt", 0, notANumber},
        {"1 2", 0, notANumber},
        {"+", 0, notANumber},
        {"-", 0, notANumber},
        {"twelve", 0, notANumber},
        {"12.5", 0, notANumber},
        {"1e2", 0, notANumber},
        {"0x10", 0, notANumber},
        {"99999999999999999999999x", 0, notANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        settings(std::string("[Settings]\nFont=Tahoma\nFontSize=\"") + c.text + "\"\n");
        QWidget w;
        const int before = w.font().pointSize();
        try {
            EXPECT_TRUE(jov::loadFontSettings(w));
            EXPECT_EQ(c.message, nullptr) << "accepted";
            EXPECT_EQ(w.font().pointSize(), c.points);
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(text.contains(QString("'%1'").arg(QString::fromUtf8(c.text)))) << e.what();
            EXPECT_TRUE(text.contains("key FontSize of section Settings in " + jov::settingsFilePath())) << e.what();
            EXPECT_EQ(w.font().pointSize(), before);
        }
    }
}

TEST_F(SettingsTest, WithoutTheFileInTheWorkingDirectoryNothingIsRead) {
    SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
    const QFont before = menu.font();
    menu.FormCreate();
    // The font row shows the font in use, the toolkit's.
    EXPECT_EQ(menu.E_font_app->text(), before.family());
    EXPECT_EQ(menu.E_font_size->text(), QString::number(jov::pointSizeOf(before)));
    EXPECT_EQ(menu.font(), before);
    Tauthors authors(&menu);
    const QFont authorsBefore = authors.font();
    authors.showWindow();
    EXPECT_EQ(authors.font(), authorsBefore);
    EXPECT_TRUE(desktop.errors.isEmpty());
    authors.allowClose();
}

TEST_F(SettingsTest, TheFileBesideTheProgramIsReadWhateverTheWorkingDirectoryHolds) {
    // The working directory's JOV_Indexes.ini only allows the read; its content is never looked at.
    SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "[Settings]\nFont=Courier\nFontSize=30\n");
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "Tahoma");
    EXPECT_EQ(menu.E_font_size->text(), "12");
    EXPECT_EQ(menu.font().family(), "Tahoma");
    EXPECT_EQ(menu.font().pointSize(), 12);

    Tauthors authors(&menu);
    desktop.errors.clear();
    authors.showWindow();
    EXPECT_EQ(authors.font().family(), "Tahoma");
    EXPECT_EQ(authors.font().pointSize(), 12);
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    authors.allowClose();
}

TEST_F(SettingsTest, EveryWindowTakesTheFontEachTimeItIsShown) {
    settings("[Settings]\nFont=Tahoma\nFontSize=12\n");
    menu.setGeometry(0, 0, 1280, 960);
    std::vector<std::unique_ptr<jov::TaskWindow>> windows = jov::test::makeTaskWindows(&menu);
    // The import window applies the settings last, after it has previewed a workbook.
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    for (int i = 0; i < 2; ++i)
        desktop.fileAnswers.push_back(QStringLiteral(JOV_FIXTURES_DIR "/import_new_issues.xls"));
    for (auto& w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->showWindow();
        EXPECT_EQ(w->font().family(), "Tahoma");
        EXPECT_EQ(w->font().pointSize(), 12);
        w->hide();
        // A change of the file reaches the window at its next showing.
        SettingsFileGuard::write("[Settings]\nFont=Courier New\nFontSize=14\n");
        w->showWindow();
        EXPECT_EQ(w->font().family(), "Courier New");
        EXPECT_EQ(w->font().pointSize(), 14);
        SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
        w->allowClose();
    }
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(SettingsTest, ASizeThatIsNoWholeNumberFailsAfterTheNameIsApplied) {
    for (const char* size : {"FontSize=12pt\n", "FontSize=\n", ""}) {
        SCOPED_TRACE(size);
        settings(std::string("[Settings]\nFont=Tahoma\n") + size);
        TJOV_menu m;
        jov::setMainWindow(&m);
        const int sizeBefore = m.font().pointSize();
        EXPECT_THROW(m.FormCreate(), std::runtime_error);
        EXPECT_EQ(m.font().family(), "Tahoma");
        EXPECT_EQ(m.font().pointSize(), sizeBefore);
        EXPECT_EQ(m.E_font_app->text(), "E_font_app");
        EXPECT_EQ(m.E_font_size->text(), "E_font_size");

        // A task window reports it at every showing, through the default error report.
        Tauthors authors(&m);
        desktop.errors.clear();
        authors.showWindow();
        authors.hide();
        authors.showWindow();
        ASSERT_EQ(desktop.errors.size(), 2);
        EXPECT_TRUE(desktop.errors[0].contains("is not a valid integer value")) << desktop.errors[0].toStdString();
        EXPECT_TRUE(desktop.errors[0].contains("key FontSize of section Settings in " + jov::settingsFilePath()))
            << desktop.errors[0].toStdString();
        EXPECT_EQ(authors.font().family(), "Tahoma");
        authors.allowClose();
        jov::setMainWindow(&menu);
    }
}

TEST_F(SettingsTest, ASizeOutsideFourToNinetySixPointsIsRefusedAndTheFontKept) {
    for (const char* size : {"1000", "97", "3", "0", "-3", "+200", "2147483648", "99999999999999999999999"}) {
        SCOPED_TRACE(size);
        settings(std::string("[Settings]\nFont=Tahoma\nFontSize=") + size + "\n");
        TJOV_menu m;
        jov::setMainWindow(&m);
        const QFont before = m.font();
        try {
            m.FormCreate();
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(jov::settingsFilePath())) << e.what();
            EXPECT_TRUE(text.contains("FontSize")) << e.what();
            EXPECT_TRUE(text.contains(QString("'%1'").arg(size))) << e.what();
            EXPECT_TRUE(text.contains("4 to 96 points")) << e.what();
        }
        EXPECT_EQ(m.font(), before) << "neither the name nor the size is applied";
        EXPECT_EQ(m.E_font_app->text(), "E_font_app");
        EXPECT_EQ(m.E_font_size->text(), "E_font_size");

        Tauthors authors(&m);
        const QFont authorsBefore = authors.font();
        desktop.errors.clear();
        authors.showWindow();
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_TRUE(desktop.errors[0].contains("outside 4 to 96 points")) << desktop.errors[0].toStdString();
        EXPECT_EQ(authors.font(), authorsBefore);
        authors.allowClose();
        jov::setMainWindow(&menu);
    }
    // The limits themselves are sizes a user may choose.
    desktop.errors.clear();
    for (const char* size : {"4", "96"}) {
        settings(std::string("[Settings]\nFont=Tahoma\nFontSize=") + size + "\n");
        TJOV_menu m;
        m.FormCreate();
        EXPECT_EQ(m.E_font_size->text(), size);
        EXPECT_EQ(m.font().pointSize(), std::stoi(size));
    }
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(SettingsTest, WithALargeFontTheFontRowShowsItsTextsWhole) {
    settings("[Settings]\nFont=DejaVu Sans\nFontSize=20\n");
    menu.FormCreate();
    menu.resize(1366, 768);
    menu.FormShow();
    EXPECT_EQ(menu.E_font_app->text(), "DejaVu Sans");
    EXPECT_GE(menu.L_font->width(), menu.L_font->sizeHint().width());
    for (QLineEdit* edit : {menu.E_font_app, menu.E_font_size}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8);
        EXPECT_GE(edit->height(), edit->sizeHint().height());
    }
    // Placed by the same arithmetic, its distances scaled for the font, from the widths they now
    // have, and inside the window.
    const jov::Scale scale = jov::Scale::of(menu);
    EXPECT_EQ(menu.E_font_app->x(), menu.L_font->x() + menu.L_font->width() + scale(10));
    EXPECT_EQ(menu.E_font_size->x(), menu.E_font_app->x() + menu.E_font_app->width() + scale(20));
    EXPECT_LE(menu.E_font_size->geometry().right(), menu.width() - 1);
    // A small font keeps the design sizes.
    settings("[Settings]\nFont=DejaVu Sans\nFontSize=9\n");
    TJOV_menu small;
    small.FormCreate();
    EXPECT_EQ(small.E_font_app->size(), QSize(140, 28));
    EXPECT_EQ(small.E_font_size->size(), QSize(32, 28));
}

// A settings file that cannot be read is named with the reason, and the program goes on with the
// default font: the windows show as they would without a settings file.
TEST_F(SettingsTest, ASettingsFileThatCannotBeReadIsNamedAndTheDefaultFontKept) {
    std::mt19937 random(15);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    std::string noNul = noise;
    std::replace(noNul.begin(), noNul.end(), '\0', '\x01');
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // A device or a pipe would give no end to the read, or none at all.
    const std::string notAFile = "it " + jov::test::makeNotAFile(dir.file("node"));
    const Case cases[] = {
        {"a folder", [] { std::filesystem::create_directory(SettingsFileGuard::path()); }, "it is a folder"},
        {"a device or a pipe", [&] { std::filesystem::create_symlink(dir.file("node"), SettingsFileGuard::path()); },
         notAFile.c_str()},
        {"random bytes", [&] { SettingsFileGuard::write(noise); }, "it holds bytes that are not text"},
        {"random bytes without a NUL", [&] { SettingsFileGuard::write(noNul); }, "it holds bytes that are not text"},
        {"a NUL in the settings",
         [] {
             using namespace std::string_literals;
             SettingsFileGuard::write("[Settings]\nFont=Tahoma\0\nFontSize=12\n"s);
         },
         "it holds bytes that are not text"},
        {"a Latin-1 font name", [] { SettingsFileGuard::write("[Settings]\nFont=Caf\xe9\nFontSize=12\n"); },
         "it holds bytes that are not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(SettingsFileGuard::path());
        c.make();
        jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
        desktop.errors.clear();
        TJOV_menu m;
        jov::setMainWindow(&m);
        const QFont before = m.font();
        m.FormCreate();
        ASSERT_EQ(desktop.errors.size(), 1);
        EXPECT_EQ(desktop.errors[0], "The settings file " + jov::settingsFilePath() +
                                         " could not be read: " + c.reason +
                                         ". The program leaves it as it is: the default font is kept, and nothing "
                                         "is written to the file.");
        EXPECT_EQ(m.font(), before);
        EXPECT_EQ(m.E_font_app->text(), before.family());
        EXPECT_EQ(m.E_font_size->text(), QString::number(jov::pointSizeOf(before)));

        // Told once: a task window shows as without a settings file, placed as always.
        Tauthors authors(&m);
        m.setGeometry(0, 0, 1280, 400);
        authors.move(0, 0);
        const QFont authorsBefore = authors.font();
        authors.showWindow();
        EXPECT_EQ(desktop.errors.size(), 1);
        EXPECT_EQ(authors.font(), authorsBefore);
        EXPECT_NE(authors.pos(), QPoint(0, 0)) << "the show behaviour ran on";
        authors.allowClose();
        jov::setMainWindow(&menu);
    }
    // A font chosen now leaves the file as it is, byte for byte, and says so; the font is not changed.
    const std::string bytes = SettingsFileGuard::read();
    desktop.errors.clear();
    desktop.fontAnswers.push_back(QFont("Tahoma", 12));
    const QFont before = menu.font();
    menu.chosefont->trigger();
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(desktop.errors[0], "The settings file " + jov::settingsFilePath() +
                                     " could not be read: it holds bytes that are not text. The program leaves it "
                                     "as it is and writes nothing to it, so the setting is not kept: mend the file "
                                     "or remove it.");
    EXPECT_EQ(SettingsFileGuard::read(), bytes);
    EXPECT_EQ(menu.font(), before);

    // Mended, it is read again, and a font chosen is kept in it.
    SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
    desktop.fontAnswers.push_back(QFont("DejaVu Sans", 14));
    menu.chosefont->trigger();
    EXPECT_EQ(desktop.errors.size(), 1);
    TJOV_menu again;
    again.FormCreate();
    EXPECT_EQ(again.E_font_app->text(), "DejaVu Sans");
    EXPECT_EQ(again.E_font_size->text(), "14");
}

// F11 takes the main window from full screen to maximised, where its caption is in view, and back;
// the next start opens it as it was left.
TEST_F(SettingsTest, F11TogglesFullScreenAndMaximisedAndTheNextStartKeepsIt) {
    settings("[Settings]\nFont=DejaVu Sans\nFontSize=12\n");
    menu.FormCreate();
    menu.showAtStart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QApplication::setActiveWindow(&menu);
    EXPECT_TRUE(menu.isFullScreen());
    QTest::keyClick(&menu, Qt::Key_F11);
    EXPECT_FALSE(menu.isFullScreen());
    EXPECT_TRUE(menu.isMaximized());
    EXPECT_NE(SettingsFileGuard::read().find("FullScreen=false"), std::string::npos) << SettingsFileGuard::read();
    EXPECT_NE(SettingsFileGuard::read().find("FontSize=12"), std::string::npos) << "the other keys stay";

    TJOV_menu next;
    next.FormCreate();
    next.showAtStart();
    EXPECT_TRUE(next.isMaximized());
    EXPECT_FALSE(next.isFullScreen());
    next.allowClose();

    QTest::keyClick(&menu, Qt::Key_F11);
    EXPECT_TRUE(menu.isFullScreen());
    EXPECT_NE(SettingsFileGuard::read().find("FullScreen=true"), std::string::npos) << SettingsFileGuard::read();
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
    menu.allowClose();
}

TEST_F(SettingsTest, AnEmptyFontNameIsAppliedAsRead) {
    settings("[Settings]\nFontSize=14\n");
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "");
    EXPECT_EQ(menu.E_font_size->text(), "14");
}

TEST_F(SettingsTest, ConfirmedChoiceIsSavedAndTakenByTheNextShowing) {
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    QFont courier("Courier New");
    courier.setPointSize(14);
    desktop.fontAnswers.push_back(courier);
    const QFont mainBefore = menu.font();
    menu.chosefontClick();

    EXPECT_EQ(desktop.fontDialogs, 1);
    // Without a settings file the program uses the toolkit's font, and the dialog opens on it.
    EXPECT_EQ(desktop.lastInitialFont.family(), mainBefore.family());
    EXPECT_EQ(jov::pointSizeOf(desktop.lastInitialFont), jov::pointSizeOf(mainBefore));
    QSettings saved(jov::settingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Settings/Font").toString(), "Courier New");
    EXPECT_EQ(saved.value("Settings/FontSize").toString(), "14");
    EXPECT_EQ(menu.font_app, "Courier New");
    EXPECT_EQ(menu.font_size, "14");

    // The main window takes the font at once, and its font row shows it.
    EXPECT_EQ(menu.font().family(), "Courier New");
    EXPECT_EQ(menu.font().pointSize(), 14);
    EXPECT_EQ(menu.E_font_app->text(), "Courier New");
    EXPECT_EQ(menu.E_font_size->text(), "14");

    Tauthors authors(&menu);
    desktop.errors.clear();
    authors.showWindow();
    EXPECT_EQ(authors.font().family(), "Courier New");
    EXPECT_EQ(authors.font().pointSize(), 14);

    // The dialog starts at the last confirmed font; cancelled now, it writes nothing.
    jov::saveFontSettings("Other", "9");
    const std::string before = SettingsFileGuard::read();
    menu.chosefontClick();
    EXPECT_EQ(desktop.lastInitialFont.family(), "Courier New");
    EXPECT_EQ(desktop.lastInitialFont.pointSize(), 14);
    EXPECT_EQ(SettingsFileGuard::read(), before);
    authors.allowClose();
}

// A font chosen at run time reaches every window at once, shown or not, and each is laid out for it.
TEST_F(SettingsTest, AChosenFontIsTakenAtOnceByEveryWindowAndLaidOut) {
    jov::setMainWindow(nullptr);
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    jov::Windows windows;
    TJOV_menu& main = *windows.JOV_menu;
    main.setGeometry(0, 0, 1280, 960);
    main.show();
    windows.jov_about->showWindow();
    const QSize aboutBefore = windows.jov_about->size();
    QFont chosen("Courier New");
    chosen.setPointSize(20);
    desktop.fontAnswers.push_back(chosen);
    main.chosefontClick();
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();

    for (jov::TaskWindow* w : jov::taskWindows()) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->font().family(), "Courier New");
        EXPECT_EQ(w->font().pointSize(), 20);
    }
    const jov::Scale scale = jov::Scale::of(main);
    ASSERT_GT(scale.factor(), 1.5);
    EXPECT_EQ(main.Btn_Exit->height(), scale(33)) << "the main window is laid out again";
    EXPECT_EQ(main.Btn_Exit->y(), main.height() - scale(100));
    EXPECT_EQ(main.E_font_app->text(), "Courier New");
    EXPECT_EQ(main.E_font_size->text(), "20");
    EXPECT_GT(windows.jov_about->width(), aboutBefore.width()) << "the visible About window grows";
    for (jov::TaskWindow* w : jov::taskWindows())
        w->allowClose();
    jov::setMainWindow(&menu);
}

TEST_F(SettingsTest, TheDialogOpensOnTheFontInUseAndACancelChangesNothing) {
    settings("[Settings]\nFont=Tahoma\nFontSize=16\n");
    menu.FormCreate();
    const std::string before = SettingsFileGuard::read();
    const QFont appBefore = menu.E_font_app->font();
    const QFont sizeBefore = menu.E_font_size->font();
    menu.chosefontClick(); // the recorder cancels
    EXPECT_EQ(desktop.lastInitialFont.family(), "Tahoma");
    EXPECT_EQ(desktop.lastInitialFont.pointSize(), 16);
    EXPECT_EQ(SettingsFileGuard::read(), before) << "nothing written";
    EXPECT_EQ(menu.E_font_app->font(), appBefore);
    EXPECT_EQ(menu.E_font_size->font(), sizeBefore);
    EXPECT_TRUE(menu.font_app.isEmpty());

    // Confirmed unchanged, the choice keeps the font the program used.
    desktop.fontAnswers.push_back(desktop.lastInitialFont);
    menu.chosefontClick();
    QSettings saved(jov::settingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Settings/Font").toString(), "Tahoma");
    EXPECT_EQ(saved.value("Settings/FontSize").toString(), "16");
}

TEST_F(SettingsTest, ACancelBeforeAnySettingsFileCreatesNone) {
    menu.FormCreate();
    menu.chosefontClick();
    EXPECT_EQ(desktop.fontDialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(SettingsFileGuard::path()));
}

TEST_F(SettingsTest, AChosenSizeOutsideFourToNinetySixPointsIsNotSaved) {
    settings("[Settings]\nFont=Tahoma\nFontSize=12\n");
    menu.FormCreate();
    const std::string before = SettingsFileGuard::read();
    for (int size : {3, 97, 1000}) {
        QFont huge("Tahoma");
        huge.setPointSize(size);
        desktop.fontAnswers.push_back(huge);
        desktop.messages.clear();
        menu.chosefontClick();
        ASSERT_EQ(desktop.messages.size(), 1) << size;
        EXPECT_TRUE(desktop.messages[0].contains(QString::number(size))) << desktop.messages[0].toStdString();
        EXPECT_EQ(SettingsFileGuard::read(), before) << size;
        EXPECT_EQ(desktop.lastInitialFont.pointSize(), 12) << "the dialog keeps the font in use";
    }
}

// The file's size and the dialog's are refused by the one range, in the words of each.
TEST_F(SettingsTest, ASizeOutsideTheRangeIsRefusedInTheSameWordsFromTheFileAndTheDialog) {
    settings("[Settings]\nFont=Tahoma\nFontSize=97\n");
    QWidget w;
    try {
        jov::loadFontSettings(w);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The font size '97' (key FontSize of section Settings in " +
                                             jov::settingsFile().string() +
                                             ") is outside 4 to 96 points; the default font is kept.");
    }
    settings("[Settings]\nFont=Tahoma\nFontSize=12\n");
    menu.FormCreate();
    QFont huge("Tahoma");
    huge.setPointSize(97);
    desktop.fontAnswers.push_back(huge);
    desktop.messages.clear();
    menu.chosefontClick();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].toStdString(),
              "The font size 97 is outside 4 to 96 points; the font is not changed.");
}

TEST_F(SettingsTest, AFontNameWithACommaReadsBackWhole) {
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    jov::saveFontSettings("Smith, Bold Condensed", "9");
    std::optional<jov::FontSettings> read = jov::readFontSettings();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->font, "Smith, Bold Condensed");
    EXPECT_EQ(read->fontSize, "9");

    // A file written by hand, with the comma unquoted.
    settings("[Settings]\nFont=Smith, Bold\nFontSize=10\n");
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "Smith, Bold");
    EXPECT_EQ(menu.E_font_size->text(), "10");
}

// The font written through a link to a device would replace the device by a file: the settings file
// is named with what stands there, and the device stays; the replacement itself refuses it too.
TEST_F(SettingsTest, ASettingsFileThatIsNoFileIsNotReplaced) {
    const std::string reason = jov::test::makeNotAFile(dir.file("node"));
    std::filesystem::create_symlink(dir.file("node"), SettingsFileGuard::path());
    desktop.fontAnswers.push_back(QFont("Tahoma", 12));
    menu.chosefont->trigger();
    ASSERT_FALSE(desktop.errors.isEmpty());
    EXPECT_TRUE(desktop.errors.back().contains(QString::fromStdString("it " + reason)))
        << desktop.errors.join("\n").toStdString();
    EXPECT_EQ(jov::replaceFile(SettingsFileGuard::path(), "[Settings]\n"),
              SettingsFileGuard::path().filename().string() + " " + reason);
    EXPECT_TRUE(jov::test::stillNotAFile(dir.file("node")));
    EXPECT_TRUE(std::filesystem::is_symlink(SettingsFileGuard::path()));
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsReportedWithItsPath) {
    // A folder in the way of the file fails the write even for the superuser.
    std::filesystem::create_directory(SettingsFileGuard::path());
    desktop.fontAnswers.push_back(QFont("Tahoma", 12));
    menu.chosefont->trigger();
    ASSERT_EQ(desktop.errors.size(), 1);
    const QString error = desktop.errors[0];
    EXPECT_TRUE(error.contains(jov::settingsFilePath())) << error.toStdString();
    EXPECT_TRUE(error.contains(
        QString::fromStdString(": " + SettingsFileGuard::path().filename().string() + " is a folder, not a file.")))
        << error.toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFileGuard::path()));
}

} // namespace

namespace {

// A working folder named in Latin-1: the bytes "caf" and 0xE9, which are no UTF-8.
const char* const latinFolder = "caf\xe9";

std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SettingsInALatin1Folder, TheFileInTheWorkingDirectoryAllowsTheRead) {
    jov::test::TempWorkdir dir;
    const auto folder = dir.file(latinFolder);
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    jov::test::writeFile(folder / "JOV_Indexes.ini", "");
    jov::test::RecordingDesktop desktop;
    SettingsFileGuard ini;
    SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
    TJOV_menu menu;
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "Tahoma");
    EXPECT_EQ(menu.E_font_size->text(), "12");
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

// The program started from a folder named in Latin-1, with its settings file beside it. The test
// program links itself into such a folder and runs this test there again, as the child.
TEST(SettingsInALatin1Folder, TheFileBesideTheProgramIsReadAndWrittenThere) {
    if (std::getenv("JOV_LATIN1_CHILD")) {
        jov::test::RecordingDesktop desktop;
        TJOV_menu menu;
        menu.FormCreate();
        EXPECT_EQ(menu.E_font_app->text(), "Tahoma");
        EXPECT_EQ(menu.E_font_size->text(), "12");
        QFont courier("Courier New");
        courier.setPointSize(14);
        desktop.fontAnswers.push_back(courier);
        menu.chosefontClick();
        EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
        return;
    }
    jov::test::TempWorkdir dir;
    const auto folder = dir.file(latinFolder);
    std::filesystem::create_directory(folder);
    const auto program = folder / "JOV_Indexes";
    std::error_code ec;
    std::filesystem::create_hard_link("/proc/self/exe", program, ec);
    if (ec)
        std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), program);
    jov::test::writeFile(folder / "JOV_Indexes.ini", "[Settings]\nFont=Tahoma\nFontSize=12\n");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(folder.c_str()) == 0) {
            setenv("JOV_LATIN1_CHILD", "1", 1);
            const std::string filter =
                "--gtest_filter=SettingsInALatin1Folder.TheFileBesideTheProgramIsReadAndWrittenThere";
            execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";

    const std::string written = jov::test::readFile(folder / "JOV_Indexes.ini");
    EXPECT_NE(written.find("Font=Courier New"), std::string::npos) << written;
    EXPECT_NE(written.find("FontSize=14"), std::string::npos) << written;
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{latinFolder}) << "no sibling folder";
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"JOV_Indexes", "JOV_Indexes.ini"}));
}

} // namespace

namespace {

// Every widget inside a window, without the task windows parented to it, which take the font
// when they are shown themselves.
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> all;
    for (QWidget* c : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<jov::TaskWindow*>(c))
            continue;
        all << c << controlsOf(c);
    }
    return all;
}

// Every control of every window, not only the window, in the font of the settings file: a
// control with a font or style sheet of its own would keep the toolkit's small print.
// At every size the settings accept, down to the smallest and up to the largest: the font in use,
// as the font system gives it, is the size asked for.
TEST(SettingsEveryControl, TakesTheFontOfTheSettingsFileAtEverySize) {
    jov::test::TempWorkdir dir;
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    SettingsFileGuard ini;
    for (const int size : {12, jov::minFontSize, 60, jov::maxFontSize}) {
        SCOPED_TRACE(size);
        const QString family = size == 12 ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans");
        SettingsFileGuard::write("[Settings]\nFont=" + family.toStdString() + "\nFontSize=" + std::to_string(size) +
                                 "\n");
        jov::test::RecordingDesktop desktop;
        // The import window asks for a workbook at its showing.
        desktop.fileAnswers.push_back(QStringLiteral(JOV_FIXTURES_DIR "/import_new_issues.xls"));
        jov::Windows windows;
        windows.JOV_menu->setGeometry(50, 50, 1180, 320);
        for (QAction* item : jov::test::taskWindowItems(*windows.JOV_menu))
            item->trigger();
        // The duplicates window has no menu item: the authors window's button shows it.
        windows.authors->Btn_DuplicatesClick();
        EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
        QStringList others; // every control in another font: window, control, class, font
        auto check = [&](const char* view) {
            for (const auto& w : windows.all()) {
                ASSERT_TRUE(w->isVisible() || w.get() == windows.JOV_menu) << w->objectName().toStdString();
                for (QWidget* c : controlsOf(w.get())) {
                    const QFontInfo inUse(c->font());
                    if (c->font().family() == family && c->font().pointSize() == size && inUse.pointSize() == size)
                        continue;
                    const QWidget* named = c;
                    while (named->objectName().isEmpty() || named->objectName().startsWith("qt_"))
                        named = named->parentWidget();
                    others << QString("%1 (%2): %3 (%4%5) in %6 %7, in use %8")
                                  .arg(w->objectName(), view, c->objectName(), c->metaObject()->className(),
                                       named == c ? QString() : " of " + named->objectName(), c->font().family())
                                  .arg(c->font().pointSize())
                                  .arg(inUse.pointSize());
                }
            }
        };
        check("first showing");
        // The query window's grid view and its criteria, and a second showing.
        windows.v_jov_idx_query_g->Btn_BrowseClick();
        check("grid view");
        windows.v_jov_idx_query_g->hide();
        windows.JOV_menu->query_JOV_IndexClick();
        windows.v_jov_idx_query_g->Btn_EntQryClick();
        check("criteria");
        EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
        EXPECT_TRUE(others.isEmpty()) << others.join("\n").toStdString();
        windows.closeDatasets();
    }
}

} // namespace
