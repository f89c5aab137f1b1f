/*
 * Fills an index file with known rows, opens the three maintenance windows over it, and reads the
 * file back as plain text for the tests to compare. SetUp makes the database first, then the main
 * window, then the three windows, because the windows need both. endProgram and TearDown destroy
 * the windows in the reverse order, and TearDown can follow endProgram in the same test.
 */
#include "maintain_fixture.h"

#include "shell/pending_writes.h"

namespace jov::test {

std::string queryColumn(const std::filesystem::path& file, const std::string& sql) {
    std::string out;
    bool first = true;
    for (const std::string& row : Sql(file).rows(sql)) {
        // The flag decides on the bar, not whether out is still empty, so an empty first value
        // keeps its place: rows "" and "a" give "|a".
        out += (first ? "" : "|") + row;
        first = false;
    }
    return out;
}

std::string queryValue(const std::filesystem::path& file, const std::string& sql) {
    std::string all = queryColumn(file, sql);
    if (all.empty())
        return "<none>";
    // Without a bar find gives npos and substr keeps the whole text; "3|7|12" gives "3".
    return all.substr(0, all.find('|'));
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

// SQLite makes a primary key the row id only when its declared type is exactly INTEGER, which here
// holds for jov_idx alone.
void makeHandMadeIndex(const std::filesystem::path& file) {
    execSql(file, R"(
create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);
create table subjects (pk_subjects numeric primary key, subject nvarchar(80), notes clob);
create table jov_idx (pk_jov_idx integer primary key, line int, issue smallint, year int, month char(12),
  page integer, cod_author int, cod_subject int, key_word varchar(255), article_title varchar(255), notes text);
create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, a.author_name, s.subject, i.key_word,
  i.article_title, i.notes from jov_idx i join authors a on a.pk_authors = i.cod_author
  join subjects s on s.pk_subjects = i.cod_subject;
)");
    fillIndex(file);
}

void MaintainTest::makeDatabase() {
    createIndexDatabase(databasePath());
    fillIndex(databasePath());
}

void MaintainTest::SetUp() {
    // A virtual call, so a derived fixture can put another file in place before any window is
    // created.
    makeDatabase();
    main = std::make_unique<QWidget>();
    main->setGeometry(50, 60, 1180, 320);
    setMainWindow(main.get());
    createWindows();
}

void MaintainTest::createWindows() {
    authors = std::make_unique<Tauthors>(main.get());
    authors->FormCreate();
    subjects = std::make_unique<Tsubjects>(main.get());
    subjects->FormCreate();
    jov_idx = std::make_unique<Tjov_idx>(main.get());
    jov_idx->FormCreate();
}

void MaintainTest::endProgram() {
    const auto left = writeAllPendingChanges();
    // ADD_FAILURE records the failure and goes on, so the windows are destroyed even when a change
    // could not be written.
    for (const auto& u : left)
        ADD_FAILURE() << u.dataset << ": " << u.reason;
    jov_idx.reset();
    subjects.reset();
    authors.reset();
}

void MaintainTest::TearDown() {
    // After endProgram these pointers are already null, and reset does nothing.
    jov_idx.reset();
    subjects.reset();
    authors.reset();
    // The registered pointer is cleared before its widget is destroyed, so it never dangles.
    setMainWindow(nullptr);
    main.reset();
}

} // namespace jov::test
