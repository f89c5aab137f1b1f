// Two copies of the program on one file, each with its own datasets and connections, both adding
// rows: a new row whose chosen key the other copy took meanwhile takes the next free key, and the
// index lines that named it follow it.

#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <limits>

using jov::TableDataset;
using jov::test::I;
using jov::test::IndexDb;
using jov::test::Sql;
using jov::test::T;

namespace {

// One copy of the program: its authors and index lines, the lines naming the authors.
struct Copy {
    TableDataset authors{"Sqlite3DS_authors"};
    TableDataset lines{"Sqlite3DS_jov_idx"};
    std::vector<std::string> notices;

    explicit Copy(const std::filesystem::path& file) {
        for (auto [ds, table, key] :
             {std::tuple{&authors, "authors", "pk_authors"}, std::tuple{&lines, "jov_idx", "pk_jov_idx"}}) {
            ds->setFileName(file);
            ds->setTableName(table);
            ds->setKeyField(key);
            ds->setAutoKey(true);
            ds->setNotice([this](const std::string& n) { notices.push_back(n); });
            ds->open();
        }
        authors.addReferrer(lines, "cod_author");
        // As the index entry window has it: a line names an author that the file holds, or one that
        // this copy's authors hold pending.
        lines.addReference("cod_author", "authors", "pk_authors", "author");
    }
    void addAuthor(const std::string& name) {
        authors.last();
        authors.insert();
        authors.setFieldValue("author_name", T(name));
        authors.post();
    }
    void addLine(std::int64_t line, const jov::Value& author) {
        lines.last();
        lines.insert();
        lines.setFieldValue("line", I(line));
        lines.setFieldValue("cod_author", author);
        lines.post();
    }
    // The author named in memory by the line with that line number.
    jov::Value authorOfLine(std::int64_t line) {
        for (int r = 0; r < lines.recordCount(); ++r)
            if (lines.value(r, lines.fieldIndex("line")) == I(line))
                return lines.value(r, lines.fieldIndex("cod_author"));
        return {};
    }
};

struct TwoCopies : IndexDb {
    Sql sql{path};
    TwoCopies() { sql.exec("insert into authors values (1, 'Ann', null), (2, 'Bob', null);"); }
};

} // namespace

TEST(NewKey, ANewAuthorWhoseKeyTheOtherCopyTookTakesTheNextAndItsLinesFollow) {
    TwoCopies db;
    Copy a(db.path), b(db.path);

    a.addAuthor("Cleo"); // key 3, pending
    a.addLine(1, a.authors.fieldValue("pk_authors"));
    a.lines.applyUpdates(); // the line is in the file at once, naming the pending author 3

    b.addAuthor("Dora"); // key 3 too, written first
    b.authors.applyUpdates();
    b.addLine(2, I(3));
    b.lines.applyUpdates();

    // A reads its lines afresh: its own line and the other copy's both hold 3 now.
    a.lines.close();
    a.lines.open();
    a.addLine(3, I(3)); // chosen from the authors on offer, which are A's own
    a.lines.setRecNo(1);
    ASSERT_EQ(a.lines.fieldValue("line"), I(2));
    a.lines.edit();
    a.lines.setFieldValue("article_title", T("edited by A")); // the other copy's line, its author as read
    a.lines.post();
    a.authors.first();
    a.authors.edit();
    a.authors.setFieldValue("notes", T("unrelated")); // in the same batch
    a.authors.post();

    a.authors.applyUpdates();
    EXPECT_EQ(a.authors.pendingCount(), 0u);
    EXPECT_EQ(db.sql.rows("select * from authors order by 1"),
              (std::vector<std::string>{"1|Ann|unrelated", "2|Bob|NULL", "3|Dora|NULL", "4|Cleo|NULL"}));
    EXPECT_EQ(db.sql.rows("select line || ':' || cod_author from jov_idx order by line"),
              (std::vector<std::string>{"1:4", "2:3"}));
    ASSERT_EQ(a.notices.size(), 1u);
    EXPECT_EQ(a.notices[0], "Sqlite3DS_authors: another program has taken pk_authors = 3 in " + db.path.string() +
                                " meanwhile.\nThe new row was written with pk_authors = 4; 2 rows of jov_idx that "
                                "named it by cod_author now hold 4 as well.");
    // In memory too: the author row, A's written line and A's pending line; not the other copy's.
    a.authors.last();
    EXPECT_EQ(a.authors.fieldValue("pk_authors"), I(4));
    EXPECT_EQ(a.authorOfLine(1), I(4));
    EXPECT_EQ(a.authorOfLine(3), I(4));
    EXPECT_EQ(a.authorOfLine(2), I(3));

    a.lines.applyUpdates();
    EXPECT_EQ(db.sql.rows("select line || ':' || cod_author || ':' || ifnull(article_title, '') from jov_idx "
                          "order by line"),
              (std::vector<std::string>{"1:4:", "2:3:edited by A", "3:4:"}));
}

