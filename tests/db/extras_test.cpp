// The program's own objects in a user's file: each made whole or not at all and recorded in
// jovapp_schema, and all of them taken out again by "jov_new_db --remove-extras", which leaves
// every other object of the file as it was.

#include "db/database_error.h"
#include "db/extras.h"
#include "tests/db/db_test_support.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

using jov::DatabaseError;
using jov::test::FileLock;
using jov::test::Sql;
using jov::test::TempWorkdir;

namespace {

using Rows = std::vector<std::string>;

// An index file made by hand, without any index beyond its keys, with the user's own objects whose
// names resemble the program's: they must all stay.
struct UsersFile {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    UsersFile() {
        // The one entry has author 1 and no subject; the left joins of v_jov_idx keep it, so the
        // view must count one row after a removal too. Names such as jovappx and keep_jovapp_notes
        // do not start with the full prefix, and a search for the letters anywhere in a name would
        // take them wrongly.
        Sql(path).exec("create table authors (pk_authors int primary key, author_name varchar(40), notes memo);"
                       "create table subjects (pk_subjects integer primary key, subject text, notes text);"
                       "create table jov_idx (pk_jov_idx integer primary key, line, issue, year, month, page, "
                       "  cod_author, cod_subject, key_word, article_title, notes);"
                       "create view v_jov_idx as select * from jov_idx left join authors on pk_authors = cod_author "
                       "  left join subjects on pk_subjects = cod_subject;"
                       "create table csv_index (line, issue, year, month, page, subject, cod_subject, author, "
                       "  cod_author, key_word, article_title);"
                       "insert into authors values (1, 'Ann', null);"
                       "insert into jov_idx values (1, 1, 4, 1980, 'April', 10, 1, null, 'clock', 'Escapements', '');"
                       "create table jovappx (a); create table my_jovapp_t (a); insert into jovappx values (1);"
                       "create index my_jovapp_ix on jov_idx (issue);"
                       "create trigger keep_jovapp_notes after update on authors begin select 1; end;"
                       "create view v_jovapp_ as select 1;");
    }
};

// Every object of the file, with its text: what a removal must leave exactly as it was.
Rows objects(const std::filesystem::path& file) {
    // An index that SQLite makes for itself, as for the int primary key of authors, has a null
    // sql, and null joined with || would make the whole row null; hence the ifnull. Changes to
    // rows do not show here and need checks of their own.
    return Sql(file).rows("select type || ' ' || name || ' ' || ifnull(sql, '') from sqlite_schema order by name");
}

// Filters through isExtraName and not by a LIKE pattern, where the underscore of the prefix would
// match any character. jovapp_schema is listed as well, so an empty result means that not even the
// table of records was made.
Rows extraNames(const std::filesystem::path& file) {
    Rows out;
    for (const std::string& name : Sql(file).rows("select name from sqlite_schema order by name"))
        if (jov::isExtraName(name))
            out.push_back(name);
    return out;
}

// Owns the bare handle that ensureExtra and extraVersion take, and closes it at the end of the
// scope. Tests that run the command afterwards keep it in an inner block, so that it is closed
// first.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~Connection() { sqlite3_close(db); }
};

// FTS5 is a build option of SQLite, so the linked library is asked whether it has the module. An
// in-memory database is enough, as modules belong to the connection and not to a file.
bool hasFts5() {
    return Sql(":memory:").one("select count(*) from pragma_module_list where name = 'fts5'") == "1";
}

// A word index on the entries, as a later feature will make it: a virtual table, triggers on the
// user's table that keep it in step, and an index.
constexpr const char* wordIndexDdl =
    "create virtual table jovapp_words using fts5 (key_word, article_title, content = '');"
    "create trigger jovapp_words_ai after insert on jov_idx begin "
    "  insert into jovapp_words (rowid, key_word, article_title) values (new.pk_jov_idx, new.key_word, "
    "  new.article_title); end;"
    "insert into jovapp_words (rowid, key_word, article_title) select pk_jov_idx, key_word, article_title "
    "  from jov_idx;";

struct Outcome {
    int exitCode = -1;
    std::string output; // standard output and standard error
};

// The real command, as a user runs it.
Outcome newDb(const std::string& arguments) {
    Outcome o;
    const std::string command = std::string(JOV_NEW_DB_COMMAND) + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return o;
    std::array<char, 512> buffer;
    // Reads to the end of the pipe before pclose waits for the command, which could otherwise
    // block on a full pipe or be cut off while writing.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), p))
        o.output.append(buffer.data(), n);
    const int status = pclose(p);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

} // namespace

