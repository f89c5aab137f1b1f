// A database file in a folder that cannot be written: it reads, but no write can make its journal
// beside the file, and the user is told which folder must be writable.

#include "db/table_dataset.h"
#include "tests/common/unwritable.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

using jov::test::Unwritable;

TEST(UnwritableFolder, AWriteNamesTheFolderThatMustBeWritableAndKeepsTheChange) {
    jov::test::IndexDb db;
    jov::test::Sql(db.path).exec("insert into authors values (1, 'Ann', null);");
    jov::TableDataset ds("Sqlite3DS_authors");
    ds.setFileName(db.path);
    ds.setTableName("authors");
    ds.setKeyField("pk_authors");
    {
        Unwritable folder(db.dir.path());
        if (!folder.made())
            GTEST_SKIP() << folder.why();
        ds.open();
        EXPECT_EQ(ds.recordCount(), 1) << "the file still reads";
        ds.edit();
        ds.setFieldValue("notes", jov::test::T("kept"));
        ds.post();
        try {
            ds.applyUpdates();
            FAIL() << "written into a folder that cannot be written";
        } catch (const jov::DatabaseError& e) {
            // The engine says so in other words for a folder it may not write (an ordinary user's)
            // and one it cannot (root's, in an immutable folder).
            const std::string engine = e.code() == 14 ? "unable to open database file" // SQLITE_CANTOPEN
                                                      : "attempt to write a readonly database";
            EXPECT_TRUE(e.code() == 14 || e.code() == 8) << e.what(); // SQLITE_READONLY
            EXPECT_EQ(e.message(), engine + ": the folder " + db.dir.path().string() +
                                       " must be writable, since each write keeps a journal there, beside the "
                                       "database file");
        }
        EXPECT_EQ(ds.pendingCount(), 1u);
    }
    ds.applyUpdates();
    EXPECT_EQ(jov::test::Sql(db.path).one("select notes from authors"), "kept");
}

TEST(UnwritableFolder, AFileThatCannotBeWrittenIsNamed) {
    jov::test::IndexDb db;
    jov::test::Sql(db.path).exec("insert into authors values (1, 'Ann', null);");
    Unwritable file(db.path);
    if (!file.made())
        GTEST_SKIP() << file.why();
    jov::TableDataset ds("Sqlite3DS_authors");
    ds.setFileName(db.path);
    ds.setTableName("authors");
    ds.setKeyField("pk_authors");
    ds.open();
    ds.edit();
    ds.setFieldValue("notes", jov::test::T("refused"));
    ds.post();
    try {
        ds.applyUpdates();
        FAIL() << "written into a file that cannot be written";
    } catch (const jov::DatabaseError& e) {
        EXPECT_EQ(e.message(),
                  "attempt to write a readonly database: the file " + db.path.string() + " must be writable");
    }
    EXPECT_EQ(ds.pendingCount(), 1u);
}
