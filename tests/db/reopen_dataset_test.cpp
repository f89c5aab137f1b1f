// A dataset read afresh after the file changed under it keeps the user's place: the same row by
// key, the next row by key when that one is gone, and the same position without keys.
#include "db/reopen_dataset.h"
#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

namespace jov::test {
namespace {

TEST(ReopenKeepingRow, TheSameRowByKeyOrTheNextByKeyWhenItIsGone) {
    struct Case {
        const char* what;
        std::int64_t current; // pk_authors of the current row before
        const char* change;   // what another writer did meanwhile
        std::int64_t after;   // pk_authors of the current row after
    };
    // The rows come in the file's order, not the keys': 12, 3, 7, 9.
    const Case cases[] = {
        {"nothing changed", 7, "", 7},
        {"rows added before it", 7, "insert into authors values (1, 'A', null), (2, 'B', null);", 7},
        {"the row itself removed", 7, "delete from authors where pk_authors = 7;", 9},
        {"the row and the next removed", 7, "delete from authors where pk_authors in (7, 9);", 12},
        {"the row with the highest key removed", 12, "delete from authors where pk_authors = 12;", 9},
        {"the last by key and the one below removed", 12, "delete from authors where pk_authors in (12, 9);", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexDb db;
        execSql(db.path, "insert into authors values (12, 'John Smith', null), (3, 'Ann', null), (7, 'Bob', null), "
                         "(9, 'Cy', null);");
        TableDataset ds("Sqlite3DS_authors");
        ds.setFileName(db.path);
        ds.setTableName("authors");
        ds.open();
        for (ds.first(); !ds.eof() && ds.fieldValue("pk_authors") != Value{c.current}; ds.next()) {
        }
        ASSERT_FALSE(ds.eof());
        execSql(db.path, c.change);
        reopenKeepingRow(ds, "pk_authors");
        EXPECT_EQ(displayText(ds.fieldValue("pk_authors")), std::to_string(c.after));
    }
}

TEST(ReopenKeepingRow, WithoutAKeyTheSamePlaceAndAClosedDatasetStaysClosed) {
    IndexDb db;
    execSql(db.path, "insert into subjects values (1, 'a', null), (2, 'b', null), (3, 'c', null);");
    TableDataset ds("Sqlite3DS_subjects");
    ds.setFileName(db.path);
    ds.setTableName("subjects");
    ds.open();
    ds.last();
    execSql(db.path, "delete from subjects where pk_subjects = 3;");
    reopenKeepingRow(ds, "");
    EXPECT_EQ(ds.recNo(), 1) << "the last row, fewer rows being left";
    ds.close();
    reopenKeepingRow(ds, "pk_subjects");
    EXPECT_FALSE(ds.active());
}

} // namespace
} // namespace jov::test
