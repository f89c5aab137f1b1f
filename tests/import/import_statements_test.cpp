// The pieces the run builds from a preview row: the number rule, the staging statement and the
// marker lines. Text in, text out.
#include "import/import_statements.h"

#include <gtest/gtest.h>

#include <optional>

namespace imp = jov::import;

namespace {

// Table and single-call checks pin down how a row of text fields becomes numbers, an SQL insert
// and marker lines. The number reader is checked first, then the issue text that applies the same
// decimal separator, and then the statement, which takes that separator along with the whole row.
// Marker lines and the blank-row test depend on the row alone. No state is shared, so the tests
// can run in any order.
TEST(NumberRule, SignDigitsAndOneSeparatorWithBlanksAround) {
    struct Case {
        const char* text;
        const char* decimalPoint;
        std::optional<double> value;
    };
    // An empty optional means the whole text was refused, which keeps "" distinct from a real 0.
    // With "," as separator, "1,000.5" fails because comma and point both count, making two
    // separators; grouping is not understood.
    const Case cases[] = {
        {"188", ".", 188},
        {"  188\t", ".", 188},
        {"+188", ".", 188},
        {"-3", ".", -3},
        {"188.5", ".", 188.5},
        {"188,5", ",", 188.5},
        {"188.5", ",", 188.5}, // a point is always a separator
        {"1000", ".", 1000},
        {".5", ".", 0.5},
        {"5.", ".", 5},
        {"007", ".", 7},
        {"188,5", ".", std::nullopt},
        {"1,000.5", ",", std::nullopt},
        {"1.2.3", ".", std::nullopt},
        {"", ".", std::nullopt},
        {"  ", ".", std::nullopt},
        {"+", ".", std::nullopt},
        {".", ".", std::nullopt},
        {"1e5", ".", std::nullopt},
        {"inf", ".", std::nullopt},
        {"nan", ".", std::nullopt},
        {"0x1A", ".", std::nullopt},
        {"1 000", ".", std::nullopt},
        {"12a", ".", std::nullopt},
        {"--1", ".", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' with '" + c.decimalPoint + "'");
        // Exact comparison of doubles works here because the fractions used, .5 in each case, have
        // exact binary forms. A case such as 0.1 would depend on rounding.
        EXPECT_EQ(imp::readNumber(c.text, c.decimalPoint), c.value);
    }
}

TEST(NumberRule, TheStagedIssueIsANumberWithAPoint) {
    EXPECT_EQ(imp::stagedIssue("188,5", ","), "188.5");
    EXPECT_EQ(imp::stagedIssue(" 188 ", "."), "188");
    EXPECT_EQ(imp::stagedIssue("188", ","), "188");
    EXPECT_EQ(imp::stagedIssue("n/a", "."), "n/a") << "any other text as it is";
}

// Nine fields become eleven literals: a '0' follows the sixth and the seventh field.
TEST(StagingStatement, ElevenLiteralsWithApostrophesDoubled) {
    const imp::PreviewRow row = {"1", "188", "1990", "May", "", "O'Brien's", "Ann \"A\" O'Neil", "", "It's"};
    EXPECT_EQ(imp::stagingStatement(row, "."),
              "insert into csv_index values('1','188','1990','May','','O''Brien''s','0','Ann \"A\" O''Neil','0','',"
              "'It''s');");
    EXPECT_EQ(imp::sqlLiteral(""), "''");
    // Two apostrophes double to four, and the enclosing pair makes six.
    EXPECT_EQ(imp::sqlLiteral("''"), "''''''");
}

TEST(MarkerLines, FourTestsInTheirOrder) {
    struct Case {
        const char* subject;
        const char* author;
        const char* keyWord;
        std::vector<std::string> lines;
    };
    // Matching is case-sensitive, and a line carries the whole field, not just the matched part.
    // One key word can yield both 7 and 7A.
    const Case cases[] = {
        {"", "", "", {}},
        {"Copyright \xC2\xA9 2020", "", "", {"Coluna 5:  Copyright \xC2\xA9 2020"}},
        {"Copyright (c)", "", "", {}},
        {"copyright \xC2\xA9", "", "", {}},
        {"", "Arno Kestle", "", {"Coluna 6:  Arno Kestle"}},
        {"", "", "Chicago; Arno Kestle", {"Coluna 7:  Chicago; Arno Kestle", "Coluna 7A:  Chicago; Arno Kestle"}},
        {"", "", "chicago", {}},
        {"Copyright \xC2\xA9",
         "Arno Kestle",
         "Chicago",
         {"Coluna 5:  Copyright \xC2\xA9", "Coluna 6:  Arno Kestle", "Coluna 7:  Chicago"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + "/" + c.author + "/" + c.keyWord);
        imp::PreviewRow row{};
        row[imp::Subject] = c.subject;
        row[imp::Author] = c.author;
        row[imp::KeyWord] = c.keyWord;
        EXPECT_EQ(imp::markerLines(row), c.lines);
    }
}

TEST(EmptyRow, AllNineFieldsBlank) {
    imp::PreviewRow row{};
    EXPECT_TRUE(imp::isEmptyRow(row));
    row[imp::Page] = "  ";
    EXPECT_TRUE(imp::isEmptyRow(row));
    // Page still holds blanks, so the title alone makes the row count as filled.
    row[imp::ArticleTitle] = "x";
    EXPECT_FALSE(imp::isEmptyRow(row));
}

} // namespace
