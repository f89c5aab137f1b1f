// The word index's rank on the program's connections (db/word_rank.h): the engine's own bm25 to the
// last bit, however a line's texts are written (every letter that the view folds, accents that
// combine, punctuation, other alphabets, bytes that are no UTF-8, numbers, blobs, nothing), with its
// texts taken from the tables or from the view, on our schema's file and on one made by hand; and the
// fold that the program's own statements index many lines with, the view's to the byte.

#include "db/connection.h"
#include "db/letter_fold.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/word_index.h"
#include "db/word_rank.h"
#include "tests/common/word_index_check.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using jov::test::Sql;
using jov::test::TempWorkdir;

namespace {

std::string hexOf(std::string_view bytes) {
    std::string out;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

// A text of the given bytes as SQL, kept as a text even where they are no UTF-8.
std::string textOf(std::string_view bytes) {
    return "cast(x'" + hexOf(bytes) + "' as text)";
}

std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A character, or a run of bytes, where it begins a word, carries one on and stands alone: the three
// give a different count of words for a letter, a combining accent and a separator.
std::string around(std::string_view x) {
    const std::string c(x);
    return "zz a" + c + "b" + c + "c " + c;
}

// What lines are written with: every letter the view folds with its capital, characters of every kind
// the engine knows, and bytes that no UTF-8 reader agrees on.
std::vector<std::string> characters() {
    std::vector<std::string> out;
    for (const jov::FoldedLetter& f : jov::foldedLetters())
        out.emplace_back(f.letter);
    for (char32_t c : {U'\u2019', U'\u201C', U'\u2013', U'\u2014', U'\u00A0',     U'\u0301',     U'\u00B2', U'\u00BD',
                       U'\u00B5', U'\u00AA', U'\u00D7', U'\u00BF', U'\u00AB',     U'\u03B1',     U'\u0416', U'\u05D0',
                       U'\u0628', U'\u4E2D', U'\u3000', U'\uFF21', U'\U0001F600', U'\U00010400', U'\u00E9'})
        out.push_back(utf8Of(c));
    out.push_back("e\xCC\x81");
    for (const char* bad : {"\x80", "\xBF", "\xC3",
                            "\xC3"
                            "a",
                            "\xC3\xB8\x80", "\xC3\xB8\x80\x80\x80\x80", "\xC0\x80", "\xE2\x80", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xFF", "\xF8\x88\x80\x80\x80", "\xE2\x80\x99\x80"})
        out.emplace_back(bad);
    out.push_back(std::string("a\0b", 3));
    return out;
}

// A file with lines of those texts in every column, beside lines that share no word with them.
struct RankFile {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    explicit RankFile(bool handMade, const std::vector<std::string>& texts) {
        if (!handMade)
            jov::createIndexDatabase(path);
        else
            Sql(path).exec(std::string(jov::test::handMadeIndexTables) +
                           "create view v_jov_idx as select i.pk_jov_idx, i.line, i.issue, i.year, i.month, "
                           "i.page, a.author_name, s.subject, i.key_word, i.article_title, i.notes from jov_idx i "
                           "join authors a on a.pk_authors = i.cod_author join subjects s on s.pk_subjects = "
                           "i.cod_subject;");
        std::string sql = "begin; insert into authors values (1, 'Ørsted Œuvre', null), (2, 'zz Łukasz', null), "
                          "(3, x'7A7A20C3B8', null), (4, 123, null);"
                          "insert into subjects values (1, 'Straße', null), (2, 'zz', null), (3, 7.25, null);"
                          "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, article_title, key_word, "
                          "notes) values ";
        int key = 0;
        for (const std::string& t : texts) {
            ++key;
            sql += (key > 1 ? ", (" : "(") + std::to_string(key) + ", " + std::to_string(key) + ", " +
                   std::to_string(1 + key % 5) + ", " + std::to_string(1 + key % 4) + ", " + textOf(around(t)) + ", " +
                   (key % 3 ? textOf(t) : "x'" + hexOf(around(t)) + "'") + ", " +
                   (key % 2 ? "null" : textOf(t + " zz " + t)) + ")";
        }
        sql += ", (100000, 1, 1, 1, 'zz', 12, 7.5), (100001, 2, null, null, null, null, null), (100002, 3, 9, 9, '', "
               "'', 'zz')";
        sql += "; with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
               std::to_string(texts.size()) +
               ") insert into jov_idx (line, cod_author, article_title) select i, 1, 'Plain lathe work ' || i from n;";
        Sql(path).exec(sql + "commit;");
        jov::Connection c(path, jov::Connection::Mode::ReadWrite, "test");
        jov::buildWordIndex(c);
    }
};

// For every row that match finds: the engine's bm25, ours with the texts of the tables, and ours
// with the texts of the view where it shows the line.
struct Ranked {
    std::int64_t key = 0;
    double engine = 0, tables = 0, view = 0;
    bool shown = false;
};

std::vector<Ranked> ranks(const std::filesystem::path& file, const std::string& match) {
    jov::Connection c(file, jov::Connection::Mode::ReadOnly, "test");
    jov::Query q(
        c,
        "select jovapp_words.rowid, " + std::string(jov::wordIndexEngineRank) + ", " +
            jov::wordIndexRankOf(jov::wordIndexHits, "j.article_title, j.key_word, j.notes, a.author_name, s.subject") +
            ", " +
            jov::wordIndexRankOf(jov::wordIndexHits, "v.article_title, v.key_word, v.notes, v.author_name, v.subject") +
            ", v.pk_jov_idx is not null from jovapp_words join jov_idx j on j.pk_jov_idx = "
            "jovapp_words.rowid left join authors a on a.pk_authors = j.cod_author left join subjects s on "
            "s.pk_subjects = j.cod_subject left join v_jov_idx v on v.pk_jov_idx = j.pk_jov_idx where "
            "jovapp_words match ?1",
        "test");
    q.bind(match);
    std::vector<Ranked> out;
    while (q.step())
        out.push_back({q.integer(0), sqlite3_column_double(q.get(), 1), jov::rankOfKey(q.integer(2)),
                       jov::rankOfKey(q.integer(3)), q.integer(4) != 0});
    return out;
}

void expectTheEnginesRanks(const std::filesystem::path& file, const std::vector<std::string>& matches,
                           const std::vector<std::string>& texts) {
    for (const std::string& match : matches) {
        SCOPED_TRACE(match);
        const std::vector<Ranked> found = ranks(file, match);
        EXPECT_FALSE(found.empty());
        for (const Ranked& r : found) {
            const std::string text = r.key >= 1 && r.key <= static_cast<std::int64_t>(texts.size())
                                         ? hexOf(texts[static_cast<std::size_t>(r.key - 1)])
                                         : "";
            EXPECT_EQ(r.tables, r.engine) << "line " << r.key << ", written with " << text;
            if (r.shown) {
                EXPECT_EQ(r.view, r.engine) << "line " << r.key << ", written with " << text;
            }
        }
    }
}

const std::vector<std::string> matches = {
    "zz",       "\"zz\" \"a\"*", "zz OR lathe",     "article_title : zz",
    "\"zz a\"", "lathe NOT zz",  "(zz OR c) AND b", "key_word : c*",
    "orsted",   "a* b* c*",
};

class WordRank : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Files, WordRank, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "HandMade" : "Schema"; });

TEST_P(WordRank, IsTheEnginesBm25ForEveryKindOfText) {
    const std::vector<std::string> texts = characters();
    RankFile f(GetParam(), texts);
    expectTheEnginesRanks(f.path, matches, texts);
    // The program's connection made the index with its own fold: what the view gives, to the byte.
    EXPECT_EQ(jov::test::wordIndexOutOfStep(f.path), "");
}

// Every character whose kind the rank knows without the engine, where it begins a word, carries one
// on and stands alone.
TEST_P(WordRank, IsTheEnginesBm25ForEveryCharacterItReadsItself) {
    std::vector<std::string> texts;
    for (const auto& [from, to] : {std::pair<char32_t, char32_t>{0x01, 0x800}, {0x1E00, 0x2100}})
        for (char32_t c = from; c < to; ++c)
            texts.push_back(utf8Of(c));
    RankFile f(GetParam(), texts);
    expectTheEnginesRanks(f.path, {"zz", "zz OR lathe"}, texts);
}

// Texts of ASCII alone, read eight bytes at a time: every character at the last place of the eight
// and the first of the next, and words that end and begin at every place of them.
TEST_P(WordRank, IsTheEnginesBm25ForAsciiWordsAcrossEightBytes) {
    std::vector<std::string> texts;
    for (int code = 1; code < 0x80; ++code) {
        const char c = static_cast<char>(code);
        texts.push_back(std::string("abcdefg") + c + c + "hijklm" + c + "nop");
    }
    for (std::size_t n = 0; n <= 17; ++n)
        texts.push_back(std::string(n, 'q') + " 9" + std::string(17 - n, 'Z') + "-" + std::string(n, '7'));
    RankFile f(GetParam(), texts);
    expectTheEnginesRanks(f.path, {"zz", "zz OR lathe"}, texts);
}

// The integers of the ranks sort as the ranks: from the worst that bm25 gives to the best.
TEST(WordRank, KeysSortAsTheRanks) {
    const double ranks[] = {-1e300, -12.5, -1.0, -0.5, -1e-300, -0.0, 0.0, 1e-300, 2.0};
    for (std::size_t i = 0; i < std::size(ranks); ++i) {
        EXPECT_EQ(std::signbit(jov::rankOfKey(jov::rankKey(ranks[i]))), std::signbit(ranks[i]));
        EXPECT_EQ(jov::rankOfKey(jov::rankKey(ranks[i])), ranks[i]);
        if (i > 0) {
            EXPECT_LT(jov::rankKey(ranks[i - 1]), jov::rankKey(ranks[i])) << ranks[i - 1] << " " << ranks[i];
        }
    }
}

// Null hits are no rank: a line that the words did not find comes after those they did.
TEST(WordRank, OfNoHitsIsNull) {
    jov::Connection c = jov::Connection::inMemory("test");
    jov::Query q(c, "select jovapp_rank(null, 'a b'), typeof(jovapp_rank(null))", "test");
    ASSERT_TRUE(q.step());
    EXPECT_FALSE(q.text(0).has_value());
    EXPECT_EQ(q.text(1), "null");
}

// A connection of another program has none of the functions, and needs none to write the file.
TEST(WordRank, IsOnTheProgramsConnectionsAlone) {
    jov::test::IndexDb db;
    jov::Connection c(db.path, jov::Connection::Mode::ReadWrite, "test");
    jov::buildWordIndex(c);
    EXPECT_THROW(Sql(db.path).exec("select jovapp_rank(null)"), std::runtime_error);
    Sql(db.path).exec("insert into authors values (1, 'Ann', null);"
                      "insert into jov_idx (pk_jov_idx, line, cod_author, article_title) values (1, 1, 1, 'zz');");
    EXPECT_EQ(Sql(db.path).one("select count(*) from jovapp_words where jovapp_words match 'zz'"), "1");
    EXPECT_EQ(Sql(db.path).rows("select name from sqlite_schema where sql like '%jovapp\\_rank%' escape '\\' or sql "
                                "like '%jovapp\\_hits%' escape '\\' or sql like '%jovapp\\_folded%' escape '\\'"),
              std::vector<std::string>{});
}

// The fold of the program's own statements gives what the index's view gives, value for value.
TEST(WordFold, GivesWhatTheViewGives) {
    jov::Connection c = jov::Connection::inMemory("test");
    std::vector<std::string> values = {"null",         "123",     "7.25", "''",
                                       "'plain text'", "x'C3B8'", "x''",  "x'7A7AC3B8E28099'"};
    for (const std::string& t : characters()) {
        values.push_back(textOf(t));
        values.push_back(textOf(around(t)));
    }
    std::string all;
    for (const jov::FoldedLetter& f : jov::foldedLetters())
        all += std::string(f.letter) + "x";
    values.push_back(jov::sqlLiteral(all));
    for (const std::string& v : values) {
        jov::Query q(c,
                     "select typeof(a) || hex(a), typeof(b) || hex(b) from (select " + jov::wordIndexFolded(v) +
                         " as a, " + jov::foldLettersSql(v) + " as b)",
                     "test");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.text(0), q.text(1)) << v;
    }
}

} // namespace
