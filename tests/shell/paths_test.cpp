// The crossing between file-system paths and Qt's strings: every path's bytes come back as they
// were, whatever their encoding.
#include "shell/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Paths, EveryPathsBytesComeBackAsTheyWere) {
    const std::string cases[] = {
        "/tmp/index",
        "/tmp/caf\xc3\xa9",           // UTF-8
        "/tmp/caf\xe9",               // Latin-1
        "/tmp/caf\xe9/\xc3\xa9t\xe9", // both in one path
        "/tmp/\x80",                  // a stray continuation byte
        "/tmp/\xc3",                  // a cut sequence
        "/tmp/\xc0\xaf",              // an overlong form of '/'
        "/tmp/\xed\xa0\x80",          // a surrogate encoded as UTF-8
        "/tmp/\xf4\x90\x80\x80",      // above U+10FFFF
        "/tmp/\xff\xfe",
        "/tmp/\xf0\x9f\x94\xa7 tools", // outside the basic plane
        "",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::filesystem::path p(bytes);
        EXPECT_EQ(jov::toPath(jov::toQString(p)).native(), bytes);
    }
}

TEST(Paths, ValidUtf8IsReadAsItsCharactersAndOtherBytesStandApart) {
    EXPECT_EQ(jov::toQString("/tmp/caf\xc3\xa9"), QStringLiteral(u"/tmp/café"));
    EXPECT_EQ(jov::toQString("/tmp/\xf0\x9f\x94\xa7"), QString::fromUtf8("/tmp/\xf0\x9f\x94\xa7"));
    // A Latin-1 name and its UTF-8 spelling are different folders, and stay different.
    const QString latin = jov::toQString("/tmp/caf\xe9");
    EXPECT_NE(latin, QStringLiteral(u"/tmp/café"));
    EXPECT_EQ(latin.size(), 9);
    EXPECT_TRUE(latin.startsWith("/tmp/caf"));
    EXPECT_FALSE(latin.contains(QChar(0xFFFD))) << "not the replacement character Qt's decoders give";
    // What a user types becomes UTF-8.
    EXPECT_EQ(jov::toPath(QStringLiteral(u"/tmp/café")).native(), "/tmp/caf\xc3\xa9");
}

} // namespace

#include "tests/common/temp_workdir.h"

#include <QFile>

namespace {

// A path a dialog gives back names the file the user meant: in a folder whose name is no UTF-8 too,
// which the toolkit sees only as its lossy decoding, and for a name relative to the working folder.
TEST(Paths, ADialogsPathNamesTheFileInTheFolderItStartedIn) {
    jov::test::TempWorkdir dir;
    const std::filesystem::path latin = dir.file("caf\xe9");
    std::filesystem::create_directories(latin / "sub");
    std::filesystem::create_directory(dir.file("other"));
    std::filesystem::current_path(latin);
    const QString seen = QFile::decodeName(QByteArray::fromStdString(latin.native()));
    ASSERT_TRUE(seen.contains(QChar(0xFFFD))) << "the toolkit's view of the folder";
    const struct {
        const char* what;
        QString chosen;
        std::filesystem::path path;
    } cases[] = {
        {"the folder's bytes", jov::toQString(latin / "r.xlsx"), latin / "r.xlsx"},
        {"as the toolkit saw the folder", seen + "/r.xlsx", latin / "r.xlsx"},
        {"in a folder inside it", seen + "/sub/r.xlsx", latin / "sub" / "r.xlsx"},
        {"a bare name", "r.xlsx", latin / "r.xlsx"},
        {"relative to the working folder", "./sub/r.xlsx", latin / "sub" / "r.xlsx"},
        {"another folder", jov::toQString(dir.file("other/r.xlsx")), dir.file("other/r.xlsx")},
        {"a folder that is not there", "/no/such/folder/r.xlsx", "/no/such/folder/r.xlsx"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jov::dialogPath(c.chosen, latin).native(), c.path.native()) << c.what;
    std::filesystem::current_path(dir.path());
}

} // namespace
