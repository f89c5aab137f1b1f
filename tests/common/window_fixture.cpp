/*
 * Builds the index files that the window tests run over, reads them back, and brings the windows
 * up and down around each test. The fill functions only insert rows, so the tables must exist
 * first, and they give values by position, so the column order of jov_idx must stay as it is. Each
 * read or fill uses a short-lived connection of its own.
 */
#include "tests/common/window_fixture.h"

namespace jov::test {

std::vector<std::string> column(const std::filesystem::path& db, const std::string& sql) {
    return Sql(db).rows(sql);
}

std::string scalarText(const std::filesystem::path& db, const std::string& sql) {
    auto v = column(db, sql);
    return v.empty() ? std::string() : v.front();
}

std::string queryColumn(const std::filesystem::path& file, const std::string& sql) {
    std::string out;
    // A flag, not a test for an empty result, decides on the separator, so an empty first value
    // still counts: the values "" and "a" give "|a". No row and a single empty value both give "".
    bool first = true;
    for (const std::string& row : column(file, sql)) {
        out += (first ? "" : "|") + row;
        first = false;
    }
    return out;
}

std::string queryValue(const std::filesystem::path& file, const std::string& sql) {
    const auto rows = column(file, sql);
    return rows.empty() ? "<none>" : rows.front();
}

void fillSmallIndex(const std::filesystem::path& db) {
    execSql(db, R"(
insert into authors values (1, 'John Smith', null), (2, 'Ann O''Neil', null);
insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null);
insert into jov_idx values
 (1, 1, 187, 1990, 'May', 3, 1, 1, 'lathe', 'Old article', null),
 (2, 2, 188, 1990, 'June', 5, 2, 2, 'clock', 'Last registered', null);
)");
}

void fillFixtureIndex(const std::filesystem::path& db) {
    // The raw string keeps the backslashes of C:\dir\file, and char(10) puts a real line break
    // into a note. The highest issue, 250, stands in the last line, just after the one whose issue
    // is null.
    execSql(db, R"(
insert into authors values (1, 'John Smith', null), (2, 'Ann O''Neil', null), (3, 'Bob  Lathe', 'two blanks');
insert into subjects values (1, 'Lathe work', null), (2, 'Milling', null), (3, 'Clocks', null);
insert into jov_idx values
 (1, 1, 1, 1990, 'May', 10, 1, 1, 'lathe; chuck', 'A simple lathe', null),
 (2, 2, 3, 1990, 'July', 12, 2, 2, 'mill', 'Milling it''s easy', 'note one'),
 (3, 3, 4, 1991, 'Jan', 5, 1, 3, 'clock', 'Clock  gears', 'two' || char(10) || 'lines'),
 (4, 4, 10, 1992, 'Feb', 5, 3, 1, 'lathe', 'Lathe 100%', 'C:\dir\file'),
 (5, 5, 20, 1993, 'Mar', 7, 2, 2, 'tool_post', 'Tool post', 'a -- b; c'),
 (6, 6, 100, 2000, 'Apr', 8, 1, 1, 'x', 'Big', 'Müller Ærø'),
 (7, 7, 150, 2005, 'May', 9, 3, 3, 'y', 'Mid', null),
 (8, 8, 200, 2010, 'Jun', 10, 2, 1, 'z', 'Top', null),
 (9, 9, null, 2011, 'Jul', 11, 1, 2, 'w', 'No issue', null),
 (10, 10, 250, 2012, 'Aug', 12, 2, 3, 'v', 'Last', null);
)");
}

void fillIndex(const std::filesystem::path& file) {
    // Keys out of order in the file, so that "in key order" and "in the database's order" differ.
    execSql(file, R"(
insert into authors values (12, 'John Smith', 'writes on lathes');
insert into authors values (3, 'Ann O''Neil', null);
insert into authors values (7, 'Bob Lathe', 'two  blanks');
insert into authors values (9, 'Cy_North', '100% sure');
insert into subjects values (5, 'Lathe work', null);
insert into subjects values (2, 'Milling', 'heavy');
insert into subjects values (8, 'Clocks', null);
insert into jov_idx values
 (1, 1, 1, 1990, 'January', 10, 12, 5, 'lathe; chuck', 'A simple lathe', null),
 (2, 2, 1, 1990, 'JAN', 12, 3, 2, 'mill''s table', 'Milling it''s easy', 'note one'),
 (3, 3, 2, 1991, 'Feb', 5, 12, 8, 'clock', 'Clock gears', null),
 (4, 4, 3, 1992, 'March', 5, 7, 5, 'lathe', 'Lathe 100%', null),
 (5, 5, 4, 1993, 'Apr', 7, 3, 2, 'tool_post', 'Tool post', null),
 (6, 6, 5, 1994, 'May', 8, 12, 5, 'x', 'Big lathe', null);
)");
}

void makeHandMadeTables(const std::filesystem::path& file) {
    // Only "integer primary key" makes a key the row id in SQLite. With "INT" and "numeric" the
    // keys stay apart from it: in an empty table filled by fillIndex, author 12 comes first and
    // gets row id 1. The view leaves out a line whose author or subject has no match.
    execSql(file, R"(
create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);
create table subjects (pk_subjects numeric primary key, subject nvarchar(80), notes clob);
create table jov_idx (pk_jov_idx integer primary key, line int, issue smallint, year int, month char(12),
  page integer, cod_author int, cod_subject int, key_word varchar(255), article_title varchar(255), notes text);
create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, a.author_name, s.subject, i.key_word,
  i.article_title, i.notes from jov_idx i join authors a on a.pk_authors = i.cod_author
  join subjects s on s.pk_subjects = i.cod_subject;
)");
}

void makeHandMadeIndex(const std::filesystem::path& file) {
    makeHandMadeTables(file);
    fillIndex(file);
}

void WindowFixture::makeDatabase() {
    createIndexDatabase(databasePath());
    fillDatabase(databasePath());
}

// The database comes before the windows, which may read it as soon as they are created, and the
// main window before them because they take it as their parent.
void WindowFixture::SetUp() {
    makeDatabase();
    main = std::make_unique<QWidget>();
    main->setGeometry(50, 60, 1180, 320);
    setMainWindow(main.get());
    createWindows();
}

void WindowFixture::TearDown() {
    // The windows go while their parent still lives. Were main destroyed first, Qt would delete
    // its child windows, and the fixtures' unique_ptrs would delete them again.
    destroyWindows();
    setMainWindow(nullptr);
    main.reset();
}

} // namespace jov::test
