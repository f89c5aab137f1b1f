// The table dataset on an index database that a user made by hand: other declared types,
// extra columns, an undeclared staging table, and a view that is an inner join.

#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

using jov::DatabaseError;
using jov::FieldType;
using jov::TableDataset;
using jov::Value;
using jov::test::I;
using jov::test::Sql;
using jov::test::T;
using jov::test::TempWorkdir;

namespace {

// Builds the file with plain SQL, so the dataset has to cope with declarations it did not choose.
// Tests that edit its tables read the result back through a separate Sql connection, and so check
// what was stored. Posted edits get there by applyUpdates, called directly or from an after-post
// handler, or on closing.
struct HandMadeDb {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    HandMadeDb() {
        // Entry 2 refers to subject 99, which does not exist, so the inner joins of the view leave
        // only entry 1. The null keys become 1 and 2, because SQLite fills in an integer primary
        // key itself.
        Sql(path).exec(
            "create table authors (pk_authors INT primary key not null, author_name varchar(40), notes memo, "
            "  born date, rating real);"
            "create table subjects (pk_subjects bigint primary key, subject nvarchar(80), notes clob);"
            "create table jov_idx (pk_jov_idx integer primary key autoincrement, line numeric, issue smallint, "
            "  year int, month char(12), page integer, cod_author int, cod_subject int, key_word varchar(255), "
            "  article_title varchar(255), notes text, checked boolean default 0, entered datetime);"
            "create view v_jov_idx as select i.pk_jov_idx, a.author_name, s.subject, i.line, i.issue, i.year, "
            "  i.month, i.page, i.key_word, i.article_title, i.notes from jov_idx i "
            "  inner join authors a on a.pk_authors = i.cod_author join subjects s on s.pk_subjects = i.cod_subject;"
            "create table csv_index (line, issue, year, month, page, subject, cod_subject, author, cod_author, "
            "  key_word, article_title);"
            "insert into authors values (1, 'Ann', 'likes clocks', '1950-02-01', 4.5), (2, 'Bob', null, null, 3);"
            "insert into subjects values (7, 'Clocks', null);"
            "insert into jov_idx values (null, 1, 4, 1980, 'April', 10, 1, 7, 'clock', 'Escapements', null, 1, "
            "  '2001-01-01 10:00'), (null, 2, 4, 1980, 'April', 12, 2, 99, 'k', 'No subject', null, 0, null);"
            "insert into csv_index values (5, 6, 1990, 'May', 3, 'Clocks', 7, 'Ann', 1, 'k', 'T');");
    }
};

} // namespace

TEST(HandMadeDatabase, FieldTypesFollowTheDeclarations) {
    HandMadeDb db;
    struct Case {
        const char* table;
        const char* field;
        FieldType type;
        int size;
    };
    // The length in brackets becomes the size: nvarchar(80) gives VarChar with 80, char(12)
    // VarChar with 12, while clob gives Text with 0. The columns of csv_index declare no type;
    // there line, holding 5, is expected as Integer and month, holding 'May', as Text.
    const Case cases[] = {
        {"authors", "pk_authors", FieldType::Integer, 0}, {"authors", "author_name", FieldType::VarChar, 40},
        {"authors", "rating", FieldType::Real, 0},        {"subjects", "pk_subjects", FieldType::Integer, 0},
        {"subjects", "subject", FieldType::VarChar, 80},  {"subjects", "notes", FieldType::Text, 0},
        {"jov_idx", "issue", FieldType::Integer, 0},      {"jov_idx", "month", FieldType::VarChar, 12},
        {"jov_idx", "notes", FieldType::Text, 0},         {"csv_index", "line", FieldType::Integer, 0},
        {"csv_index", "month", FieldType::Text, 0},
    };
    for (const auto& c : cases) {
        TableDataset ds(std::string("Sqlite3DS_") + c.table);
        ds.setFileName(db.path);
        ds.setTableName(c.table);
        ds.open();
        int f = ds.fieldIndex(c.field);
        ASSERT_GE(f, 0) << c.table << "." << c.field;
        EXPECT_EQ(ds.field(f).type, c.type) << c.table << "." << c.field;
        EXPECT_EQ(ds.field(f).size, c.size) << c.table << "." << c.field;
    }
}

