// The schema of a new index database, the commands that make one, and the demo index.

#include "db/schema.h"
#include "db/tools/demo_index.h"
#include "tests/db/db_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

using jov::test::IndexDb;
using jov::test::Sql;
using jov::test::TempWorkdir;

namespace {

using Rows = std::vector<std::string>;

// name|declared type|primary key, for each column of a table or view.
Rows columns(Sql& sql, const std::string& table) {
    // The name is pasted inside quotes, so it must hold no apostrophe. Lowering the type makes the
    // case of the declaration irrelevant. The last part is the column's place in the primary key
    // counted from 1, and 0 for a column outside it: "pk_authors|integer|1" but "notes|text|0".
    return sql.rows("select name, lower(type), pk from pragma_table_info('" + table + "')");
}

// Goes through the shell with both output streams thrown away, so a test learns only whether the
// command succeeded, as 0, or failed, as anything else.
int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace

// Whole lists are compared, so the order of the columns is fixed too. Inserts without column
// names, such as those in the next test, depend on that order.
TEST(Schema, TablesHaveTheColumnsKeysAndTypes) {
    IndexDb db;
    Sql sql(db.path);
    EXPECT_EQ(columns(sql, "authors"), (Rows{"pk_authors|integer|1", "author_name|text|0", "notes|text|0"}));
    EXPECT_EQ(columns(sql, "subjects"), (Rows{"pk_subjects|integer|1", "subject|text|0", "notes|text|0"}));
    EXPECT_EQ(columns(sql, "jov_idx"),
              (Rows{"pk_jov_idx|integer|1", "line|integer|0", "issue|integer|0", "year|integer|0", "month|text|0",
                    "page|integer|0", "cod_author|integer|0", "cod_subject|integer|0", "key_word|text|0",
                    "article_title|text|0", "notes|text|0"}));
    // No column here is part of a key, and the lengths in varchar(25) or varchar(60) are compared
    // as part of the declared type.
    EXPECT_EQ(columns(sql, "csv_index"),
              (Rows{"line|integer|0", "issue|integer|0", "year|integer|0", "month|varchar(25)|0", "page|integer|0",
                    "subject|varchar(60)|0", "cod_subject|integer|0", "author|varchar(60)|0", "cod_author|integer|0",
                    "key_word|varchar(100)|0", "article_title|varchar(100)|0"}));
    // The indexes that the program's statements need.
    EXPECT_EQ(sql.rows("select m.name || '(' || i.name || ')' from sqlite_master m, pragma_index_info(m.name) i "
                       "where m.type = 'index' order by 1"),
              (Rows{"ix_authors_author_name(author_name)", "ix_jov_idx_cod_author(cod_author)",
                    "ix_jov_idx_cod_subject(cod_subject)", "ix_jov_idx_issue(issue)", "ix_jov_idx_line(line)",
                    "ix_subjects_subject(subject)"}));
    // A null key takes a new one, as the import relies on.
    sql.exec("insert into authors values (null, 'a', null); insert into authors values (null, 'b', null);");
    // An integer primary key is SQLite's rowid: null takes one more than the largest key present,
    // which gives 1 in the empty table and then 2.
    EXPECT_EQ(sql.rows("select pk_authors from authors order by 1"), (Rows{"1", "2"}));
}

TEST(Schema, TheViewJoinsNamesByCodesAndKeepsUnmatchedEntries) {
    IndexDb db;
    Sql sql(db.path);
    sql.exec("insert into authors values (1, 'Ann Ashworth', null);"
             "insert into subjects values (5, 'Lathe work', null);"
             "insert into jov_idx values (10, 1, 3, 1979, 'Feb/Mar', 12, 1, 5, 'lathe', 'A tool post', 'n');"
             "insert into jov_idx values (11, 2, 3, 1979, 'Feb/Mar', 14, 99, 98, 'k', 'Orphan', null);");
    EXPECT_EQ(sql.rows("select line, issue, year, month, page, author_name, subject, key_word, article_title, notes "
                       "from v_jov_idx order by line"),
              (Rows{"1|3|1979|Feb/Mar|12|Ann Ashworth|Lathe work|lathe|A tool post|n",
                    "2|3|1979|Feb/Mar|14|NULL|NULL|k|Orphan|NULL"}));
    // Two entries give two rows: the joins neither lose an entry nor repeat one.
    EXPECT_EQ(sql.one("select count(*) as linhas from v_jov_idx"), "2");
}

TEST(Schema, TheBuiltInSchemaIsTheSchemaFile) {
    // The texts are compared whole, so even a changed space or line end in one of them fails here.
    EXPECT_EQ(jov::schemaSql(), jov::test::readFile(std::filesystem::path(JOV_SOURCE_DIR) / "db" / "schema.sql"));
}

TEST(Schema, ANewDatabaseNeverOverwritesAFile) {
    TempWorkdir dir;
    auto p = dir.file("JOV_idx.db");
    jov::test::writeFile(p, "my own notes");
    // The file holds text and no database, yet it is refused because it has content; the read
    // below shows that it kept every byte.
    EXPECT_THROW(jov::createIndexDatabase(p), std::runtime_error);
    EXPECT_EQ(jov::test::readFile(p), "my own notes");
    // A missing parent folder is an error, and the failed call must not leave that folder behind.
    EXPECT_THROW(jov::createIndexDatabase(dir.file("no_such_folder/JOV_idx.db")), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no_such_folder")));
    // A folder is no empty file.
    std::filesystem::create_directory(dir.file("folder.db"));
    EXPECT_THROW(jov::createIndexDatabase(dir.file("folder.db")), std::runtime_error);
}

TEST(Schema, ANewDatabaseFillsAnEmptyFile) {
    TempWorkdir dir;
    auto p = dir.file("JOV_idx.db");
    jov::test::writeFile(p, "");
    jov::createIndexDatabase(p);
    // sqlite_master lists tables and views alike, so one count covers the four tables and the
    // view.
    EXPECT_EQ(Sql(p).one("select count(*) from sqlite_master where name in "
                         "('authors','subjects','jov_idx','v_jov_idx','csv_index')"),
              "5");
    // Once filled it is no longer empty.
    EXPECT_THROW(jov::createIndexDatabase(p), std::runtime_error);
}

TEST(Commands, NewDatabaseAndDemoIndexRefuseToOverwrite) {
    TempWorkdir dir;
    const std::string newDb = JOV_NEW_DB_COMMAND, makeDemo = JOV_MAKE_DEMO_COMMAND;
    // The commands get relative names, which must land in the temporary folder for dir.file to
    // find the same files.
    ASSERT_EQ(run(newDb + " new.db"), 0);
    EXPECT_EQ(Sql(dir.file("new.db"))
                  .one("select count(*) from sqlite_master where name in "
                       "('authors','subjects','jov_idx','v_jov_idx','csv_index')"),
              "5");
    EXPECT_NE(run(newDb + " new.db"), 0);
    // Called without a file name, the command must report failure as well.
    EXPECT_NE(run(newDb), 0);
    jov::test::writeFile(dir.file("empty.db"), "");
    ASSERT_EQ(run(newDb + " empty.db"), 0);
    EXPECT_EQ(Sql(dir.file("empty.db")).one("select count(*) from sqlite_master where name = 'v_jov_idx'"), "1");

    ASSERT_EQ(run(makeDemo + " demo/JOV_idx.db"), 0);
    // The bytes are kept before the second run, since an exit code alone would not show that the
    // refused command left the file untouched.
    auto before = jov::test::readFile(dir.file("demo/JOV_idx.db"));
    EXPECT_NE(run(makeDemo + " demo/JOV_idx.db"), 0);
    EXPECT_EQ(jov::test::readFile(dir.file("demo/JOV_idx.db")), before);
    // A database that holds only the schema counts as a file with content, so the demo maker
    // refuses it too.
    EXPECT_NE(run(makeDemo + " new.db"), 0);
}

TEST(DemoIndex, IsRealisticAndTheSameEveryTime) {
    TempWorkdir dir;
    // Two files are made from the same settings by separate calls, so a value that varies between
    // calls would show as a difference between them.
    jov::makeDemoIndex(dir.file("a.db"), jov::kDemoIndex);
    jov::makeDemoIndex(dir.file("b.db"), jov::kDemoIndex);
    Sql a(dir.file("a.db")), b(dir.file("b.db"));
    const std::string all = "select * from v_jov_idx order by line";
    EXPECT_EQ(a.rows(all), b.rows(all));
    // Compared apart from the view, because an author whom no line names would not appear there.
    EXPECT_EQ(a.rows("select * from authors"), b.rows("select * from authors"));

    int issues = std::stoi(a.one("select count(distinct issue) from jov_idx"));
    EXPECT_GE(issues, 55);
    EXPECT_LE(issues, 65);
    EXPECT_EQ(a.one("select count(*) from authors"), "150");
    EXPECT_EQ(a.one("select count(*) from subjects"), "40");
    // The inner select lists each name that occurs more than once; a count of 0 therefore means
    // that all 150 names are distinct.
    EXPECT_EQ(a.one("select count(*) from authors where author_name in (select author_name from authors group by 1 "
                    "having count(*) > 1)"),
              "0");
    // Every entry finds its author and subject; months are as printed.
    EXPECT_EQ(a.one("select count(*) from v_jov_idx where author_name is null or subject is null"), "0");
    // Issues 2, 12, 22 and so on leave 2 when divided by 10. The number of their lines must equal
    // the number of lines marked Feb/Mar.
    EXPECT_EQ(a.one("select count(*) from jov_idx where month = 'Feb/Mar'"),
              a.one("select count(*) from jov_idx where issue % 10 = 2"));
    // From here on, "not 0" asks for at least one such row, so the demo offers the less ordinary
    // cases: empty and filled notes apart, quotes and accents in titles.
    EXPECT_NE(a.one("select count(*) from jov_idx where month = 'January'"), "0");
    EXPECT_NE(a.one("select count(*) from jov_idx where notes is not null"), "0");
    EXPECT_NE(a.one("select count(*) from jov_idx where article_title like '%\"%' or article_title like '%''%'"), "0");
    // The glob class matches a character outside the range from space to tilde, the printable
    // ASCII characters, anywhere in the title.
    EXPECT_NE(a.one("select count(*) from jov_idx where article_title glob '*[^ -~]*'"), "0"); // beyond ASCII
    // Line numbers and keys run together in the demo. A null line would not be counted here, as
    // its comparison gives null.
    EXPECT_EQ(a.one("select count(*) from jov_idx where line <> pk_jov_idx"), "0");
}
