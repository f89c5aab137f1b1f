// The word index: its build in one transaction that a cancel or a failure leaves undone to the last
// byte, the check that tells a sound index from a missing, stale or impossible one, and the triggers
// that keep it in step with every writer, on our schema's file and on one made by hand.

#include "db/extras.h"
#include "db/table_dataset.h"
#include "db/word_index.h"
#include "tests/common/word_index_check.h"
#include "tests/db/db_test_support.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>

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

const char* const lines = "insert into authors values (1, 'Hans Müller', null), (2, 'Ann O''Neil', 'x');"
                          "insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null);"
                          "insert into jov_idx values"
                          " (1, 1, 1, 1990, 'Jan', 10, 1, 1, 'lathe, chuck', 'A dividing head', null),"
                          " (2, 2, 1, 1990, 'Jan', 12, 2, 2, 'école', 'Escapements', 'clock notes'),"
                          " (5, 3, 2, 1991, 'Feb', 5, 1, 2, 'gear', 'Gear cutting', 'see the lathe');";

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

// The parameter goes to IndexFile as handMade, so each TEST_P on this class runs twice: false for
// our schema's file, true for the one made by hand.
class WordIndexOnBothFiles : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Files, WordIndexOnBothFiles, ::testing::Bool(), jov::test::fileShapeName);

} // namespace

TEST_P(WordIndexOnBothFiles, TheBuildMakesTheTableItsTriggersAndEveryLine) {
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
    // The last report must be 3 of 3, the three lines of the test data. How many reports come
    // before it is left open.
    EXPECT_EQ(told.back(), std::make_pair(std::int64_t{3}, std::int64_t{3}));
    expectInStep(f.path);
    Sql sql(f.path);
    // An underscore is a wildcard in LIKE, hence the escapes. The tables that the full-text engine
    // keeps for itself (_data, _idx, _content, _docsize, _config) are filtered out, which leaves
    // the table and its five triggers.
    EXPECT_EQ(sql.rows("select type || ' ' || name from sqlite_schema where name like 'jovapp\\_words%' escape '\\' "
                       "and type in ('trigger', 'table') and name not like '%\\_data' escape '\\' and name not like "
                       "'%\\_idx' escape '\\' and name not like '%\\_content' escape '\\' and name not like "
                       "'%\\_docsize' escape '\\' and name not like '%\\_config' escape '\\' order by name"),
              (Rows{"table jovapp_words", "trigger jovapp_words_ad", "trigger jovapp_words_ai",
                    "trigger jovapp_words_au", "trigger jovapp_words_author", "trigger jovapp_words_subject"}));
    // The record is part of a sound index: once jovapp_schema is emptied, the check answers Stale
    // even though the table and triggers are all there.
    EXPECT_EQ(sql.one("select version from jovapp_schema where object = 'jovapp_words'"), "1");
    // Case and accents do not count, in the texts nor in the words.
    EXPECT_EQ(found(f.path, "muller"), (Rows{"1", "5"}));
    EXPECT_EQ(found(f.path, "ECOLE"), (Rows{"2"}));
    EXPECT_EQ(found(f.path, "lathe"), (Rows{"1", "5"}));
}

TEST_P(WordIndexOnBothFiles, EveryWriterKeepsItInStep) {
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
        ds.setFieldValue("page", I(99)); // no indexed column: the index is left alone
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
        // post() leaves a change pending in the dataset; the file is written, and the triggers
        // run, when applyUpdates() is called.
        ds.applyUpdates();
    }
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "rotary"), (Rows{"1"}));
    EXPECT_EQ(found(f.path, "dividing"), Rows{});
    EXPECT_EQ(found(f.path, "gear"), Rows{});
    EXPECT_EQ(found(f.path, "knurling neil"), (Rows{"9"}));
    // These renames write no row of jov_idx, so the triggers on that table cannot help: the ones
    // on authors and subjects have to carry the new name to the lines.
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

    // Another program's writes, in plain SQL, each checked alone: an insert or replace, a changed code,
    // a changed author key (its lines lose the name), a changed line key, a delete.
    Sql other(f.path);
    other.exec("insert or replace into jov_idx (pk_jov_idx, line, cod_author, article_title) values (9, 9, 1, 'Tap');"
               "update jov_idx set cod_subject = 2 where pk_jov_idx = 1;");
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "tap"), (Rows{"9"}));
    other.exec("update authors set pk_authors = 7 where pk_authors = 2;");
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "neil"), Rows{});
    other.exec("update jov_idx set pk_jov_idx = 12 where pk_jov_idx = 2;");
    expectInStep(f.path);
    // In the file made by hand, the view's inner join no longer shows this line, since its author
    // is gone. The index must hold it all the same, because it follows jov_idx and not the view.
    EXPECT_EQ(found(f.path, "escapements"), (Rows{"12"}));
    other.exec("delete from jov_idx where pk_jov_idx = 12;");
    expectInStep(f.path);
    EXPECT_EQ(found(f.path, "escapements"), Rows{});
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

