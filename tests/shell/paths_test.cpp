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