TEST(Extras, NamesOfTheProgramsOwnBeginWithThePrefix) {
    // The underscore must be matched as itself: jovappXschema would pass a LIKE 'jovapp_%'.
    // Letters count in either case, as in SQLite's own comparison of object names, and the prefix
    // must stand at the very start.
    const std::pair<const char*, bool> cases[] = {
        {"jovapp_schema", true}, {"jovapp_words_ai", true},
        {"JOVAPP_Words", true},  {"jovapp_", true},
        {"jovappx", false},      {"jovappXschema", false},
        {"jovapp", false},       {"my_jovapp_t", false},
        {"v_jovapp_", false},    {"", false},
        {"jov_idx", false},
    };
    for (const auto& [name, own] : cases)
        EXPECT_EQ(jov::isExtraName(name), own) << name;
}

TEST(Extras, EnsureMakesAndRecordsTheObjectOnce) {
    UsersFile f;
    Connection c(f.path);
    // Version 0 stands for an object that is not recorded. The next check makes sure that asking
    // did not create jovapp_schema on the way.
    EXPECT_EQ(jov::extraVersion(c.db, "jovapp_notes"), 0);
    EXPECT_EQ(extraNames(f.path), Rows{}) << "asking makes nothing";

    const char* ddl = "create table jovapp_notes (pk integer primary key, note text);"
                      "create index jovapp_notes_note on jovapp_notes (note);";
    EXPECT_TRUE(jov::ensureExtra(c.db, "jovapp_notes", 1, ddl));
    EXPECT_EQ(jov::extraVersion(c.db, "jovapp_notes"), 1);
    EXPECT_EQ(Sql(f.path).rows("select object, version from jovapp_schema"), Rows{"jovapp_notes|1"});
    // Made already: the statements, which would now fail, are not run again.
    EXPECT_FALSE(jov::ensureExtra(c.db, "jovapp_notes", 1, ddl));
    EXPECT_TRUE(sqlite3_get_autocommit(c.db)) << "no transaction is left open";

    // A newer shape replaces the older one; the record follows.
    EXPECT_TRUE(jov::ensureExtra(c.db, "jovapp_notes", 2,
                                 "drop table jovapp_notes; create table jovapp_notes (pk integer primary key, "
                                 "note text, added text);"));
    // One row remains, with 2 in the place of 1: the record is replaced, not added to. The three
    // columns counted next are pk, note and added, which only the second list of statements makes.
    EXPECT_EQ(Sql(f.path).rows("select object, version from jovapp_schema"), Rows{"jovapp_notes|2"});
    EXPECT_EQ(Sql(f.path).one("select count(*) from pragma_table_info('jovapp_notes')"), "3");

    // A file that a newer program extended is not taken back to an older shape.
    const Rows before = objects(f.path);
    EXPECT_THROW(jov::ensureExtra(c.db, "jovapp_notes", 1, "drop table jovapp_notes;"), DatabaseError);
    EXPECT_EQ(objects(f.path), before);
    EXPECT_TRUE(sqlite3_get_autocommit(c.db));
}

TEST(Extras, AFailedAdditionLeavesNoTrace) {
    UsersFile f;
    const Rows before = objects(f.path);
    Connection c(f.path);
    struct Case {
        const char* ddl;
        bool refused; // by the rule of the program's own objects, rather than by the engine
    };
    // Each list starts with a valid create table, so that there is something to undo. The first
    // two fail in the engine, by a second jovapp_t and by an unknown table option. The others make
    // or change something outside the prefix, or use commit and savepoint, which would interfere
    // with the transaction that the undoing rests on.
    const Case cases[] = {
        {"create table jovapp_t (a); create index jovapp_t_a on jovapp_t (a); create table jovapp_t (b);", false},
        {"create table jovapp_t (a); create table jovapp_t_a (a) strictly;", false},
        {"create table jovapp_t (a); create table notes_of_mine (a);", true},
        {"create table jovapp_t (a); create index ix_issue on jov_idx (issue);", true},
        {"create table jovapp_t (a); create trigger mine after insert on authors begin select 1; end;", true},
        {"create table jovapp_t (a); insert into authors values (2, 'Bob', null);", true},
        {"create table jovapp_t (a); drop view v_jov_idx;", true},
        {"create table jovapp_t (a); alter table authors add column x;", true},
        {"create table jovapp_t (a); commit; create table jovapp_u (a);", true},
        {"create table jovapp_t (a); savepoint s; create table jovapp_u (a);", true},
    };
    for (const Case& k : cases) {
        if (k.refused)
            EXPECT_THROW(jov::ensureExtra(c.db, "jovapp_t", 1, k.ddl), std::logic_error) << k.ddl;
        else
            EXPECT_THROW(jov::ensureExtra(c.db, "jovapp_t", 1, k.ddl), DatabaseError) << k.ddl;
        EXPECT_EQ(objects(f.path), before) << k.ddl;
        // The comparison of the schema cannot see rows; the count stays at 1 only if the insert of
        // Bob was refused or undone.
        EXPECT_EQ(Sql(f.path).one("select count(*) from authors"), "1") << k.ddl;
        EXPECT_TRUE(sqlite3_get_autocommit(c.db)) << k.ddl;
    }
    // After a refusal the connection works as before: the guard went with the statements.
    EXPECT_NO_THROW(Sql(f.path).exec("insert into authors values (3, 'Cy', null)"));
    char* err = nullptr;
    // Runs on c.db itself, the connection on which the refusals took place, and makes a table
    // without the prefix, which a guard still in place would refuse. On success sqlite3_exec sets
    // err to null, which sqlite3_free accepts.
    EXPECT_EQ(sqlite3_exec(c.db, "create table mine (a); drop table mine;", nullptr, nullptr, &err), SQLITE_OK) << err;
    sqlite3_free(err);
}