TEST(NewKey, AnIndexLineWhoseKeyWasTakenTakesTheNext) {
    TwoCopies db;
    Copy a(db.path), b(db.path);
    a.addLine(1, I(1));
    b.addLine(2, I(2));
    b.lines.applyUpdates();
    a.lines.applyUpdates();
    EXPECT_EQ(db.sql.rows("select pk_jov_idx || ':' || line from jov_idx order by 1"),
              (std::vector<std::string>{"1:2", "2:1"}));
    EXPECT_EQ(a.lines.fieldValue("pk_jov_idx"), I(2));
    ASSERT_EQ(a.notices.size(), 1u);
    EXPECT_EQ(a.notices[0], "Sqlite3DS_jov_idx: another program has taken pk_jov_idx = 1 in " + db.path.string() +
                                " meanwhile.\nThe new row was written with pk_jov_idx = 2.");
    // The row names itself by its new key from now on.
    a.lines.edit();
    a.lines.setFieldValue("page", I(9));
    a.lines.post();
    a.lines.applyUpdates();
    EXPECT_EQ(db.sql.one("select page from jov_idx where line = 1"), "9");
}

// A key the user typed is the user's: a row that finds it taken is not moved to another, it stays
// pending and is named with its reason, and the rest of the batch is written.
TEST(NewKey, AKeyTheUserTypedIsNotChangedAndHoldsBackNothingElse) {
    TwoCopies db;
    Copy a(db.path), b(db.path);
    a.authors.insert();
    a.authors.setFieldValue("pk_authors", I(5));
    a.authors.setFieldValue("author_name", T("Typed"));
    a.authors.post();
    a.addAuthor("Chosen"); // 6
    a.authors.first();
    a.authors.edit();
    a.authors.setFieldValue("notes", T("unrelated"));
    a.authors.post();
    // A key chosen first and then typed over is the user's too.
    a.addAuthor("Retyped");
    a.authors.edit();
    a.authors.setFieldValue("pk_authors", I(8));
    a.authors.post();
    db.sql.exec("insert into authors values (5, 'B five', null), (6, 'B six', null), (8, 'B eight', null);");

    try {
        a.authors.applyUpdates();
        FAIL() << "taken as written";
    } catch (const jov::ChangesNotWrittenError& e) {
        EXPECT_EQ(e.kept(), 2u);
        EXPECT_EQ(e.only(false).summary(),
                  "the new row with pk_authors = 5: UNIQUE constraint failed: authors.pk_authors (SQLite result code "
                  "19); the new row with pk_authors = 8: UNIQUE constraint failed: authors.pk_authors (SQLite "
                  "result code 19)");
    }
    EXPECT_EQ(a.authors.pendingCount(), 2u);
    EXPECT_EQ(db.sql.rows("select * from authors where pk_authors not in (2, 5, 6, 8) order by 1"),
              (std::vector<std::string>{"1|Ann|unrelated", "9|Chosen|NULL"}));
}

