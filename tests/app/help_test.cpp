// The help item: the help page is handed to the desktop as a file address, or its absence told.
#include "app/frm_jov_menu.h"
#include "shell/paths.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/temp_workdir.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(Help, MissingFileIsToldWithTheDirectory) {
    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;
    TJOV_menu menu;
    // Goes through the menu's action rather than calling the handler, so the connection between
    // the two is tested as well.
    menu.help->trigger();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0],
              "The Help file doesn't exist in the " + QString::fromStdString(dir.path().string()) + " directory.");
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
}

TEST(Help, ThePageIsOpenedAsAFileAddress) {
    jov::test::TempWorkdir dir;
    std::filesystem::create_directory(dir.file("with blank"));
    // The page is looked for in the working directory, so the move there has to come before the
    // click.
    std::filesystem::current_path(dir.file("with blank"));
    jov::test::writeFile(dir.file("with blank") / "JOV_Indexes_help.htm", "<html></html>");
    jov::test::RecordingDesktop desktop;
    TJOV_menu menu;
    menu.CallBrowserClick();
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    const QUrl url = desktop.openedUrls[0];
    // The address must work both ways: decoded it gives the path with its blank, encoded it
    // carries %20.
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QString::fromStdString((dir.file("with blank") / "JOV_Indexes_help.htm").string()));
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("with%20blank")) << "a proper file URL";
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST(Help, APageThatCannotBeOpenedIsToldWithTheFileAndTheReason) {
    jov::test::TempWorkdir dir;
    jov::test::writeFile(dir.file("JOV_Indexes_help.htm"), "<html></html>");
    jov::test::RecordingDesktop desktop;
    // Makes the desktop report a failure with this reason. The attempt is still recorded in
    // openedUrls, and the message adds its own full stop after the reason.
    desktop.openUrlFailure = "Unable to detect a launcher for 'file:///x'";
    TJOV_menu menu;
    menu.CallBrowserClick();
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0], "The help page " + jov::toQString(dir.file("JOV_Indexes_help.htm")) +
                                       " could not be opened: Unable to detect a launcher for 'file:///x'. Open it "
                                       "in a web browser.");
}

// The lone byte E9 is not valid UTF-8. An address built from the name as text could hold %C3%A9 or
// a replacement character and so point to a file that does not exist.
TEST(Help, InAFolderNamedInLatin1TheAddressNamesTheRealFile) {
    jov::test::TempWorkdir dir;
    const auto folder = dir.file("caf\xe9");
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    jov::test::RecordingDesktop desktop;
    TJOV_menu menu;
    menu.CallBrowserClick();
    ASSERT_EQ(desktop.messages.size(), 1) << "no help file yet";
    EXPECT_EQ(jov::toPath(desktop.messages[0]).native(),
              "The Help file doesn't exist in the " + folder.native() + " directory.");

    // Written while the menu is already open: the second click has to look for the page again
    // instead of relying on the earlier result.
    jov::test::writeFile(folder / "JOV_Indexes_help.htm", "<html></html>");
    menu.CallBrowserClick();
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    const QUrl url = desktop.openedUrls[0];
    EXPECT_TRUE(url.isLocalFile());
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.endsWith("/caf%E9/JOV_Indexes_help.htm")) << encoded.toStdString();
    // Decoded byte by byte, the address is the file's path.
    EXPECT_EQ(QByteArray::fromPercentEncoding(encoded.mid(7)).toStdString(),
              (folder / "JOV_Indexes_help.htm").native());
}

} // namespace
