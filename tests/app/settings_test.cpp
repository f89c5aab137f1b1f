// The settings file and the application font: loading into every window, the font choice and
// the save, and the conversion of the size.
#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "shell/settings.h"
#include "db/schema.h"
#include "import/frm_jov_import_dbf.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/app/app_support.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using jov::test::SettingsFileGuard;

// Checks how a font name and size travel from the ini file beside the executable into the windows,
// and back through the font dialog. A test writes that file, puts JOV_Indexes.ini in the working
// directory to let it be read, then calls FormCreate() or showWindow() and compares fonts, edit
// texts and recorded errors. The fixture's members are built in their order, so the working
// directory, the recorder and the file guard stand before menu is made and outlast it. The
// recorder plays the user: queued answers feed the dialogs, and messages land in desktop.errors.
struct SettingsTest : ::testing::Test {
    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    SettingsFileGuard ini;
    TJOV_menu menu;
    SettingsTest() { jov::setMainWindow(&menu); }
    // A destructor's body runs before the members are destroyed, so the main window is unset while
    // menu still exists.
    ~SettingsTest() override { jov::setMainWindow(nullptr); }

    // The settings file beside the program, and the name in the working directory that lets it be read.
    void settings(const std::string& text) {
        SettingsFileGuard::write(text);
        jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    }
};

TEST(SettingsFilePath, IsTheExecutablesPathWithIni) {
    const QString exe = QCoreApplication::applicationFilePath();
    // The ini name is derived from the executable's, so this test holds only while the test
    // program is called app_tests.
    EXPECT_TRUE(exe.endsWith("/app_tests"));
    EXPECT_EQ(jov::settingsFilePath(), QCoreApplication::applicationDirPath() + "/app_tests.ini");
}

TEST(FontSize, ConvertsLikeTheNumberConversion) {
    // Leading blanks, a sign and leading zeros are accepted, and a leading zero does not mean
    // octal: "007" gives 7.
    const std::pair<const char*, int> good[] = {{"12", 12}, {"  12", 12}, {"+12", 12}, {"-3", -3}, {"007", 7}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(jov::parseFontSize(QString::fromUtf8(text)), value) << text;
    // A blank is refused after the number although it is accepted before it. The last text is all
    // digits but too large for a 32-bit int, so overflow must throw and not wrap round.
    const char* bad[] = {"", "12pt", "12 ", "1 2", "+", "-", " ", "twelve", "12.5", "99999999999"};
    for (const char* text : bad)
        EXPECT_THROW(jov::parseFontSize(QString::fromUtf8(text)), std::runtime_error) << "'" << text << "'";
    // The loop above already demands a throw for this text, so this block has just the wording to
    // check.
    try {
        jov::parseFontSize("12pt");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'12pt' is not a valid integer value");
    }
}

TEST(FontSize, PixelsBecomePointsAtTheScreenResolution) {
    // Points are pixels * 72 / dots per inch: 15 * 72 / 96 is 11.25 and gives 11, 15 * 72 / 120 is
    // 9, and at 72 dots per inch the number stays as it is.
    EXPECT_EQ(jov::pixelsToPoints(15, 96), 11);
    EXPECT_EQ(jov::pixelsToPoints(16, 96), 12);
    EXPECT_EQ(jov::pixelsToPoints(15, 120), 9);
    EXPECT_EQ(jov::pixelsToPoints(20, 72), 20);
}

TEST_F(SettingsTest, WithoutTheFileInTheWorkingDirectoryNothingIsRead) {
    // Written through the guard and not through settings(), which would also create
    // JOV_Indexes.ini and so allow the read.
    SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
    const QFont before = menu.font();
    menu.FormCreate();
    // Each edit starts with its own name as its text, so finding that name again shows that
    // nothing was filled in.
    EXPECT_EQ(menu.E_font_app->text(), "E_font_app");
    EXPECT_EQ(menu.E_font_size->text(), "E_font_size");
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
    // The two files hold different fonts and sizes, so the values found below tell which one was
    // read.
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "[Settings]\nFont=Courier\nFontSize=30\n");
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "Tahoma");
    EXPECT_EQ(menu.E_font_size->text(), "12");
    EXPECT_EQ(menu.font().family(), "Tahoma");
    EXPECT_EQ(menu.font().pointSize(), 12);

    Tauthors authors(&menu);
    // Drops whatever creating the window reported, so the check below covers the showing alone.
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
    // The vector is local to the test body, so its windows are destroyed before the fixture's
    // menu, which most of them are given.
    std::vector<std::unique_ptr<jov::TaskWindow>> windows;
    windows.push_back(std::make_unique<Tauthors>(&menu));
    windows.push_back(std::make_unique<Tsubjects>(&menu));
    windows.push_back(std::make_unique<Tjov_idx>(&menu));
    windows.push_back(std::make_unique<Tjov_about>());
    windows.push_back(std::make_unique<Tjov_import_dbf>(&menu));
    windows.push_back(std::make_unique<Tv_jov_idx_query_g>(&menu));
    // The import window applies the settings last, after it has previewed a workbook.
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    // One workbook for each of the import window's two showings in the loop.
    for (int i = 0; i < 2; ++i)
        desktop.fileAnswers.push_back(QStringLiteral(JOV_FIXTURES_DIR "/import_new_issues.xls"));
    for (auto& w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->showWindow();
        EXPECT_EQ(w->font().family(), "Tahoma");
        EXPECT_EQ(w->font().pointSize(), 12);
        // The settings are applied on showing, so the window is hidden first to make the next call
        // a new showing.
        w->hide();
        // A change of the file reaches the window at its next showing.
        SettingsFileGuard::write("[Settings]\nFont=Courier New\nFontSize=14\n");
        w->showWindow();
        EXPECT_EQ(w->font().family(), "Courier New");
        EXPECT_EQ(w->font().pointSize(), 14);
        // Puts the first font back, because the next window in the loop expects Tahoma 12 at its
        // first showing.
        SettingsFileGuard::write("[Settings]\nFont=Tahoma\nFontSize=12\n");
        w->allowClose();
    }
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("\n").toStdString();
}

