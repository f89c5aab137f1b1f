// The word index: its build in one transaction that a cancel or a failure leaves undone to the last
// byte, the check that tells a sound index from a missing, stale, damaged or impossible one, the
// triggers that keep it in step with every writer (the program's datasets, plain SQL with recursive
// triggers off and on, the sqlite3 shell, the import's own step), and the words it offers for a
// typo, on our schema's file and on one made by hand.

#include "db/extras.h"
#include "db/table_dataset.h"
#include "db/word_index.h"
#include "tests/common/word_index_check.h"
#include "tests/db/db_test_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>
#include <sys/wait.h>

using jov::DatabaseError;
using jov::TableDataset;
using jov::WordIndexBuild;
using jov::WordIndexCheck;
using jov::test::FileLock;
using jov::test::I;
using jov::test::Sql;
using jov::test::T;
using jov::test::TempWorkdir;
using State = WordIndexCheck::State;

namespace {

using Rows = std::vector<std::string>;

// Holds the raw SQLite handle that checkWordIndex and buildWordIndex take, and closes it at the
// end of the scope. The default flags leave out SQLITE_OPEN_CREATE, so a wrong path throws instead
// of making an empty database that would then be tested.
struct Connection {
    sqlite3* p = nullptr;
    explicit Connection(const std::filesystem::path& file, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(file.c_str(), &p, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~Connection() { sqlite3_close(p); }
};

const char* const lines = "insert into authors values (1, 'Hans Müller', null), (2, 'Ann O''Neil', 'x'),"
                          " (3, 'Bjørn Ørsted', null);"
                          "insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null);"
                          "insert into jov_idx values"
                          " (1, 1, 1, 1990, 'Jan', 10, 1, 1, 'lathe, chuck', 'A dividing head', null),"
                          " (2, 2, 1, 1990, 'Jan', 12, 2, 2, 'école', 'Escapements', 'clock notes'),"
                          " (5, 3, 2, 1991, 'Feb', 5, 1, 2, 'gear', 'Gear cutting', 'see the lathe'),"
                          " (6, 4, 2, 1991, 'Feb', 9, 3, null, null, 'Straße engines', null),"
                          " (7, 5, 2, 1991, 'Feb', 11, null, null, null, null, null);";

// Our schema's file, or one made by hand: other declared types, no index beyond the keys, authors
// and subjects keyed by columns that are not their row ids, and a view that is an inner join.
struct IndexFile {
    // Must stay above path, whose initializer calls dir.file(): members are initialized in the
    // order they are declared.
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    explicit IndexFile(bool handMade) {
        if (!handMade)
            jov::createIndexDatabase(path);
        else
            Sql(path).exec(
                std::string(jov::test::handMadeIndexTables) +
                "create view v_jov_idx as select i.pk_jov_idx, i.line, i.issue, i.year, i.month, i.page, "
                "  a.author_name, s.subject, i.key_word, i.article_title, i.notes from jov_idx i "
                "  join authors a on a.pk_authors = i.cod_author join subjects s on s.pk_subjects = i.cod_subject;"
                "create table csv_index (line, issue, year, month, page, subject, cod_subject, author, "
                "  cod_author, key_word, article_title);");
        // The inserts name no columns, so both shapes of the file need the same columns in the
        // same order. They run before any word index exists, which leaves the build to pick up
        // lines that no trigger saw.
        Sql(path).exec(lines);
    }
};

// Opens the file read-only, so a check that tried to write would fail instead of quietly mending
// what it should report.
WordIndexCheck check(const std::filesystem::path& file) {
    Connection c(file, SQLITE_OPEN_READONLY);
    return jov::checkWordIndex(c.p);
}

// The progress call gets the lines done and the total, and cancels the build by returning false.
// The connection is closed on return and on a throw alike, so bytes() can compare the file
// straight afterwards.
WordIndexBuild build(const std::filesystem::path& file, const jov::WordIndexProgress& progress = {}) {
    Connection c(file);
    return jov::buildWordIndex(c.p, progress);
}

// Takes the raw bytes and not the rows, so that a leftover page or a changed header counts as a
// difference too. The callers compare with EXPECT_TRUE on ==, which keeps a failure from printing
// whole database files.
std::string bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Asks two ways: the test's own comparison, which gives an empty text when nothing differs, and
// the check the program itself uses. The last check(file) runs only when the expectation fails, to
// add the reason to the message.
void expectInStep(const std::filesystem::path& file) {
    EXPECT_EQ(jov::test::wordIndexOutOfStep(file), "");
    EXPECT_EQ(check(file).state, State::Sound) << check(file).reason;
}

// The row ids of the word index are the keys of jov_idx, so the result reads as a list of line
// keys. Sorting by rowid keeps the expected lists fixed.
Rows found(const std::filesystem::path& file, const std::string& words) {
    return Sql(file).rows("select rowid from jovapp_words where jovapp_words match ?1 order by rowid", {words});
}

// What another program may write, each statement alone: every kind of change of the lines, the
// authors and the subjects, with the conflict clauses that take a row out (replace) or skip the
// change (ignore) over a key in use.
const char* const otherWriters[] = {
    "update jov_idx set article_title = 'A rotary table' where pk_jov_idx = 1",
    "update jov_idx set page = 99 where pk_jov_idx = 2",
    "update jov_idx set notes = notes",
    "delete from jov_idx where pk_jov_idx = 5",
    "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, article_title) values (9, 9, 2, 1, 'Knurling')",
    "insert into jov_idx (line, cod_author, cod_subject, article_title) values (10, 1, 2, 'Auto key')",
    "update authors set author_name = 'Zoë Weller' where pk_authors = 1",
    "update subjects set subject = 'Þórr tools' where pk_subjects = 2",
    "update jov_idx set cod_author = 2 where cod_author = 1",
    "insert or replace into jov_idx (pk_jov_idx, line, cod_author, article_title) values (9, 9, 1, 'Tap')",
    "replace into jov_idx (pk_jov_idx, line, cod_author, cod_subject, article_title) values (9, 9, 2, 1, 'Die')",
    "insert or ignore into jov_idx (pk_jov_idx, line, article_title) values (9, 9, 'Ignored')",
    "update or ignore jov_idx set pk_jov_idx = 1 where pk_jov_idx = 9",
    "update jov_idx set pk_jov_idx = 12 where pk_jov_idx = 2",
    "update or replace jov_idx set pk_jov_idx = 12 where pk_jov_idx = 1",
    "update authors set pk_authors = 7 where pk_authors = 2",
    "replace into authors values (7, 'Ørsted', null)",
    "delete from authors where pk_authors = 7",
    "insert into authors values (7, 'Again Back', null)",
    "insert or ignore into authors values (7, 'Ignored', null)",
    "update or replace authors set pk_authors = 1 where pk_authors = 7",
    "insert into authors values (7, 'Seven', null)",
    "update or replace authors set pk_authors = 1 where pk_authors = 7",
    "replace into subjects values (1, 'Straße', null)",
    "delete from subjects",
    "insert into subjects values (2, 'Clockwork', null), (1, 'Lathes', null)",
    "delete from jov_idx where pk_jov_idx = 9",
    "delete from jov_idx",
};

// The real sqlite3 shell, as a user runs it on the file; its output and whether it ended well.
std::pair<bool, std::string> sqliteShell(const std::filesystem::path& file, const std::string& script) {
    const std::filesystem::path input = file.parent_path() / "script.sql";
    std::ofstream(input) << script << "\n";
    const std::string command = "sqlite3 -bail '" + file.string() + "' < '" + input.string() + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return {false, "cannot run the sqlite3 shell"};
    std::string out;
    std::array<char, 512> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), p))
        out.append(buffer.data(), n);
    const int status = pclose(p);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
}