TEST(HandMadeDatabase, EditsKeepExtraColumnsAndTheirValues) {
    HandMadeDb db;
    Sql sql(db.path);
    {
        TableDataset ds("Sqlite3DS_authors");
        ds.setFileName(db.path);
        ds.setTableName("authors");
        ds.setKeyField("pk_authors");
        ds.setAutoKey(true);
        // This block does not call applyUpdates: the edited record and the new one are written by
        // close.
        ds.setSaveOnClose(true);
        ds.open();
        EXPECT_EQ(ds.fieldValue("Notes"), T("likes clocks"));
        ds.edit();
        ds.setText(ds.fieldIndex("Notes"), "repairs clocks");
        ds.post();
        ds.last();
        ds.insert();
        // SQLite fills in a key only for a column declared exactly INTEGER PRIMARY KEY. This one
        // is INT and not null, so the dataset has to supply it: the highest key, 2, plus 1.
        EXPECT_EQ(ds.fieldValue("pk_authors"), I(3)); // the file gives no key to an INT primary key
        ds.setFieldValue("author_name", T("Cy"));
        ds.post();
        ds.close();
    }
    // The typeof columns show that values nobody edited keep their stored type: born stays text,
    // and Bob's 3 reads 3.0 because the real column had converted it when the file was made.
    EXPECT_EQ(sql.rows("select pk_authors, author_name, notes, born, typeof(born), rating, typeof(rating) "
                       "from authors order by 1"),
              (std::vector<std::string>{"1|Ann|repairs clocks|1950-02-01|text|4.5|real",
                                        "2|Bob|NULL|NULL|null|3.0|real", "3|Cy|NULL|NULL|null|NULL|null"}));

    TableDataset idx("Sqlite3DS_jov_idx");
    idx.setFileName(db.path);
    idx.setTableName("jov_idx");
    idx.setKeyField("pk_jov_idx");
    idx.setAutoKey(true);
    // Writes each post at once, so the file can be checked below while idx is still open.
    idx.setAfterPost([](TableDataset& d) { d.applyUpdates(); });
    idx.open();
    idx.edit();
    idx.setFieldValue("notes", T("checked"));
    idx.post();
    idx.insert();
    idx.setText(idx.fieldIndex("issue"), "5");
    idx.post();
    // The new entry has null in checked although the column's default is 0: SQLite applies a
    // default only to a column left out of the insert, so the dataset must have written an
    // explicit null.
    EXPECT_EQ(sql.rows("select pk_jov_idx, issue, notes, checked, entered from jov_idx order by 1"),
              (std::vector<std::string>{"1|4|checked|1|2001-01-01 10:00", "2|4|NULL|0|NULL", "3|5|NULL|NULL|NULL"}));
}

TEST(HandMadeDatabase, AViewThatIsAnInnerJoinOpensAndIsNotWritable) {
    HandMadeDb db;
    TableDataset view("Sqlite3DS_v_jov_idx");
    view.setFileName(db.path);
    view.setTableName("v_jov_idx");
    view.setSql("select * from v_jov_idx order by line");
    view.open();
    ASSERT_EQ(view.recordCount(), 1); // the entry without a subject is not in an inner join
    EXPECT_EQ(view.fieldValue("AUTHOR_NAME"), T("Ann"));
    EXPECT_EQ(view.fieldValue("subject"), T("Clocks"));
    EXPECT_EQ(view.field(view.fieldIndex("issue")).type, FieldType::Integer);

    TableDataset count("Sqlite3DS_v_jov_idx_count");
    count.setFileName(db.path);
    count.setSql("select count(*) as linhas from v_jov_idx");
    count.open();
    EXPECT_EQ(count.fieldValue("linhas"), I(1));

    // A write to the view is refused by the engine, reported, and kept pending.
    view.setKeyField("pk_jov_idx");
    view.edit();
    view.setFieldValue("notes", T("x"));
    view.post();
    // SQLite cannot write to a view without an instead-of trigger, and this one has none.
    EXPECT_THROW(view.applyUpdates(), DatabaseError);
    EXPECT_EQ(view.pendingCount(), 1u);
}

