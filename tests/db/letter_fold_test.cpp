// The table of letters that do not decompose: the text fold and the SQL fold agree on every letter,
// so that the word index (folded in SQL) and the typed words (folded here) meet.

#include "db/connection.h"
#include "db/letter_fold.h"
#include "db/sqlite_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace jov::test {
namespace {

TEST(LetterFoldTest, LettersThatDoNotDecomposeAreReadAsTheirBaseLetters) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Ørsted", "Orsted"},
        {"Bjørn", "Bjorn"},
        {"Łukasz", "Lukasz"},
        {"Straße", "Strasse"},
        {"Æsop", "AEsop"},
        {"Cæsar", "Caesar"},
        {"Œuvre", "OEuvre"},
        {"Þór", "THór"},
        {"Đorđe", "Dorde"},
        {"Kırıkkale", "Kirikkale"},
        {"O’Rourke", "O'Rourke"},
        {"José Müller", "José Müller"}, // these decompose, and keep their marks here
        {"", ""},
        {"plain ascii", "plain ascii"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldLetters(c.text), c.folded) << c.text;
}

TEST(LetterFoldTest, TheSqlFoldGivesTheSameTextForEveryLetterOfTheTable) {
    Connection db = Connection::inMemory("fold");
    std::string all = "x";
    for (const FoldedLetter& f : foldedLetters())
        all += std::string(f.letter) + "-";
    sqlite3_stmt* st = nullptr;
    const std::string q = "select " + foldLettersSql("?1");
    ASSERT_EQ(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, all.c_str(), -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), foldLetters(all));
    sqlite3_finalize(st);
}

// The SQL fold takes the replacements only for a value beyond ASCII: read as a text, every kind of
// value folds as replace() folds it, and a value of ASCII alone stays as it was, type and all.
TEST(LetterFoldTest, TheSqlFoldReadsAsReplaceForEveryKindOfValue) {
    Connection db = Connection::inMemory("fold");
    db.exec("create table t (v); insert into t values (null), (1984), (7.25), ('plain'), ('Ørsted’s'), "
            "('é and ø'), (x'c3b8'), (x'41'), (cast('a' || char(0) || 'ø' as text));");
    std::string replaced = "v";
    for (const FoldedLetter& f : foldedLetters())
        replaced = "replace(" + replaced + ", " + sqlLiteral(f.letter) + ", " + sqlLiteral(f.as) + ")";
    const std::string folded = foldLettersSql("v");
    const std::string q = "select count(*), sum(cast(" + folded + " as text) is cast(" + replaced +
                          " as text)), sum(length(cast(v as blob)) <> length(v) or " + folded + " is v) from t";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 1), sqlite3_column_int(st, 0) - 1) << "all but the blob of ø, which stays";
    EXPECT_EQ(sqlite3_column_int(st, 2), sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
}

// Each byte of a folded text knows the byte of the text it came from, so that a word found in the
// folded text is marked in the text as stored.
TEST(LetterFoldTest, TheFoldedTextMapsBackToTheText) {
    const std::string text = "Stra\xC3\x9F"
                             "e \xC3\x98rsted";
    const FoldedText f = foldLettersMapped(text);
    EXPECT_EQ(f.text, "Strasse Orsted");
    ASSERT_EQ(f.origin.size(), f.text.size() + 1);
    EXPECT_EQ(f.origin[4], 4u); // s of ß
    EXPECT_EQ(f.origin[5], 4u); // the second s of ß
    EXPECT_EQ(f.origin[6], 6u); // e
    EXPECT_EQ(f.origin[8], 8u); // O of Ø
    EXPECT_EQ(f.origin[9], 10u);
    EXPECT_EQ(f.origin.back(), text.size());
}

} // namespace
} // namespace jov::test
