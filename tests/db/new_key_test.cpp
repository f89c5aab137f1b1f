// Two copies of the program on one file, each with its own datasets and connections, both adding
// rows: a new row whose chosen key the other copy took meanwhile takes the next free key, and the
// index lines that named it follow it.

#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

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