TEST(Extras, OnlyNamesOfTheProgramsOwnAreMade) {
    UsersFile f;
    Connection c(f.path);
    // The statement does nothing, so the exception comes from the name. jovapp_schema has the
    // prefix but holds the records of the other objects, so it cannot be asked for as one of them,
    // in capitals either.
    for (const char* name : {"notes", "jovappx", "jovapp_schema", "JOVAPP_SCHEMA", "my_jovapp_t"})
        EXPECT_THROW(jov::ensureExtra(c.db, name, 1, "select 1"), std::invalid_argument) << name;
    // Version 0 is what extraVersion returns for an absent object, so a record with it could not
    // be told from none.
    EXPECT_THROW(jov::ensureExtra(c.db, "jovapp_t", 0, "create table jovapp_t (a)"), std::invalid_argument);
    EXPECT_EQ(extraNames(f.path), Rows{});
}

TEST(Extras, InsideTheCallersTransactionTheAdditionGoesWithIt) {
    UsersFile f;
    Connection c(f.path);
    // SQLite does not nest transactions by begin, so ensureExtra has to work inside this one and
    // leave its end to the caller.
    ASSERT_EQ(sqlite3_exec(c.db, "begin", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(jov::ensureExtra(c.db, "jovapp_t", 1, "create table jovapp_t (a)"));
    EXPECT_FALSE(sqlite3_get_autocommit(c.db)) << "the caller's transaction stays open";
    // The first statement succeeds and the second fails on the duplicate name, so part of this
    // addition has to be undone while jovapp_t, added earlier in the same transaction, stays.
    EXPECT_THROW(jov::ensureExtra(c.db, "jovapp_u", 1, "create table jovapp_u (a); create table jovapp_u (a);"),
                 DatabaseError);
    EXPECT_FALSE(sqlite3_get_autocommit(c.db));
    EXPECT_EQ(jov::extraVersion(c.db, "jovapp_t"), 1) << "a failed addition undoes only itself";
    EXPECT_EQ(jov::extraVersion(c.db, "jovapp_u"), 0);
    ASSERT_EQ(sqlite3_exec(c.db, "rollback", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(extraNames(f.path), Rows{});
}

TEST(Extras, ALockedFileIsToldAndLeftAsItWas) {
    UsersFile f;
    const Rows before = objects(f.path);
    Connection c(f.path);
    FileLock lock(f.path);
    try {
        jov::ensureExtra(c.db, "jovapp_t", 1, "create table jovapp_t (a)");
        ADD_FAILURE() << "made while another program held the file";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("is locked by another program"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("jovapp_t"), std::string::npos) << e.what();
    }
    // Released before the file is read again, so that the check and the retry meet no lock. The
    // retry uses the same connection, which shows that the failed call left it usable.
    lock.release();
    EXPECT_EQ(objects(f.path), before);
    EXPECT_TRUE(jov::ensureExtra(c.db, "jovapp_t", 1, "create table jovapp_t (a)"));
}

TEST(Extras, ANewIndexDatabaseHasNone) {
    TempWorkdir dir;
    ASSERT_EQ(newDb("new.db").exitCode, 0);
    EXPECT_EQ(extraNames(dir.file("new.db")), Rows{});
}

TEST(RemoveExtras, DropsExactlyTheProgramsOwnObjects) {
    UsersFile f;
    const bool fts5 = hasFts5();
    // A user's word index named like the prefix: its storage tables are named jovapp_data ...
    if (fts5) {
        // FTS5 names storage tables after their virtual table, so these begin with jovapp_
        // although they are the user's. A removal that went by the prefix alone would destroy this
        // index.
        Sql(f.path).exec("create virtual table jovapp using fts5 (text); insert into jovapp values ('lathe');");
    }
    const Rows before = objects(f.path);
    {
        Connection c(f.path);
        if (fts5) {
            ASSERT_TRUE(jov::ensureExtra(c.db, "jovapp_words", 1, wordIndexDdl));
        }
        // The index on jov_idx and the trigger on authors sit on the user's tables, so dropping
        // jovapp_import does not take them along as it does its own index; they have to be dropped
        // by themselves.
        ASSERT_TRUE(jov::ensureExtra(c.db, "jovapp_import", 1,
                                     "create table jovapp_import (pk integer primary key, issue integer);"
                                     "create index jovapp_import_issue on jovapp_import (issue);"
                                     "create index jovapp_jov_idx_issue on jov_idx (issue);"
                                     "create trigger jovapp_authors_au after update on authors begin "
                                     "  insert into jovapp_import (issue) values (0); end;"
                                     "create view jovapp_import_v as select * from jovapp_import;"));
    }
    // Not recorded, yet named as the program's: one left over by an older program, or half-removed.
    Sql(f.path).exec("create table JOVAPP_Old (a);");
    // Guards the later comparison: had nothing been added, a removal that does nothing would pass
    // it.
    ASSERT_NE(objects(f.path), before);

    const Outcome o = newDb("--remove-extras " + quoted(f.path));
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(objects(f.path), before) << o.output;
    for (const char* line :
         {"trigger jovapp_authors_au", "view jovapp_import_v", "index jovapp_import_issue",
          "index jovapp_jov_idx_issue", "table jovapp_import", "table jovapp_schema", "table JOVAPP_Old"})
        EXPECT_NE(o.output.find(line), std::string::npos) << line << " in:\n" << o.output;
    if (fts5) {
        // The line end belongs to the search: without it the text would also be found in a line
        // for a storage table such as jovapp_words_data.
        EXPECT_NE(o.output.find("table jovapp_words\n"), std::string::npos) << o.output;
        EXPECT_NE(o.output.find("trigger jovapp_words_ai"), std::string::npos) << o.output;
        EXPECT_EQ(o.output.find("jovapp_words_data"), std::string::npos) << "storage goes with its table";
        EXPECT_EQ(o.output.find("jovapp_data"), std::string::npos) << o.output;
        EXPECT_EQ(Sql(f.path).one("select count(*) from jovapp where jovapp match 'lathe'"), "1");
    }
    // The user's data, and the file as a whole, are as they were.
    Sql sql(f.path);
    EXPECT_EQ(sql.one("pragma integrity_check"), "ok");
    EXPECT_EQ(sql.rows("select * from authors"), Rows{"1|Ann|NULL"});
    EXPECT_EQ(sql.one("select count(*) from v_jov_idx"), "1");
    EXPECT_EQ(sql.one("select a from jovappx"), "1");
    // Both statements would fire the program's triggers if these were left, and would then fail,
    // because the tables that the triggers write to are gone.
    EXPECT_NO_THROW(sql.exec("update authors set notes = 'n'; insert into jov_idx (line) values (2);"));

    const Outcome again = newDb("--remove-extras " + quoted(f.path));
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("nothing was removed"), std::string::npos) << again.output;
}

TEST(RemoveExtras, RefusesWhatIsNoIndexFileAndChangesNothing) {
    TempWorkdir dir;
    jov::test::writeFile(dir.file("notes.db"), "my own notes, not a database");
    std::filesystem::create_directory(dir.file("folder.db"));
    const std::pair<const char*, const char*> cases[] = {
        {"missing.db", "missing.db: no such file"},
        {"notes.db", "notes.db: file is not a database"},
        {"folder.db", "folder.db: not a file"},
    };
    for (const auto& [name, message] : cases) {
        const Outcome o = newDb("--remove-extras " + quoted(dir.file(name)));
        // Exit code 1 is for a file that cannot be handled, code 2 below for a wrong command line.
        EXPECT_EQ(o.exitCode, 1) << name;
        EXPECT_NE(o.output.find(message), std::string::npos) << o.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db"))) << "no file is made";
    EXPECT_EQ(jov::test::readFile(dir.file("notes.db")), "my own notes, not a database");
    for (const char* wrong : {"--remove-extras", "--remove-extra notes.db", "--remove-extras a.db b.db"})
        EXPECT_EQ(newDb(wrong).exitCode, 2) << wrong;
    // A lone argument is otherwise the name of a database to make, as with new.db above, so a
    // misspelt option must not end up as a file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("--remove-extra")));
}

TEST(RemoveExtras, ALockedFileIsToldAndUnchanged) {
    UsersFile f;
    {
        Connection c(f.path);
        ASSERT_TRUE(jov::ensureExtra(c.db, "jovapp_t", 1, "create table jovapp_t (a)"));
    }
    const Rows before = objects(f.path);
    FileLock lock(f.path);
    const Outcome o = newDb("--remove-extras " + quoted(f.path));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find(f.path.string() + " is locked by another program"), std::string::npos) << o.output;
    lock.release();
    EXPECT_EQ(objects(f.path), before);
}