// The new row and the lines that follow it are one change: when a line cannot follow, the row is
// not written either, and stays pending with its lines as they were; the rest is written.
TEST(NewKey, ARowWhoseLinesCannotFollowIsNotWrittenAlone) {
    TwoCopies db;
    Copy a(db.path), b(db.path);
    a.addAuthor("Cleo");
    a.addLine(1, I(3));
    a.lines.applyUpdates();
    b.addAuthor("Dora");
    b.authors.applyUpdates();
    a.authors.first();
    a.authors.edit();
    a.authors.setFieldValue("notes", T("unrelated"));
    a.authors.post();
    db.sql.exec("create trigger keep before update of cod_author on jov_idx "
                "begin select raise(abort, 'lines keep their authors'); end;");

    EXPECT_THROW(a.authors.applyUpdates(), jov::ChangesNotWrittenError);
    EXPECT_EQ(a.authors.pendingCount(), 1u);
    EXPECT_TRUE(a.notices.empty());
    EXPECT_EQ(db.sql.rows("select * from authors order by 1"),
              (std::vector<std::string>{"1|Ann|unrelated", "2|Bob|NULL", "3|Dora|NULL"}));
    EXPECT_EQ(db.sql.one("select cod_author from jov_idx where line = 1"), "3");
    EXPECT_EQ(a.authorOfLine(1), I(3));

    db.sql.exec("drop trigger keep;");
    a.authors.applyUpdates();
    EXPECT_EQ(db.sql.one("select author_name from authors where pk_authors = 4"), "Cleo");
    EXPECT_EQ(db.sql.one("select cod_author from jov_idx where line = 1"), "4");
    EXPECT_EQ(a.authorOfLine(1), I(4));
}

// Either dataset may go first: a referrer gone takes its link along, and the lines it wrote still
// follow in the file.
TEST(NewKey, TheLinesFollowInTheFileWhenTheirDatasetIsGone) {
    TwoCopies db;
    Copy b(db.path);
    TableDataset authors("Sqlite3DS_authors");
    authors.setFileName(db.path);
    authors.setTableName("authors");
    authors.setKeyField("pk_authors");
    authors.setAutoKey(true);
    authors.open();
    authors.insert();
    authors.setFieldValue("author_name", T("Cleo"));
    authors.post();
    {
        TableDataset lines("Sqlite3DS_jov_idx");
        lines.setFileName(db.path);
        lines.setTableName("jov_idx");
        lines.setKeyField("pk_jov_idx");
        lines.setAutoKey(true);
        lines.open();
        authors.addReferrer(lines, "cod_author");
        lines.insert();
        lines.setFieldValue("cod_author", I(3));
        lines.post();
        lines.applyUpdates();
    }
    b.addAuthor("Dora");
    b.authors.applyUpdates();
    authors.applyUpdates();
    EXPECT_EQ(db.sql.rows("select pk_authors || ':' || author_name from authors where pk_authors > 2 order by 1"),
              (std::vector<std::string>{"3:Dora", "4:Cleo"}));
    EXPECT_EQ(db.sql.one("select cod_author from jov_idx"), "4");
}

// A file made by hand: keys declared "int primary key" (no alias of the rowid) and a table without
// rowid, other declared types, extra columns, and no index beyond the keys.
TEST(NewKey, OnAFileMadeByHand) {
    jov::test::TempWorkdir dir;
    const std::filesystem::path file = dir.file("JOV_idx.db");
    Sql sql(file);
    sql.exec("create table authors (pk_authors int primary key, author_name varchar(40), notes clob, born date) "
             "without rowid;"
             "create table jov_idx (pk_jov_idx int primary key, line int, issue numeric, year smallint, month char(9), "
             "page int, cod_author bigint, cod_subject int, key_word varchar(20), article_title varchar(30), "
             "notes text, checked boolean);"
             "insert into authors values (1, 'Ann', null, '1950-01-01');");
    Copy a(file), b(file);
    a.addAuthor("Cleo");
    a.addLine(1, I(2));
    a.lines.applyUpdates();
    b.addAuthor("Dora");
    b.addLine(2, I(2));
    b.authors.applyUpdates();
    b.lines.applyUpdates();
    a.authors.applyUpdates();
    EXPECT_EQ(sql.rows("select pk_authors || ':' || author_name from authors order by pk_authors"),
              (std::vector<std::string>{"1:Ann", "2:Dora", "3:Cleo"}));
    EXPECT_EQ(sql.rows("select pk_jov_idx || ':' || line || ':' || cod_author from jov_idx order by pk_jov_idx"),
              (std::vector<std::string>{"1:1:3", "2:2:2"}));
    EXPECT_EQ(a.notices.size(), 1u);
}