// The parameter goes to IndexFile as handMade, so each TEST_P on this class runs twice: false for
// our schema's file, true for the one made by hand.
class WordIndexOnBothFiles : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Files, WordIndexOnBothFiles, ::testing::Bool(), jov::test::fileShapeName);

// Both files, with recursive triggers off (the engine's default) and on.
class EveryWriter : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

INSTANTIATE_TEST_SUITE_P(Files, EveryWriter, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param) ? "HandMade" : "Schema") +
                                    (std::get<1>(test.param) ? "RecursiveTriggers" : "");
                         });

} // namespace

TEST_P(WordIndexOnBothFiles, TheBuildMakesTheIndexItsViewTriggersAndVocabulary) {
    IndexFile f(GetParam());
    EXPECT_EQ(check(f.path).state, State::Missing);
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    EXPECT_EQ(build(f.path,
                    [&](std::int64_t done, std::int64_t total) {
                        told.emplace_back(done, total);
                        return true;
                    }),
              WordIndexBuild::Built);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(std::int64_t{5}, std::int64_t{5}));
    expectInStep(f.path);
    Sql sql(f.path);
    Rows expected = {"table jovapp_words",       "table jovapp_words_config", "table jovapp_words_data",
                     "table jovapp_words_idx",   "table jovapp_words_old",    "table jovapp_words_places",
                     "table jovapp_words_vocab", "view jovapp_words_src"};
    for (std::string_view trigger : jov::wordIndexTriggers)
        expected.push_back("trigger " + std::string(trigger));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sql.rows("select type || ' ' || name from sqlite_schema where name like 'jovapp\\_words%' escape '\\' "
                       "order by 1"),
              expected);
    // No copy of the texts, no column sizes: the index reads the texts through its view.
    EXPECT_EQ(sql.rows("select object || ' ' || version from jovapp_schema order by 1"),
              (Rows{"jovapp_words 2", "jovapp_words_vocab 1"}));
    // Case, accents, the letters that do not decompose and English endings do not count.
    EXPECT_EQ(found(f.path, "muller"), (Rows{"1", "5"}));
    EXPECT_EQ(found(f.path, "ECOLE"), (Rows{"2"}));
    EXPECT_EQ(found(f.path, "lathes"), (Rows{"1", "5"}));
    EXPECT_EQ(found(f.path, "clock"), (Rows{"2", "5"}));
    EXPECT_EQ(found(f.path, "orsted bjorn"), (Rows{"6"}));
    EXPECT_EQ(found(f.path, "strasse engine"), (Rows{"6"}));
    // The view shows the texts folded, as the index reads them.
    EXPECT_EQ(sql.one("select author_name || '|' || article_title from jovapp_words_src where pk_jov_idx = 6"),
              "Bjorn Orsted|Strasse engines");
}

