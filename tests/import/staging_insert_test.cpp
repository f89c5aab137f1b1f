// The staging insert with bound values against the statement text the log shows: the engine must
// store every column of every row alike, value and storage class, on our staging table and on one
// whose columns a user declared otherwise.
#include "db/database_error.h"
#include "db/table_dataset.h"
#include "import/import_statements.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace jov::test;
namespace imp = jov::import;

namespace {

// Each staged column as typeof:value, one line a row.
std::vector<std::string> staged(Sql& sql) {
    // typeof keeps the integer 2 apart from the text '2', and quote keeps a null apart from the
    // text 'NULL'. Neither gives a null, so the joined line is not lost to an empty column.
    std::string columns;
    for (const char* c : {"line", "issue", "year", "month", "page", "subject", "cod_subject", "author", "cod_author",
                          "key_word", "article_title"})
        columns += std::string(columns.empty() ? "" : " || '|' || ") + "typeof(" + c + ") || ':' || quote(" + c + ")";
    // Ordered by rowid, so line n belongs to the n-th row inserted and the two passes can be
    // compared as they stand.
    return sql.rows("select " + columns + " from csv_index order by rowid;");
}

// A declaration of the staging table. The column types decide how SQLite converts a value on
// storing it, which is why the same rows are tried on several.
struct Shape {
    const char* name;
    std::string create;
    const char* secondRowStart; // its line and issue, as the columns' affinity stores them
};

class StagingInsertTest : public ::testing::TestWithParam<Shape> {};

TEST_P(StagingInsertTest, BoundValuesAreStoredAsTheLoggedTextWouldStoreThem) {
    // Values on which a bound parameter and a literal could part: quotes, blanks, signs,
    // exponents, hexadecimal, the word NULL, and 9223372036854775808, one above the largest 64-bit
    // integer.
    const std::vector<imp::PreviewRow> rows = {
        {"1", "200", "2000", "May", "12", "Clocks", "Bob Smith", "kw", "Title"},
        {"2", " 188,5 ", "1999", "", "", "O'Neil's", "Ann O''Neil", "it's", "'quoted'"},
        {"3", "188.5", "12.0", "1e3", "0x10", "  Spaced  ", "\tTab", " ", ""},
        imp::PreviewRow{}, // empty cells, as views of no text
        {"07", "+190", "Issued", "-3", "3,5", "12", "12.5", "-0", "1,000"},
        {"9223372036854775808", "-.5", "   ", "NULL", "null", "\xC2\xA9 Copyright", "\xC3\xA9", "x", "y"},
    };
    TempWorkdir dir;
    Sql sql(dir.file("JOV_idx.db"));
    sql.exec(GetParam().create);

    // First pass, with the statement text. The comma is the decimal separator here and in the
    // second pass, so " 188,5 " must come out as 188.5 both times.
    for (const auto& row : rows)
        sql.exec(imp::stagingStatement(row, ","));
    const std::vector<std::string> fromText = staged(sql);
    ASSERT_EQ(fromText.size(), rows.size());
    // The same table is emptied and used again, so both passes meet the same column types.
    sql.exec("delete from csv_index;");

    jov::TableDataset staging("Sqlite3DS_csv_index");
    staging.setFileName(dir.file("JOV_idx.db"));
    {
        // The block ends the prepared insert before the dataset that made it is closed.
        auto insert = staging.prepareRepeated(imp::stagingInsert);
        for (const auto& row : rows) {
            const std::string issue = imp::stagedIssue(row[imp::Issue], ",");
            insert.run(imp::stagingValues(row, issue));
        }
    }
    staging.close();
    EXPECT_EQ(staged(sql), fromText);
    // Cuts the second row at its second bar, which leaves line and issue, such as
    // integer:2|real:188.5.
    EXPECT_EQ(fromText[1].substr(0, fromText[1].find('|', fromText[1].find('|') + 1)), GetParam().secondRowStart);
    EXPECT_NE(fromText[3].find("text:''"), std::string::npos) << "an empty cell is an empty text, not NULL";
}

// The untyped table converts nothing, so its '188.5' shows that the import itself trims the issue
// and replaces the comma. In the other two the column makes a number of it.
INSTANTIATE_TEST_SUITE_P(Shapes, StagingInsertTest,
                         ::testing::Values(Shape{"OurTable", imp::createStagingTable, "integer:2|real:188.5"},
                                           Shape{"Untyped",
                                                 "create table csv_index (line, issue, year, month, page, "
                                                 "subject, cod_subject, author, cod_author, key_word, "
                                                 "article_title);",
                                                 "text:'2'|text:'188.5'"},
                                           Shape{"Numeric",
                                                 "create table csv_index (line numeric, issue real, year "
                                                 "int, month blob, page text, subject numeric, cod_subject "
                                                 "text, author real, cod_author int, key_word, "
                                                 "article_title int);",
                                                 "integer:2|real:188.5"}),
                         [](const auto& shape) { return std::string(shape.param.name); });

TEST(StagingInsert, AValueWithANulIsRefusedAndNothingIsStored) {
    TempWorkdir dir;
    Sql sql(dir.file("JOV_idx.db"));
    sql.exec(imp::createStagingTable);
    jov::TableDataset staging("Sqlite3DS_csv_index");
    staging.setFileName(dir.file("JOV_idx.db"));
    auto insert = staging.prepareRepeated(imp::stagingInsert);
    // The length is given because a view made from the literal alone would end at the NUL and hold
    // just "a". The value stands in the author's place.
    const imp::PreviewRow row = {"1", "200", "", "", "", "S", std::string_view("a\0b", 3), "", ""};
    EXPECT_THROW(insert.run(imp::stagingValues(row, "200")), jov::DatabaseError);
    EXPECT_EQ(sql.one("select count(*) from csv_index;"), "0");
}

} // namespace
