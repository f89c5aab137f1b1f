// How the import matches the staged authors and subjects with the names of the file: trimmed on both
// sides, the lowest key of a name, found once per name rather than by a scan per staged row.
#include "tests/common/window_fixture.h"

#include "import/import_statements.h"

using namespace jov::test;
namespace stmt = jov::import;

namespace {

const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";

// A user's file: the tables, keys and view, and no index beyond the keys.
class KeysOnlyIndex : public ImportWindowTest {
protected:
    void makeDatabase() override {
        execSql(jov::databasePath(), R"(
create table authors (pk_authors integer primary key, author_name text, notes text);
create table subjects (pk_subjects integer primary key, subject text, notes text);
create table jov_idx (pk_jov_idx integer primary key, line integer, issue integer, year integer, month text,
    page integer, cod_author integer, cod_subject integer, key_word text, article_title text, notes text);
create view v_jov_idx as select j.line, j.issue, a.author_name, s.subject from jov_idx j
    join authors a on a.pk_authors = j.cod_author join subjects s on s.pk_subjects = j.cod_subject;
create table csv_index (line integer);
insert into authors values (1, 'Bob Smith', null), (2, ' Ann Lee ', null), (3, 'Bob Smith', 'again');
insert into subjects values (1, 'Clocks', null), (2, char(9) || 'Lathe work', null);
insert into jov_idx values (1, 1, 187, 1990, 'May', 3, 1, 1, 'k', 't', null);
)");
    }
    // The indexes of the file's own tables, apart from the program's record of its imports.
    std::string indexes() const {
        return scalarText(db(), "select count(*) from sqlite_master where type = 'index' and tbl_name not like "
                                "'jovapp\\_%' escape '\\'");
    }
};

TEST_F(KeysOnlyIndex, NamesAreComparedAndStoredWithoutTheBlanksAround) {
    showWith(fixture("import_new_issues.xls"));
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    // Enclosed fields keep their leading blanks; the trailing ones the preview drops.
    previewText(title + "1|200|2000|||\"  Clocks \"|\"  Bob Smith  \"||a\r\n"
                        "2|200|2000|||Lathe work|Ann Lee||b\r\n"
                        "3|201|2000|||\" New Subject\"|\"  New Writer\"||c\r\n"
                        "4|201|2000|||New Subject|New Writer||d\r\n");
    ASSERT_EQ(std::string(win->SdfDS_import.text(0, stmt::Author)), "  Bob Smith");
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(scalarText(db(), "select author from csv_index where line = 1"), "  Bob Smith") << "staged as read";
    EXPECT_EQ(column(db(), "select pk_authors || ':' || author_name from authors where pk_authors > 3"),
              std::vector<std::string>{"4:New Writer"});
    EXPECT_EQ(column(db(), "select pk_subjects || ':' || subject from subjects where pk_subjects > 2"),
              std::vector<std::string>{"3:New Subject"});
    EXPECT_EQ(column(db(), "select article_title || ' ' || cod_author || ' ' || cod_subject from jov_idx "
                           "where issue >= 200 order by line"),
              (std::vector<std::string>{"a 1 1", "b 2 2", "c 4 3", "d 4 3"}));
    EXPECT_EQ(indexes(), "0") << "no index is made in the user's tables";
}

TEST_F(KeysOnlyIndex, EachNameIsLookedUpInNamesGroupedOnceNotByAScanPerStagedRow) {
    execSql(db(), "drop table csv_index;");
    execSql(db(), stmt::createStagingTable);
    // Enough rows that the engine weighs its choices as it would on a user's file.
    execSql(db(), R"(
with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
insert into authors (author_name) select 'Author ' || i from n;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
insert into subjects (subject) select 'Subject ' || i from n;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
insert into csv_index select i, 300 + i / 40, 2000, '', 1, 'Subject ' || i, 0, 'Author ' || i, 0, '', '' from n;
)");
    std::string text;
    for (const std::string& row : Sql(db()).rows("explain query plan " + stmt::newIndexLinesStatement))
        text += row.substr(row.rfind('|') + 1) + "\n";
    EXPECT_EQ(text.find("CORRELATED"), std::string::npos) << text;
    for (const char* table : {"SCAN authors", "SCAN subjects"}) {
        std::size_t at = text.find(table);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(table, at + 1), std::string::npos) << "scanned once: " << text;
    }
    EXPECT_NE(text.find("SCAN c\n"), std::string::npos) << "the staged rows are the outer loop: " << text;
    execSql(db(), stmt::newAuthorsStatement);
    execSql(db(), stmt::newSubjectsStatement);
    execSql(db(), stmt::newIndexLinesStatement);
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx j join authors a on a.pk_authors = j.cod_author "
                               "join subjects s on s.pk_subjects = j.cod_subject where j.issue >= 300 "
                               "and substr(a.author_name, 8) = substr(s.subject, 9)"),
              "2000");
    EXPECT_EQ(indexes(), "0");
}

} // namespace