TEST(HandMadeDatabase, TypedTextInANumericFieldIsANumberOnlyWhenTheEngineWouldTakeItAsOne) {
    HandMadeDb db;
    Sql sql(db.path);
    struct Case {
        const char* field; // "rating" is declared real, "notes" memo (numeric to the engine)
        const char* text;
        const char* stored; // typeof|value in the file
    };
    // Text that is wholly a number, apart from blanks around it, is stored as one: " 7 " becomes
    // 7.0. The C library's conversions also accept nan and inf, but the engine does not, so these
    // stay text as typed. "12 clocks" only starts with a number and stays text too.
    const Case cases[] = {
        {"rating", "4.25", "real|4.25"},
        {"rating", " 7 ", "real|7.0"},
        {"rating", "nan", "text|nan"},
        {"rating", "inf", "text|inf"},
        {"rating", "-Infinity", "text|-Infinity"},
        {"notes", "NaN", "text|NaN"},
        {"notes", "12 clocks", "text|12 clocks"},
    };
    TableDataset ds("Sqlite3DS_authors");
    ds.setFileName(db.path);
    ds.setTableName("authors");
    ds.setKeyField("pk_authors");
    ds.open();
    for (const auto& c : cases) {
        // The cases overwrite the same record, key 1, which the query below reads; applying inside
        // the loop lets it see the value of the current case.
        ds.first();
        ds.edit();
        ds.setText(ds.fieldIndex(c.field), c.text);
        ds.post();
        ds.applyUpdates();
        EXPECT_EQ(
            sql.one(std::string("select typeof(") + c.field + "), " + c.field + " from authors where pk_authors = 1"),
            c.stored)
            << c.field << " " << c.text;
    }
}

TEST(HandMadeDatabase, ColumnsWithNamesThatNeedQuotingAreWritten) {
    HandMadeDb db;
    Sql sql(db.path);
    // Three names that fail in SQL unless quoted: a keyword, one with a blank, and one with quotes
    // inside, which are doubled in the statement but single in the name, as the check of field(5)
    // expects.
    sql.exec("alter table subjects add column \"group\" text;"
             "alter table subjects add column \"page no\" integer;"
             "alter table subjects add column \"say \"\"hi\"\"\" text;"
             "insert into subjects values (8, 'Boilers', null, 'g', 1, 'h'), (9, 'Gears', null, null, null, null);");
    TableDataset ds("Sqlite3DS_subjects");
    ds.setFileName(db.path);
    ds.setTableName("subjects");
    ds.setKeyField("pk_subjects");
    ds.setAutoKey(true);
    ds.open();
    ASSERT_EQ(ds.fieldCount(), 6);
    EXPECT_EQ(ds.field(5).name, "say \"hi\"");
    // Record numbers start at 0, so this is the second row, key 8; next then moves to key 9, which
    // is removed.
    ds.setRecNo(1);
    ds.edit();
    ds.setFieldValue("group", T("steam"));
    ds.setFieldValue("page no", I(12));
    ds.setFieldValue("say \"hi\"", T("hello"));
    ds.post();
    ds.next();
    ds.remove();
    ds.last();
    // The new record gets key 10, not 9: the removal of key 9 is still pending here, and the file
    // holds that row until applyUpdates.
    ds.insert();
    ds.setFieldValue("subject", T("Pumps"));
    ds.setFieldValue("GROUP", T("water"));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(sql.rows("select * from subjects order by 1"),
              (std::vector<std::string>{"7|Clocks|NULL|NULL|NULL|NULL", "8|Boilers|NULL|steam|12|hello",
                                        "10|Pumps|NULL|water|NULL|NULL"}));
}
