// A text of the user's as messages and logs show it: every control character a visible escape.

#include "db/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleText, EveryControlCharacterIsAnEscapeAndEverythingElseStays) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Quentin Brass", "Quentin Brass"},
        {"nul\0inside"s, "nul\\0inside"},
        {"\0"s, "\\0"},
        {"ends in a NUL\0"s, "ends in a NUL\\0"},
        {"esc\x1B[1m", "esc\\x1B[1m"},
        {"tab\tline\nreturn\r", "tab\\tline\\nreturn\\r"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
        {"next line \xC2\x85 here", "next line \\u0085 here"},
        {"\xC2\x9F\xC2\xA0", "\\u009F\xC2\xA0"},                        // a no-break space is no control character
        {"Müller Ærø 日本語 😀", "Müller Ærø 日本語 😀"},                 // other scripts stay
        {"C:\\dir", "C:\\dir"},                                         // a backslash of the text stays as it is
        {"latin-1 \xE9 and a cut \xC2", "latin-1 \xE9 and a cut \xC2"}, // bytes that are no UTF-8 stay
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(jov::visibleText(text), shown) << shown;
}

TEST(VisibleText, TwoNamesThatDifferByAControlCharacterReadAsTwo) {
    using namespace std::string_literals;
    EXPECT_NE(jov::visibleText("nul inside"), jov::visibleText("nul\0inside"s));
    EXPECT_NE(jov::visibleText("a\nb"), jov::visibleText("a\rb"));
}

} // namespace