// Another program wrote a key at the top of the range, 2^63 - 1: no whole number is left above it.
// A new row then goes with a null key, for the file to choose an unused one, which the row takes;
// nothing wraps round to -2^63 (UBSan reports the overflow it would be).
constexpr std::int64_t topKey = std::numeric_limits<std::int64_t>::max();

TEST(NewKey, AtTheTopKeyTheFileChoosesAnUnusedOneAndTheRowTakesIt) {
    TwoCopies db;
    db.sql.exec("insert into authors values (9223372036854775807, 'Top', null);"
                "insert into jov_idx (pk_jov_idx, line, cod_author) values (9223372036854775807, 1, 1);");
    Copy a(db.path);
    a.addAuthor("Next");
    EXPECT_EQ(a.authors.fieldValue("pk_authors"), jov::Value{}) << "no key is chosen above the top one";
    a.addLine(2, I(2));
    EXPECT_EQ(a.lines.fieldValue("pk_jov_idx"), jov::Value{});
    a.authors.applyUpdates();
    a.lines.applyUpdates();
    EXPECT_TRUE(a.notices.empty());

    const std::string author = db.sql.one("select pk_authors from authors where author_name = 'Next'");
    const std::string line = db.sql.one("select pk_jov_idx from jov_idx where line = 2");
    for (const std::string& key : {author, line}) {
        ASSERT_FALSE(key.empty());
        EXPECT_GT(std::stoll(key), 0);
        EXPECT_NE(std::stoll(key), topKey);
    }
    EXPECT_EQ(a.authors.fieldValue("pk_authors"), I(std::stoll(author)));
    EXPECT_EQ(a.lines.fieldValue("pk_jov_idx"), I(std::stoll(line)));
    // Named by the key it was given, the row is edited in place.
    a.lines.edit();
    a.lines.setFieldValue("page", I(5));
    a.lines.post();
    a.lines.applyUpdates();
    EXPECT_EQ(db.sql.one("select page from jov_idx where line = 2"), "5");
}

// A line's code counts as a key in use: a code at the top leaves no key above it either.
TEST(NewKey, ACodeAtTheTopLeavesNoKeyAboveItEither) {
    TwoCopies db;
    db.sql.exec("insert into jov_idx (pk_jov_idx, line, cod_author) values (1, 1, 9223372036854775807);");
    Copy a(db.path);
    a.authors.addKeyUse("jov_idx", "cod_author");
    a.addAuthor("Next");
    EXPECT_EQ(a.authors.fieldValue("pk_authors"), jov::Value{});
    a.authors.applyUpdates();
    EXPECT_EQ(db.sql.one("select count(*) from authors where author_name = 'Next' and pk_authors > 2 and "
                         "pk_authors < 9223372036854775807"),
              "1");
}

