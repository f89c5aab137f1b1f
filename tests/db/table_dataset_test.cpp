#include "db/db_path.h"
#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

using jov::TableDataset;
using jov::Value;
using jov::test::IndexDb;
using jov::test::Sql;

namespace {

Value I(std::int64_t i) {
    return Value{i};
}
Value T(const char* s) {
    return Value{std::string(s)};
}

void openAuthors(TableDataset& ds, const std::filesystem::path& path) {
    ds.setFileName(path);
    ds.setTableName("authors");
    ds.setKeyField("pk_authors");
    ds.open();
}

} // namespace

TEST(TableDataset, OpensTheWholeTableAndNavigates) {
    IndexDb db;
    Sql(db.path).exec("insert into authors values (1, 'Ann', null), (2, 'Bob', 'x'), (3, 'Cy', null);");
    TableDataset ds("Sqlite3DS_authors");
    openAuthors(ds, db.path);
    ASSERT_EQ(ds.recordCount(), 3);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.fieldValue("AUTHOR_NAME"), T("Ann"));
    ds.next();
    ds.next();
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(3));
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 2);
}

TEST(TableDataset, WritesPendingChanges) {
    IndexDb db;
    Sql(db.path).exec("insert into authors values (1, 'Ann', null), (2, 'Bob', 'x');");
    TableDataset ds("Sqlite3DS_authors");
    ds.setAutoKey(true);
    openAuthors(ds, db.path);
    ds.edit();
    ds.setFieldValue("author_name", T("Anne"));
    ds.post();
    ds.last();
    ds.insert();
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(3));
    ds.setFieldValue("author_name", T("Dee"));
    ds.post();
    ds.setRecNo(1);
    ds.remove();
    EXPECT_EQ(ds.pendingCount(), 3u);
    ds.applyUpdates();
    EXPECT_EQ(ds.pendingCount(), 0u);
    Sql sql(db.path);
    EXPECT_EQ(sql.rows("select * from authors order by 1"), (std::vector<std::string>{"1|Anne|NULL", "3|Dee|NULL"}));
}