TEST_P(WordIndexOnBothFiles, TheProgramsDatasetsKeepItInStep) {
    IndexFile f(GetParam());
    build(f.path);
    // As the maintenance windows write: an edit, an insert and a delete of index lines, and an
    // author and a subject renamed, each written by the table dataset.
    {
        TableDataset ds("Sqlite3DS_jov_idx");
        ds.setFileName(f.path);
        ds.setTableName("jov_idx");
        ds.setKeyField("pk_jov_idx");
        ds.open();
        ds.first();
        ds.edit();
        ds.setFieldValue("article_title", T("A rotary table"));
        ds.post();
        ds.next();
        ds.edit();
        ds.setFieldValue("page", I(99)); // no indexed column changes
        ds.post();
        ds.next();
        ds.remove();
        ds.insert();
        ds.setFieldValue("pk_jov_idx", I(9));
        ds.setFieldValue("line", I(9));
        ds.setFieldValue("cod_author", I(2));
        ds.setFieldValue("cod_subject", I(1));
        ds.setFieldValue("article_title", T("Knurling tool"));
        ds.post();
        ds.applyUpdates();
    }
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "rotary"), (Rows{"1"}));
    EXPECT_EQ(found(f.path, "dividing"), Rows{});
    EXPECT_EQ(found(f.path, "gear"), Rows{});
    EXPECT_EQ(found(f.path, "knurling neil"), (Rows{"9"}));
    for (const char* table : {"authors", "subjects"}) {
        TableDataset ds(std::string("Sqlite3DS_") + table);
        ds.setFileName(f.path);
        ds.setTableName(table);
        ds.setKeyField(std::string("pk_") + table);
        ds.open();
        ds.first();
        ds.edit();
        ds.setFieldValue(std::string(table) == "authors" ? "author_name" : "subject", T("Zoë Weller"));
        ds.post();
        ds.applyUpdates();
    }
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "zoe"), (Rows{"1", "9"}));
    EXPECT_EQ(found(f.path, "muller"), Rows{});
}

TEST_P(EveryWriter, PlainSqlKeepsItInStepAfterEveryKindOfWrite) {
    const auto [handMade, recursive] = GetParam();
    IndexFile f(handMade);
    build(f.path);
    Sql other(f.path);
    other.exec(std::string("pragma recursive_triggers = ") + (recursive ? "1" : "0"));
    for (const char* write : otherWriters) {
        SCOPED_TRACE(write);
        other.exec(write);
        expectInStep(f.path);
    }
}

TEST_P(EveryWriter, TheSqliteShellKeepsItInStepAfterEveryKindOfWrite) {
    const auto [handMade, recursive] = GetParam();
    IndexFile f(handMade);
    build(f.path);
    for (const char* write : otherWriters) {
        SCOPED_TRACE(write);
        const auto [ok, output] =
            sqliteShell(f.path, std::string("pragma recursive_triggers = ") + (recursive ? "1" : "0") + ";\n" + write +
                                    ";\ninsert into jovapp_words (jovapp_words, rank) values ('integrity-check', 1);");
        EXPECT_TRUE(ok) << output;
        expectInStep(f.path);
    }
}

TEST_P(WordIndexOnBothFiles, WhatTheWritesLeaveIsFoundByItsWords) {
    IndexFile f(GetParam());
    build(f.path);
    Sql other(f.path);
    other.exec("insert or replace into jov_idx (pk_jov_idx, line, cod_author, article_title) values (5, 3, 1, 'Tap');"
               "update jov_idx set cod_subject = 2 where pk_jov_idx = 1;");
    EXPECT_EQ(found(f.path, "tap"), (Rows{"5"}));
    EXPECT_EQ(found(f.path, "gear"), Rows{});
    EXPECT_EQ(found(f.path, "clocks"), (Rows{"1", "2"}));
    // A key of an author changed: its lines lose the name; a name added under their code gives it.
    other.exec("update authors set pk_authors = 8 where pk_authors = 2;");
    EXPECT_EQ(found(f.path, "neil"), Rows{});
    other.exec("insert into authors values (2, 'Carl Zeiss', null);");
    EXPECT_EQ(found(f.path, "zeiss"), (Rows{"2"}));
    // Replaced, with recursive triggers off: the old name is gone from the index too.
    other.exec("replace into authors values (2, 'Ernst Abbe', null);");
    EXPECT_EQ(found(f.path, "zeiss"), Rows{});
    EXPECT_EQ(found(f.path, "abbe"), (Rows{"2"}));
    other.exec("update jov_idx set pk_jov_idx = 12 where pk_jov_idx = 2;");
    EXPECT_EQ(found(f.path, "escapements"), (Rows{"12"}));
    other.exec("delete from jov_idx where pk_jov_idx = 12;");
    EXPECT_EQ(found(f.path, "escapements"), Rows{});
    expectInStep(f.path);
}