TEST_P(WordIndexOnBothFiles, TheCheckTellsWhyItIsStaleAndTheBuildMendsIt) {
    struct Case {
        const char* change;
        const char* reason;
    };
    const Case cases[] = {
        {"drop trigger jovapp_words_au;", "its trigger jovapp_words_au is missing"},
        {"drop trigger jovapp_words_author; drop trigger jovapp_words_subject;",
         "its trigger jovapp_words_author is missing; its trigger jovapp_words_subject is missing"},
        {"drop trigger jovapp_words_ai; insert into jov_idx (pk_jov_idx, line) values (40, 40);",
         "its trigger jovapp_words_ai is missing; it holds 3 lines and jov_idx 4"},
        {"delete from jovapp_words where rowid = 1;", "it holds 2 lines and jov_idx 3"},
        {"delete from jovapp_schema;", "the file does not record it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A new file for each case, so that one case's damage cannot add to the reason of the
        // next.
        IndexFile f(GetParam());
        build(f.path);
        Sql(f.path).exec(c.change);
        const WordIndexCheck stale = check(f.path);
        EXPECT_EQ(stale.state, State::Stale);
        EXPECT_EQ(stale.reason, std::string("The word index is out of step with the index: ") + c.reason + ".");
        // Runs over whatever the change left in place, be it the table, some triggers or the
        // record, and must not stop because they already exist.
        EXPECT_EQ(build(f.path), WordIndexBuild::Built);
        expectInStep(f.path);
    }
    // Another tool made jov_idx again: the table and its triggers went, the record stayed.
    IndexFile f(GetParam());
    build(f.path);
    Sql(f.path).exec("drop table jovapp_words; drop trigger if exists jovapp_words_author;"
                     "drop trigger if exists jovapp_words_subject;");
    // Without its table the index is Missing and not Stale, although the record and the three
    // triggers on jov_idx are still in the file. The build that follows has to cope with those
    // leftovers.
    EXPECT_EQ(check(f.path).state, State::Missing);
    build(f.path);
    expectInStep(f.path);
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

TEST(WordIndex, RemoveExtrasTakesItOutAndTheFileWorksAsBefore) {
    IndexFile f(false);
    build(f.path);
    const auto removed = jov::removeExtras(f.path);
    Rows names;
    for (const auto& r : removed)
        names.push_back(r.type + " " + r.name);
    // The order in which removeExtras lists what it took out is not part of this test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (Rows{"table jovapp_schema", "table jovapp_words", "trigger jovapp_words_ad", "trigger jovapp_words_ai",
                    "trigger jovapp_words_au", "trigger jovapp_words_author", "trigger jovapp_words_subject"}));
    Sql sql(f.path);
    // Counts by prefix over the whole schema, so it also covers the full-text engine's own tables,
    // which the list above does not name.
    EXPECT_EQ(sql.one("select count(*) from sqlite_schema where name like 'jovapp%'"), "0");
    // Writes that used to fire the insert, author and delete triggers. Had one of them stayed
    // behind, its statement would fail on the missing jovapp_words table.
    sql.exec("insert into jov_idx (pk_jov_idx, line) values (30, 30); update authors set author_name = 'X';"
             "delete from jov_idx where pk_jov_idx = 1;");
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

TEST(WordIndex, TheWordsOfATextAreTheIndexsWords) {
    using V = std::vector<std::string>;
    // Signs part words just as blanks do: the apostrophe leaves a lone "s", and "1/2-inch" gives
    // three words. The words come back in the order of the text, in lower case and without
    // accents.
    EXPECT_EQ(jov::wordIndexTokens("Hans MÜLLER's école, 1/2-inch"),
              (V{"hans", "muller", "s", "ecole", "1", "2", "inch"}));
    // A text can be full of signs and still hold no word, so callers must expect an empty list
    // from a text that is not empty.
    EXPECT_EQ(jov::wordIndexTokens(" % _ -- * \" "), V{});
    EXPECT_EQ(jov::wordIndexTokens(""), V{});
}

TEST(WordIndex, EachWordOfAStoredTextWithItsBytes) {
    const std::string text = "M\xC3\xBCller's  DIVIDING-head";
    std::vector<std::string> spans;
    // begin and end count bytes, not letters, and end lies just past the word. "Müller" runs from
    // 0 to 7, as its ü takes two bytes, although the folded word has 6 letters. The slice keeps
    // the spelling as stored.
    for (const jov::WordIndexToken& t : jov::wordIndexTokenSpans(text))
        spans.push_back(t.word + "=" + text.substr(t.begin, t.end - t.begin));
    EXPECT_EQ(spans, (std::vector<std::string>{"muller=M\xC3\xBCller", "s=s", "dividing=DIVIDING", "head=head"}));
    EXPECT_TRUE(jov::wordIndexTokenSpans("").empty());
}

TEST(WordIndex, ALineReplacedThroughItsKeysConflictClauseIsIndexedOnce) {
    // The key's own "on conflict replace" removes the old line without a delete trigger, and the
    // index's insert carries no conflict clause of its own.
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