TEST_F(SettingsTest, ASizeThatIsNoWholeNumberFailsAfterTheNameIsApplied) {
    // A size with trailing text, an empty size and a missing FontSize line must fail alike.
    for (const char* size : {"FontSize=12pt\n", "FontSize=\n", ""}) {
        SCOPED_TRACE(size);
        settings(std::string("[Settings]\nFont=Tahoma\n") + size);
        // Each round takes a fresh main window, so a font applied in the round before cannot make
        // the family check pass.
        TJOV_menu m;
        jov::setMainWindow(&m);
        const int sizeBefore = m.font().pointSize();
        // Called directly, FormCreate() lets the exception out to its caller, while showWindow()
        // below turns the same failure into a report.
        EXPECT_THROW(m.FormCreate(), std::runtime_error);
        EXPECT_EQ(m.font().family(), "Tahoma");
        EXPECT_EQ(m.font().pointSize(), sizeBefore);
        // The edits still hold their starting texts although the family has changed, so they are
        // filled after the size has been accepted.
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
        EXPECT_EQ(authors.font().family(), "Tahoma");
        authors.allowClose();
        // m goes at the end of this round, so the fixture's window must be the main one again
        // before that.
        jov::setMainWindow(&menu);
    }
}

TEST_F(SettingsTest, AnEmptyFontNameIsAppliedAsRead) {
    // Without a Font line the name reads as empty. The edit then shows an empty text and not its
    // starting one, so no default name is put in.
    settings("[Settings]\nFontSize=14\n");
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "");
    EXPECT_EQ(menu.E_font_size->text(), "14");
}