TEST_P(WordIndexOnBothFiles, ACancelOrAFailureLeavesTheFileByteForByte) {
    IndexFile f(GetParam());
    // Enough lines for several batches, so that the cancel comes with rows already written.
    Sql(f.path).exec("with recursive n(i) as (select 100 union all select i + 1 from n where i < 30000) "
                     "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, article_title, key_word) "
                     "select i, i, 1, 2, 'Title ' || i, 'word' || (i % 97) from n;");
    // Taken once the extra lines are in: keys 100 to 30000 make 29901, and 29904 with the three of
    // the test data. A difference found later can therefore come only from a build or from the
    // lock.
    const std::string before = bytes(f.path);
    int calls = 0;
    // The call answers true, true, false. The count of 3 afterwards shows that the build asks no
    // further once it has been told to stop.
    EXPECT_EQ(build(f.path, [&](std::int64_t, std::int64_t) { return ++calls < 3; }), WordIndexBuild::Cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(bytes(f.path) == before);
    EXPECT_EQ(check(f.path).state, State::Missing);

    // A failure midway: a line whose texts the index refuses is not possible, but a progress call that
    // throws is, and it must leave nothing either.
    EXPECT_THROW(build(f.path,
                       [](std::int64_t done, std::int64_t) -> bool {
                           // Waits until more than 10000 lines are done, so that there are rows to
                           // undo when the exception leaves the build.
                           if (done > 10000)
                               throw std::runtime_error("stop");
                           return true;
                       }),
                 std::runtime_error);
    EXPECT_TRUE(bytes(f.path) == before);

    // A locked file is told, and left as it was.
    {
        // Held for this block alone, since the build after it needs the file free.
        FileLock lock(f.path);
        try {
            build(f.path);
            ADD_FAILURE() << "built on a locked file";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("another program"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(bytes(f.path) == before);
    // The same file now takes a full build, so the cancel, the exception and the refused lock left
    // nothing behind that stands in its way.
    EXPECT_EQ(build(f.path), WordIndexBuild::Built);
    expectInStep(f.path);
}

// An index that another program put out of step or damaged: the check says why, and the build makes
// it anew, even where the engine itself cannot open the damaged table any more.
TEST_P(WordIndexOnBothFiles, TheCheckTellsWhyItIsStaleOrDamagedAndTheBuildMendsIt) {
    struct Case {
        const char* change;
        const char* reason;
    };
    const Case cases[] = {
        {"drop trigger jovapp_words_au;", "its trigger jovapp_words_au is missing"},
        {"drop trigger jovapp_words_author_bu; drop trigger jovapp_words_subject_ad;",
         "its trigger jovapp_words_author_bu is missing; its trigger jovapp_words_subject_ad is missing"},
        {"drop trigger jovapp_words_bi; drop trigger jovapp_words_ai; insert into jov_idx (pk_jov_idx, line) "
         "values (40, 40);",
         "its trigger jovapp_words_bi is missing; its trigger jovapp_words_ai is missing; it holds 5 lines and "
         "jov_idx 6"},
        {"insert into jovapp_words (jovapp_words, rowid, article_title) values ('delete', 7, null);",
         "it holds 4 lines and jov_idx 5"},
        {"delete from jovapp_schema;", "the file does not record it; the file does not record its vocabulary"},
        {"drop view jovapp_words_src;", "its view jovapp_words_src is missing"},
        {"drop table jovapp_words_vocab;", "its table jovapp_words_vocab is missing"},
        {"drop table jovapp_words_old;", "its table jovapp_words_old is missing"},
        // The index's own tables, damaged: it would fail at every query.
        {"delete from jovapp_words_data where id = 1;", "its record of averages is missing"},
        {"update jovapp_words_data set block = x'05ff' where id = 1;", "its record of averages is damaged"},
        {"drop table jovapp_words_data;", "its table jovapp_words_data is missing"},
        {"drop table jovapp_words_config;", "its table jovapp_words_config is missing"},
        {"delete from jovapp_words_data;", "its record of averages is missing"},
        {"delete from jovapp_words_config;", "it cannot be read (invalid fts5 file format (found 0, expected 4) - "
                                             "run 'rebuild')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        IndexFile f(GetParam());
        build(f.path);
        Sql(f.path).exec(c.change);
        const WordIndexCheck stale = check(f.path);
        EXPECT_EQ(stale.state, State::Stale);
        EXPECT_EQ(stale.reason, std::string("The word index is out of step with the index: ") + c.reason + ".");
        EXPECT_EQ(build(f.path), WordIndexBuild::Built);
        expectInStep(f.path);
        EXPECT_EQ(found(f.path, "lathe"), (Rows{"1", "5"}));
    }
    // Another tool made jov_idx again: the table and its triggers went, the record stayed.
    IndexFile f(GetParam());
    build(f.path);
    Sql(f.path).exec("drop table jovapp_words;");
    EXPECT_EQ(check(f.path).state, State::Missing);
    build(f.path);
    expectInStep(f.path);
}

// Lists of where each word begins taken out of the index: on an index of more than a few pages, its
// queries find nothing, silently. The check finds it out, and the build mends it.
TEST_P(WordIndexOnBothFiles, AnIndexThatLostItsListsOfWordsIsFoundOut) {
    IndexFile f(GetParam());
    Sql(f.path).exec("with recursive n(i) as (select 100 union all select i + 1 from n where i < 20000) "
                     "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, article_title, key_word) "
                     "select i, i, 1, 2, 'Title ' || i || ' zither', 'word' || (i % 997) from n;");
    build(f.path);
    const std::size_t zithers = found(f.path, "zither").size();
    ASSERT_EQ(zithers, 19901u);
    Sql(f.path).exec("delete from jovapp_words_idx");
    EXPECT_LT(found(f.path, "zither").size(), zithers);
    const WordIndexCheck lost = check(f.path);
    EXPECT_EQ(lost.state, State::Stale);
    EXPECT_TRUE(lost.reason.starts_with("The word index is out of step with the index: it does not find the line of "
                                        "pk_jov_idx "))
        << lost.reason;
    EXPECT_EQ(build(f.path), WordIndexBuild::Built);
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "zither").size(), zithers);
}

// The word index as an older program made it: its own copy of the texts and five triggers. It is
// replaced whole, in one transaction, and none of its triggers stays behind.
TEST_P(WordIndexOnBothFiles, AnOlderIndexIsReplaced) {
    IndexFile f(GetParam());
    Sql(f.path).exec(
        "create table jovapp_schema (object text primary key, version integer not null);"
        "insert into jovapp_schema values ('jovapp_words', 1);"
        "create virtual table jovapp_words using fts5(article_title, key_word, notes, author_name, subject, "
        "tokenize = 'unicode61 remove_diacritics 2');"
        "insert into jovapp_words (rowid, article_title, key_word, notes) select pk_jov_idx, article_title, key_word, "
        "notes from jov_idx;"
        "create trigger jovapp_words_ai after insert on jov_idx begin insert into jovapp_words (rowid, article_title) "
        "values (new.pk_jov_idx, new.article_title); end;"
        "create trigger jovapp_words_ad after delete on jov_idx begin delete from jovapp_words where rowid = "
        "old.pk_jov_idx; end;"
        "create trigger jovapp_words_au after update on jov_idx begin select 1; end;"
        "create trigger jovapp_words_author after update on authors begin select 1; end;"
        "create trigger jovapp_words_subject after update on subjects begin select 1; end;");
    const WordIndexCheck older = check(f.path);
    EXPECT_EQ(older.state, State::Stale);
    EXPECT_EQ(older.reason, "The word index is out of step with the index: an older program made it; the file does "
                            "not record its vocabulary; its view jovapp_words_src is missing; its table "
                            "jovapp_words_old is missing; its table jovapp_words_vocab is missing; its table "
                            "jovapp_words_places is missing.");
    EXPECT_EQ(build(f.path), WordIndexBuild::Built);
    expectInStep(f.path);
    Sql sql(f.path);
    EXPECT_EQ(sql.one("select count(*) from sqlite_schema where name in ('jovapp_words_author', "
                      "'jovapp_words_subject', 'jovapp_words_content', 'jovapp_words_docsize')"),
              "0");
    EXPECT_EQ(sql.one("select version from jovapp_schema where object = 'jovapp_words'"), "2");
}

TEST_P(WordIndexOnBothFiles, ASoundIndexIsReadOnAReadOnlyOrLockedFile) {
    IndexFile f(GetParam());
    build(f.path);
    // Taken after the build, which has to write. The lock must let readers in, as the check and
    // the search below both run while it is held.
    FileLock lock(f.path);
    Connection readOnly(f.path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(jov::checkWordIndex(readOnly.p).state, State::Sound);
    EXPECT_EQ(found(f.path, "lathe"), (Rows{"1", "5"}));
    // A missing one cannot be built there: the caller tells the user why, and the file is unchanged.
    lock.release();
    // Has to write the file, so the lock is released first. From here on it is the read-only
    // connection that stops the build.
    jov::removeExtras(f.path);
    const std::string before = bytes(f.path);
    Connection again(f.path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(jov::checkWordIndex(again.p).state, State::Missing);
    EXPECT_THROW(jov::buildWordIndex(again.p), DatabaseError);
    EXPECT_TRUE(bytes(f.path) == before);
}

// The import's own step: the insert triggers set aside while the run adds its rows, the lines it
// added indexed at once after them, and the triggers back as they were; all of it with the run's
// transaction, or none of it.
TEST_P(WordIndexOnBothFiles, TheImportsStepIndexesWhatItAddsAndGoesWithItsTransaction) {
    IndexFile f(GetParam());
    // A line whose author code lies above every author: the run's first new author takes that key.
    Sql(f.path).exec("update jov_idx set cod_author = 4 where pk_jov_idx = 7;");
    build(f.path);
    const auto triggers = [&] {
        return Sql(f.path).rows("select sql from sqlite_schema where type = 'trigger' order by name");
    };
    const Rows triggersBefore = triggers();
    const auto run = [&](bool fail, bool commit) {
        Connection c(f.path);
        sqlite3_exec(c.p, "begin immediate", nullptr, nullptr, nullptr);
        const auto add = [&] {
            sqlite3_exec(c.p,
                         "insert into authors (pk_authors, author_name) values (4, 'Jan Dvořák'), (5, 'Ida Nut');"
                         "insert into subjects (pk_subjects, subject) values (3, 'Steam');"
                         "insert into jov_idx (line, cod_author, cod_subject, article_title) values "
                         "(20, 5, 3, 'Boiler fittings'), (21, 4, 1, 'Crankshafts');",
                         nullptr, nullptr, nullptr);
            if (fail)
                throw std::runtime_error("the run stops");
        };
        if (fail)
            EXPECT_THROW(jov::addRowsKeepingWordIndex(c.p, add), std::runtime_error);
        else
            jov::addRowsKeepingWordIndex(c.p, add);
        sqlite3_exec(c.p, commit ? "commit" : "rollback", nullptr, nullptr, nullptr);
    };
    run(true, true);
    EXPECT_TRUE(Sql(f.path).rows("select * from authors where pk_authors = 5").empty());
    EXPECT_EQ(triggers(), triggersBefore);
    expectInStep(f.path);
    const std::string before = bytes(f.path);
    run(false, false);
    EXPECT_TRUE(bytes(f.path) == before);
    run(false, true);
    expectInStep(f.path);
    EXPECT_TRUE(triggers() == triggersBefore) << "the triggers are put back as they were";
    EXPECT_EQ(found(f.path, "boiler steam nut").size(), 1u);
    EXPECT_EQ(found(f.path, "dvorak"), (Rows{"7", Sql(f.path).one("select max(pk_jov_idx) from jov_idx")}));
    // The triggers are back: a line added afterwards is indexed by them.
    Sql(f.path).exec("insert into jov_idx (line, article_title) values (22, 'Governor');");
    EXPECT_EQ(found(f.path, "governor").size(), 1u);
    expectInStep(f.path);
}

// The undo's own step: the names removed, the lines that had them indexed without them, the
// triggers back as they were; all of it with the caller's transaction, or none of it.
TEST_P(WordIndexOnBothFiles, TheUndosStepFollowsTheNamesItRemoves) {
    IndexFile f(GetParam());
    build(f.path);
    const auto triggers = [&] {
        return Sql(f.path).rows("select sql from sqlite_schema where type = 'trigger' order by name");
    };
    const Rows triggersBefore = triggers();
    const auto remove = [&](const char* statements, bool commit) {
        Connection c(f.path);
        sqlite3_exec(c.p, "begin immediate", nullptr, nullptr, nullptr);
        jov::removeRowsKeepingWordIndex(c.p, [&] { sqlite3_exec(c.p, statements, nullptr, nullptr, nullptr); });
        sqlite3_exec(c.p, commit ? "commit" : "rollback", nullptr, nullptr, nullptr);
    };
    const std::string before = bytes(f.path);
    remove("delete from authors where pk_authors = 1", false);
    EXPECT_TRUE(bytes(f.path) == before);
    // An author whose lines stay, a subject and a line of another author, and an author no line has.
    remove("delete from jov_idx where pk_jov_idx = 5; delete from authors where pk_authors in (1, 9);"
           "delete from subjects where pk_subjects = 2;",
           true);
    expectInStep(f.path);
    EXPECT_EQ(triggers(), triggersBefore);
    EXPECT_EQ(found(f.path, "muller"), Rows{});
    EXPECT_EQ(found(f.path, "subject : clocks"), Rows{});
    EXPECT_EQ(found(f.path, "dividing chuck"), (Rows{"1"}));
    // The triggers are back: a name removed afterwards is followed by them.
    Sql(f.path).exec("delete from authors where pk_authors = 3;");
    EXPECT_EQ(found(f.path, "orsted"), Rows{});
    expectInStep(f.path);
}

TEST(WordIndex, TheImportsStepWithoutAnIndexJustAddsTheRows) {
    IndexFile f(false);
    Connection c(f.path);
    bool ran = false;
    jov::addRowsKeepingWordIndex(c.p, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(Sql(f.path).one("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
}

// The real command removes everything the index made, and the file works as before.
TEST(WordIndex, RemoveExtrasTakesItAllOutAndTheFileWorksAsBefore) {
    IndexFile f(false);
    build(f.path);
    const std::string command = std::string(JOV_NEW_DB_COMMAND) + " --remove-extras '" + f.path.string() + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 512> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), p))
        out.append(buffer.data(), n);
    EXPECT_EQ(pclose(p), 0) << out;
    for (const char* name : {"jovapp_words_src", "jovapp_words_vocab", "jovapp_words_places", "jovapp_words_old",
                             "jovapp_words_bi", "jovapp_words_author_au", "jovapp_words_subject_ad"})
        EXPECT_NE(out.find(name), std::string::npos) << name << " not listed in:\n" << out;
    Sql sql(f.path);
    EXPECT_EQ(sql.one("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
    sql.exec("insert into jov_idx (pk_jov_idx, line) values (30, 30); update authors set author_name = 'X';"
             "delete from jov_idx where pk_jov_idx = 1; replace into subjects values (1, 'Y', null);");
    EXPECT_EQ(check(f.path).state, State::Missing);
}

TEST(WordIndex, AFileWhoseKeyIsNoIntegerRowKeyCannotHaveOne) {
    struct Case {
        const char* table;
        const char* view;
        const char* reason;
    };
    const char* const view = "create view v_jov_idx as select * from jov_idx;";
    // The index stores each line under its row id, so the key must be that row id. SQLite makes it
    // so for "integer primary key" but not for "int primary key" or, by an old quirk, for "integer
    // primary key desc"; a table "without rowid" has no row ids, and a plain integer column is no
    // key at all.
    const Case cases[] = {
        {"create table jov_idx (pk_jov_idx text primary key, line, cod_author, cod_subject, key_word, "
         "article_title, notes);",
         view,
         "the key pk_jov_idx of jov_idx is declared TEXT, where the word index needs the table's integer row key "
         "(\"integer primary key\")."},
        {"create table jov_idx (pk_jov_idx int primary key, line, cod_author, cod_subject, key_word, article_title, "
         "notes);",
         view,
         "the key pk_jov_idx of jov_idx is declared INT, where the word index needs the table's integer row key "
         "(\"integer primary key\")."},
        {"create table jov_idx (pk_jov_idx integer primary key desc, line, cod_author, cod_subject, key_word, "
         "article_title, notes);",
         view,
         "the key pk_jov_idx of jov_idx is not the table's row id (it is declared \"desc\", or the table \"without "
         "rowid\"), which the word index needs."},
        {"create table jov_idx (pk_jov_idx integer primary key, line, cod_author, cod_subject, key_word, "
         "article_title, notes) without rowid;",
         view,
         "the key pk_jov_idx of jov_idx is not the table's row id (it is declared \"desc\", or the table \"without "
         "rowid\"), which the word index needs."},
        {"create table jov_idx (pk_jov_idx integer, line, cod_author, cod_subject, key_word, article_title, notes);",
         view,
         "pk_jov_idx is not the key of jov_idx, and the word index needs it as the table's integer row key "
         "(\"integer primary key\")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TempWorkdir dir;
        const auto path = dir.file("JOV_idx.db");
        // Apart from the key the file has what the index needs, both name tables, the view and a
        // line, so the key alone accounts for the refusal.
        Sql(path).exec(std::string("create table authors (pk_authors integer primary key, author_name);"
                                   "create table subjects (pk_subjects integer primary key, subject);") +
                       c.table + c.view + "insert into jov_idx (pk_jov_idx, line) values (1, 1);");
        const WordIndexCheck k = check(path);
        EXPECT_EQ(k.state, State::Unavailable);
        EXPECT_EQ(k.reason, std::string("Words cannot be used on this file: ") + c.reason);
        const std::string before = bytes(path);
        try {
            build(path);
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& e) {
            // The build refuses with the very sentence the check gives, so a caller may show
            // either one.
            EXPECT_EQ(std::string(e.what()), k.reason);
        }
        EXPECT_TRUE(bytes(path) == before);
    }
}

TEST(WordIndex, AViewThatShowsNoKeyFindsTheLinesByTheirTexts) {
    TempWorkdir dir;
    const auto path = dir.file("JOV_idx.db");
    Sql(path).exec("create table authors (pk_authors integer primary key, author_name);"
                   "create table subjects (pk_subjects integer primary key, subject);"
                   "create table jov_idx (pk_jov_idx integer primary key, line, cod_author, cod_subject, key_word, "
                   "article_title, notes);"
                   "create view v_jov_idx as select line, key_word, article_title, notes, author_name, subject "
                   "from jov_idx left join authors on pk_authors = cod_author "
                   "left join subjects on pk_subjects = cod_subject;"
                   "insert into jov_idx (pk_jov_idx, line, key_word) values (1, 1, 'lathe');");
    WordIndexCheck k = check(path);
    EXPECT_EQ(k.state, State::Missing) << k.reason;
    // How lines are looked up depends on the view's columns and not on the index, so it is already
    // known while the index is missing.
    EXPECT_EQ(k.lookup, jov::WordIndexLookup::ByTexts);
    build(path);
    k = check(path);
    EXPECT_EQ(k.state, State::Sound) << k.reason;
    EXPECT_EQ(k.lookup, jov::WordIndexLookup::ByTexts);
    Sql(path).exec("drop view v_jov_idx; create view v_jov_idx as select * from jov_idx;");
    // Only the view was replaced, with no new build in between. It now shows pk_jov_idx through
    // "select *", and the check must notice that by itself.
    EXPECT_EQ(check(path).lookup, jov::WordIndexLookup::ByKey);
}

TEST(WordIndex, TheWordsOfATextAreTheIndexsStems) {
    using V = std::vector<std::string>;
    EXPECT_EQ(jov::wordIndexTokens("Hans MÜLLER's école, 1/2-inch Clocks clocking Ørsted Straße æther"),
              (V{"han", "muller", "s", "ecol", "1", "2", "inch", "clock", "clock", "orst", "strass", "aether"}));
    EXPECT_EQ(jov::wordIndexTokens(" % _ -- * \" "), V{});
    EXPECT_EQ(jov::wordIndexTokens(""), V{});
}

TEST(WordIndex, EachWordOfAStoredTextWithItsBytes) {
    const std::string text = "M\xC3\xBCller's  DIVIDING-head \xC3\x98rsted Stra\xC3\x9F"
                             "e";
    std::vector<std::string> stems, words;
    for (const jov::WordIndexToken& t : jov::wordIndexTokenSpans(text))
        stems.push_back(t.word + "=" + text.substr(t.begin, t.end - t.begin));
    for (const jov::WordIndexToken& t : jov::wordIndexWordSpans(text))
        words.push_back(t.word + "=" + text.substr(t.begin, t.end - t.begin));
    EXPECT_EQ(stems, (std::vector<std::string>{"muller=M\xC3\xBCller", "s=s", "divid=DIVIDING", "head=head",
                                               "orst=\xC3\x98rsted",
                                               "strass=Stra\xC3\x9F"
                                               "e"}));
    EXPECT_EQ(words, (std::vector<std::string>{"muller=M\xC3\xBCller", "s=s", "dividing=DIVIDING", "head=head",
                                               "orsted=\xC3\x98rsted",
                                               "strasse=Stra\xC3\x9F"
                                               "e"}));
    EXPECT_TRUE(jov::wordIndexTokenSpans("").empty());
}

TEST(WordIndex, ALineReplacedThroughItsKeysConflictClauseIsIndexedOnce) {
    // The key's own "on conflict replace" removes the old line without a delete trigger.
    TempWorkdir dir;
    const auto path = dir.file("JOV_idx.db");
    Sql(path).exec("create table authors (pk_authors integer primary key, author_name);"
                   "create table subjects (pk_subjects integer primary key, subject);"
                   "create table jov_idx (pk_jov_idx integer primary key on conflict replace, line, cod_author, "
                   "  cod_subject, key_word, article_title, notes);"
                   "create view v_jov_idx as select * from jov_idx;"
                   "insert into jov_idx (pk_jov_idx, line, article_title) values (1, 1, 'Old title');");
    build(path);
    // Key 1 is taken, so the old line goes without a word to the index, whose row 1 still holds
    // 'Old title'. The insert trigger has to clear that row itself, or 'old' would go on finding
    // the line.
    Sql(path).exec("insert into jov_idx (pk_jov_idx, line, article_title) values (1, 1, 'New title');");
    expectInStep(path);
    EXPECT_EQ(found(path, "old"), Rows{});
    EXPECT_EQ(found(path, "new"), (Rows{"1"}));
}

// A new, empty index (what the first start's "Make a new, empty index" makes) gets a word index with
// no rows, sound, that its triggers then fill as lines come.
TEST(WordIndex, AnEmptyIndexGetsASoundWordIndexThatFillsAsLinesCome) {
    TempWorkdir dir;
    const auto path = dir.file("JOV_idx.db");
    jov::createIndexDatabase(path);
    EXPECT_EQ(check(path).state, State::Missing);
    bool told = false;
    EXPECT_EQ(build(path,
                    [&](std::int64_t, std::int64_t) {
                        told = true;
                        return true;
                    }),
              WordIndexBuild::Built);
    // Progress is reported at least once even when there are no lines to index.
    EXPECT_TRUE(told);
    expectInStep(path);
    // The same data as in the other tests, but here it reaches the index through the triggers
    // alone. The search below must find the same lines, 1 and 5, as after a build over existing
    // lines.
    Sql(path).exec(lines);
    expectInStep(path);
    EXPECT_EQ(found(path, "muller"), (Rows{"1", "5"}));
}

// "Did you mean": a word that no line holds gets the index's words near it, each as the texts spell it
// most, the most lines first; a word that a line holds gets none.
TEST(WordIndex, AWordNoLineHoldsGetsTheNearWordsOfTheIndex) {
    IndexFile f(false);
    Sql(f.path).exec("insert into jov_idx (line, article_title, key_word) values"
                     " (20, 'Dividing plates', 'dividing'), (21, 'The dividing head', null),"
                     " (22, 'Divided circles', null), (23, 'Clocks and clockwork', 'clock'),"
                     " (24, 'Gearing', 'geared'), (25, 'Steam engines', 'steel'), (26, 'Steel', null);");
    build(f.path);
    Connection c(f.path, SQLITE_OPEN_READONLY);
    struct Case {
        const char* typed;
        bool held;
        std::vector<std::pair<std::string, std::int64_t>> alternatives;
    };
    const Case cases[] = {
        {"dividing", true, {}},
        {"DIVIDED", true, {}},
        {"orsted", true, {}},
        // One letter left out of "dividing": the stem "divid" is two edits away, its spelling one.
        {"dividng", false, {{"dividing", 4}}},
        {"Dividnig", false, {{"dividing", 4}}},
        // "clocks" stands in more places of its lines than "clock".
        {"clcok", false, {{"clocks", 3}}},
        {"gaer", false, {{"gear", 2}}},
        {"muler", false, {{"Müller", 2}}},
        {"steem", false, {{"steam", 1}, {"steel", 2}}},
        {"xqzt", false, {}},
        {"lathez", false, {{"lathe", 2}}},
        {"ab", false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        const jov::WordIndexLookupOfWord w = jov::lookUpWord(c.p, k.typed);
        EXPECT_EQ(w.held, k.held);
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const auto& a : w.alternatives)
            got.emplace_back(a.spelling, a.lines);
        auto want = k.alternatives;
        std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        EXPECT_EQ(got, want);
    }
}
