// The table of letters that do not decompose: the text fold and the SQL fold agree on every letter,
// so that the word index (folded in SQL) and the typed words (folded here) meet.

#include "db/connection.h"
#include "db/letter_fold.h"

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

} // namespace
} // namespace jov::test
