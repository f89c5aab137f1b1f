// The one string literal of every statement built as text: its exact texts, and that the engine
// reads each back as the very text it was made from.

#include "db/sqlite_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>

namespace jov {
namespace {

// Both expected texts are written out by hand, so the functions under test are not checked against
// their own results.
struct LiteralCase {
    std::string text;
    std::string literal;  // sqlLiteral(text)
    std::string contains; // containsLiteral(text)
};

// A lone apostrophe is doubled and then enclosed by two more, which makes four. Double quotes,
// percent signs, underscores, backslashes and the bytes of UTF-8 letters pass through unchanged.
const LiteralCase literalCases[] = {
    {"", "''", "'%%'"},
    {"Bob", "'Bob'", "'%Bob%'"},
    {"'", "''''", "'%''%'"},
    {"O'Brien", "'O''Brien'", "'%O''Brien%'"},
    {"'';--", "''''';--'", "'%'''';--%'"},
    {"a\"b%_\\", "'a\"b%_\\'", "'%a\"b%_\\%'"},
    {"Jos\xc3\xa9", "'Jos\xc3\xa9'", "'%Jos\xc3\xa9%'"},
};

TEST(SqlLiteral, DoublesEveryApostropheAndNothingElse) {
    for (const LiteralCase& c : literalCases) {
        EXPECT_EQ(sqlLiteral(c.text), c.literal) << c.text;
        EXPECT_EQ(containsLiteral(c.text), c.contains) << c.text;
    }
}

TEST(SqlLiteral, TheEngineReadsTheTextBack) {
    // A database in memory is enough, as the statements select a literal and read no table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const LiteralCase& c : literalCases) {
        const std::pair<std::string, std::string> literals[] = {{sqlLiteral(c.text), c.text},
                                                                {containsLiteral(c.text), "%" + c.text + "%"}};
        for (const auto& [literal, expected] : literals) {
            const std::string sql = "select " + literal + ";";
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr), SQLITE_OK) << sql;
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sql;
            const auto* read = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // The string is copied before the next step, which ends the life of the engine's
            // pointer. Its length comes from the engine, so the whole value is compared.
            EXPECT_EQ(std::string(read, sqlite3_column_bytes(st, 0)), expected) << sql;
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
            // Each statement is finalized before the next is prepared; sqlite3_close refuses to
            // close a connection that still has one.
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
}

} // namespace
} // namespace jov