TEST_F(SettingsTest, ConfirmedChoiceIsSavedAndTakenByTheNextShowing) {
    // There is no need of it for saving, but the authors window below reads the saved font back
    // and can do so only with this file present.
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    QFont courier("Courier New");
    courier.setPointSize(14);
    desktop.fontAnswers.push_back(courier);
    const QFont mainBefore = menu.font();
    menu.chosefontClick();

    EXPECT_EQ(desktop.fontDialogs, 1);
    // No font has been confirmed yet, so the dialog opens at its built-in start, Arial at 15
    // pixels.
    EXPECT_EQ(desktop.lastInitialFont.family(), "Arial");
    EXPECT_EQ(desktop.lastInitialFont.pixelSize(), 15);
    QSettings saved(jov::settingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Settings/Font").toString(), "Courier New");
    EXPECT_EQ(saved.value("Settings/FontSize").toString(), "14");
    EXPECT_EQ(menu.font_app, "Courier New");
    EXPECT_EQ(menu.font_size, "14");

    // The main window keeps its font and its texts: the edits show the old texts in the new font.
    EXPECT_EQ(menu.font(), mainBefore);
    EXPECT_EQ(menu.E_font_app->text(), "E_font_app");
    EXPECT_EQ(menu.E_font_app->font().family(), "Courier New");
    EXPECT_EQ(menu.E_font_size->font().pointSize(), 14);

    Tauthors authors(&menu);
    desktop.errors.clear();
    authors.showWindow();
    EXPECT_EQ(authors.font().family(), "Courier New");
    EXPECT_EQ(authors.font().pointSize(), 14);

    // The dialog starts at the last confirmed font; cancelled now, it saves that choice again:
    // the name the edit shows its text in, and the dialog's size.
    jov::saveFontSettings("Other", "9");
    // The one queued answer was used by the first call, so the recorder cancels this time. "Other"
    // and 9 were put in the file just before, so finding Courier New and 14 shows that a cancelled
    // dialog writes as well.
    menu.chosefontClick();
    EXPECT_EQ(desktop.lastInitialFont.family(), "Courier New");
    QSettings again(jov::settingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(again.value("Settings/Font").toString(), "Courier New");
    EXPECT_EQ(again.value("Settings/FontSize").toString(), "14");
    authors.allowClose();
}

TEST_F(SettingsTest, CancelledDialogAtFirstUseSavesTheCurrentNameAndTheStartingSize) {
    settings("[Settings]\nFont=Tahoma\nFontSize=12\n");
    menu.FormCreate();
    menu.chosefontClick(); // the recorder cancels
    // Arial of 15 pixels is 11 points at 96 dots per inch.
    const int expected = jov::pixelsToPoints(15, desktop.screenDotsPerInch());
    QSettings saved(jov::settingsFilePath(), QSettings::IniFormat);
    // The saved pair has two sources: the name is the one loaded from the file, the size is the
    // one the dialog opened with, so the file's 12 is replaced.
    EXPECT_EQ(saved.value("Settings/Font").toString(), "Tahoma");
    EXPECT_EQ(saved.value("Settings/FontSize").toString(), QString::number(expected));
    // The expected size comes from pixelsToPoints() itself, so the literal checks that function
    // too where the resolution is known.
    if (desktop.screenDotsPerInch() == 96) {
        EXPECT_EQ(expected, 11);
    }
}

TEST_F(SettingsTest, AFontNameWithACommaReadsBackWhole) {
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    // In QSettings' ini format an unquoted comma splits a value into a list, and a list of two has
    // an empty toString(). The name must come back as one text all the same.
    jov::saveFontSettings("Smith, Bold Condensed", "9");
    std::optional<jov::FontSettings> read = jov::readFontSettings();
    // Stops the test here when nothing was read, since the lines below dereference the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->font, "Smith, Bold Condensed");
    EXPECT_EQ(read->fontSize, "9");

    // A file written by hand, with the comma unquoted.
    settings("[Settings]\nFont=Smith, Bold\nFontSize=10\n");
    menu.FormCreate();
    EXPECT_EQ(menu.E_font_app->text(), "Smith, Bold");
    EXPECT_EQ(menu.E_font_size->text(), "10");
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsReportedWithItsPath) {
    // A folder in the way of the file fails the write even for the superuser.
    std::filesystem::create_directory(SettingsFileGuard::path());
    // Triggered through the menu item, because the failure is expected in the error report and not
    // as an exception here. No font is queued, so the dialog is cancelled, and saving after a
    // cancel is what meets the folder.
    menu.chosefont->trigger();
    ASSERT_EQ(desktop.errors.size(), 1);
    const QString error = desktop.errors[0];
    EXPECT_TRUE(error.contains(jov::settingsFilePath())) << error.toStdString();
    EXPECT_TRUE(error.contains("folder of that name")) << error.toStdString();
    // The failed save must leave the folder in place and not replace it with a file.
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFileGuard::path()));
}

} // namespace