// The key a copy chose is taken meanwhile, and so is the top one: the row is written with a key the
// file chooses, and its lines follow it there.
TEST(NewKey, AChosenKeyTakenWhenTheTopOneIsTakenTooGoesWhereTheFileChooses) {
    TwoCopies db;
    Copy a(db.path);
    a.addAuthor("Cleo"); // 3
    a.addLine(1, I(3));
    a.lines.applyUpdates();
    db.sql.exec("insert into authors values (3, 'Dora', null), (9223372036854775807, 'Top', null);");
    a.authors.applyUpdates();
    const std::string cleo = db.sql.one("select pk_authors from authors where author_name = 'Cleo'");
    ASSERT_FALSE(cleo.empty());
    EXPECT_NE(cleo, "3");
    EXPECT_GT(std::stoll(cleo), 0);
    EXPECT_EQ(db.sql.one("select cod_author from jov_idx where line = 1"), cleo);
    ASSERT_EQ(a.notices.size(), 1u);
    EXPECT_NE(a.notices[0].find("The new row was written with pk_authors = " + cleo + "; 1 row of jov_idx"),
              std::string::npos)
        << a.notices[0];
    EXPECT_EQ(a.authorOfLine(1), I(std::stoll(cleo)));
}

// The lines' codes count whatever their declared type: a code kept as text or as a real names a key
// as the view's join compares them; a code that is no whole number names none.
TEST(NewKey, ANewKeyIsAboveTheLinesCodesAsTheJoinReadsThem) {
    struct Case {
        const char* code;
        std::int64_t next;
    };
    const Case cases[] = {{"40", 41}, {"'40'", 41}, {"40.0", 41}, {"40.5", 3}, {"'forty'", 3}, {"null", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        jov::test::TempWorkdir dir;
        const std::filesystem::path file = dir.file("JOV_idx.db");
        Sql sql(file);
        sql.exec("create table authors (pk_authors integer primary key, author_name, notes);"
                 "create table jov_idx (pk_jov_idx integer primary key, line, cod_author text);"
                 "insert into authors values (1, 'Ann', null), (2, 'Bob', null);"
                 "insert into jov_idx (pk_jov_idx, line, cod_author) values (1, 1, " +
                 std::string(c.code) + ");");
        TableDataset authors("Sqlite3DS_authors");
        authors.setFileName(file);
        authors.setTableName("authors");
        authors.setKeyField("pk_authors");
        authors.setAutoKey(true);
        authors.addKeyUse("jov_idx", "cod_author");
        authors.open();
        authors.insert();
        EXPECT_EQ(authors.fieldValue("pk_authors"), I(c.next));
    }
}

// Copy B chose author 2 for its line; copy A removed author 2 meanwhile. B's write keeps the change
// pending with the reason, writes the rest, and writes it once another author is chosen.
TEST(NewKey, ALineNamingAnAuthorTheOtherCopyRemovedStaysPending) {
    TwoCopies db;
    Copy a(db.path), b(db.path);
    b.addLine(1, I(1));
    b.lines.applyUpdates();
    b.lines.edit();
    b.lines.setFieldValue("cod_author", I(2));
    b.lines.post();
    b.addLine(2, I(1));
    a.authors.last();
    a.authors.remove();
    a.authors.applyUpdates();
    try {
        b.lines.applyUpdates();
        FAIL() << "written";
    } catch (const jov::ChangesNotWrittenError& e) {
        EXPECT_EQ(e.summary(), "the row with pk_jov_idx = 1: the author with pk_authors = 2 was removed by another "
                               "program; choose the author again");
    }
    EXPECT_EQ(b.lines.pendingCount(), 1u);
    EXPECT_EQ(db.sql.rows("select line || ':' || cod_author from jov_idx order by line"),
              (std::vector<std::string>{"1:1", "2:1"}));
    // Chosen again, the author is written.
    b.lines.first();
    b.lines.edit();
    b.lines.setFieldValue("cod_author", I(1));
    b.lines.post();
    b.lines.applyUpdates();
    EXPECT_EQ(b.lines.pendingCount(), 0u);
    // An edit that leaves the author alone writes as before, whatever the author.
    db.sql.exec("update jov_idx set cod_author = 99 where line = 2");
    b.lines.close();
    b.lines.open();
    b.lines.last();
    b.lines.edit();
    b.lines.setFieldValue("page", I(4));
    b.lines.post();
    b.lines.applyUpdates();
    EXPECT_EQ(db.sql.one("select page || ':' || cod_author from jov_idx where line = 2"), "4:99");
}
