// Rows read ahead on a thread of their own stand for the open that takes them only while the file
// holds them: the open then gives what a reading of its own would give; otherwise it reads the file
// itself, and reports what fails then. A count dataset given the rows of its result.

#include "db/row_count.h"
#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jov::test {
namespace {

using ReadAhead = TableDataset::ReadAhead;

const char* const viewStatement = "select * from v_jov_idx order by line";

struct Index : IndexDb {
    Index() {
        Sql(path).exec("insert into authors values (1, 'Ann', null), (2, 'Bob', 'x');"
                       "insert into subjects values (1, 'Lathes', null);"
                       "insert into jov_idx values (1, 30, 10, 1999, 'May', 12, 1, 1, 'chuck', 'A chuck', null),"
                       "(2, 10, 10, 1999, 'May', 20, 2, 1, 'gear', 'Gears', 1.5),"
                       "(3, 20, 11, 2000, null, 3, 2, 9, x'00ff', 'Blobs', 'n');");
    }
};

void setUp(TableDataset& ds, const std::filesystem::path& file, const char* sql) {
    ds.setFileName(file);
    ds.setTableName("v_jov_idx");
    ds.setSql(sql);
}

// Every field and value of every row, as the user would read them.
std::vector<std::string> contents(const TableDataset& ds) {
    std::vector<std::string> out;
    for (int f = 0; f < ds.fieldCount(); ++f)
        out.push_back(ds.field(f).name + ":" + std::to_string(static_cast<int>(ds.field(f).type)));
    for (int r = 0; r < ds.recordCount(); ++r)
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const Value v = ds.value(r, f);
            out.push_back(std::to_string(v.index()) + ":" + displayText(v) + (ds.isBlob(r, f) ? " blob" : ""));
        }
    return out;
}

TEST(ReadAhead, TheOpenTakesTheRowsAsItWouldHaveReadThem) {
    Index db;
    TableDataset plain("Sqlite3DS_v_jov_idx");
    setUp(plain, db.path, viewStatement);
    plain.open();

    auto ahead = std::make_shared<ReadAhead>(db.path, viewStatement, "Sqlite3DS_v_jov_idx");
    EXPECT_EQ(ahead->rowCount(), 3);
    // Opened once before, so that the rows taken come after the bookmarks it gave then.
    TableDataset ds("Sqlite3DS_v_jov_idx");
    setUp(ds, db.path, viewStatement);
    ds.open();
    ds.close();
    ds.useReadAhead(ahead);
    ds.open();
    const std::vector<std::string> read = contents(plain);
    EXPECT_EQ(std::count_if(read.begin(), read.end(), [](const std::string& v) { return v.ends_with(" blob"); }), 1);
    EXPECT_EQ(contents(ds), read);
    EXPECT_EQ(ahead->rowCount(), std::nullopt) << "the rows are the dataset's now";

    // The dataset writes on the connection it took with them.
    TableDataset lines("Sqlite3DS_jov_idx");
    lines.setFileName(db.path);
    lines.setTableName("jov_idx");
    lines.setKeyField("pk_jov_idx");
    lines.useReadAhead(std::make_shared<ReadAhead>(db.path, TableDataset::tableStatement("jov_idx"), "x"));
    lines.open();
    ASSERT_EQ(lines.recordCount(), 3);
    lines.edit();
    lines.setFieldValue("key_word", std::string("collet"));
    lines.post();
    lines.applyUpdates();
    EXPECT_EQ(querySql(db.path, "select key_word from jov_idx where pk_jov_idx = 1"), "collet");
}

TEST(ReadAhead, AFileChangedSinceTheReadIsReadAgainAtTheOpen) {
    const struct {
        const char* what;
        bool waited; // the change comes after the read has ended, or while it may be running
    } cases[] = {{"after the read", true}, {"while it reads", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Index db;
        auto ahead = std::make_shared<ReadAhead>(db.path, viewStatement, "Sqlite3DS_v_jov_idx");
        if (c.waited) {
            ASSERT_EQ(ahead->rowCount(), 3);
        }
        // Another program's write, which waits out the read's brief lock.
        Sql(db.path).exec("pragma busy_timeout = 5000;"
                          "insert into jov_idx values (4, 5, 12, 2001, 'June', 7, 1, 1, 'vise', 'A vise', null);");
        // A read that ended before the change has no rows to give; one that began after it has the new line.
        const std::optional<int> rows = ahead->rowCount();
        if (c.waited) {
            EXPECT_EQ(rows, std::nullopt);
        } else if (rows) {
            EXPECT_EQ(*rows, 4);
        }
        TableDataset ds("Sqlite3DS_v_jov_idx");
        setUp(ds, db.path, viewStatement);
        ds.useReadAhead(ahead);
        ds.open();
        ASSERT_EQ(ds.recordCount(), 4);
        EXPECT_EQ(ds.fieldValue("line"), I(5)) << "the new line is first in line order";
    }
}

TEST(ReadAhead, RowsOfAnotherStatementOrFileServeNoOpenAndOnlyTheNext) {
    Index db;
    IndexDb other;
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::string statement;
    };
    const Case cases[] = {{"another statement", db.path, "select * from v_jov_idx"},
                          {"another file", other.path, viewStatement}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ahead = std::make_shared<ReadAhead>(c.file, c.statement, "Sqlite3DS_v_jov_idx");
        ASSERT_TRUE(ahead->rowCount().has_value());
        TableDataset ds("Sqlite3DS_v_jov_idx");
        setUp(ds, db.path, viewStatement);
        ds.useReadAhead(ahead);
        ds.open();
        EXPECT_EQ(ds.recordCount(), 3);
        EXPECT_EQ(ds.fieldValue("line"), I(10));
    }

    // Taken by one open, the rows do not come back at the next: that one reads the file.
    TableDataset ds("Sqlite3DS_v_jov_idx");
    setUp(ds, db.path, viewStatement);
    ds.open();
    const TableDataset::Bookmark before = ds.bookmark();
    ds.close();
    ds.useReadAhead(std::make_shared<ReadAhead>(db.path, viewStatement, "Sqlite3DS_v_jov_idx"));
    ds.open();
    EXPECT_FALSE(ds.gotoBookmark(before)) << "a bookmark of the reading before names no row of this one";
    ds.close();
    Sql(db.path).exec("delete from jov_idx where pk_jov_idx = 2;");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
}

// Whatever stops the read, the open fails as it fails without rows read ahead, with the same
// message, at its own moment.
TEST(ReadAhead, AReadThatFailedLeavesTheOpenToReportItsFailure) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make; // the file, before the read
        std::function<void(const std::filesystem::path&)> mend; // after the read, before the open
        std::string says;                                       // in the open's error; empty: none
    };
    const Case cases[] = {
        {"no file", [](const auto& p) { std::filesystem::remove(p); }, [](const auto&) {}, "there is no database file"},
        {"no view", [](const auto& p) { Sql(p).exec("drop view v_jov_idx;"); }, [](const auto&) {},
         "no such table: v_jov_idx"},
        {"the view made after the read",
         [](const auto& p) { Sql(p).exec("create table keep as select * from v_jov_idx; drop view v_jov_idx;"); },
         [](const auto& p) { Sql(p).exec("create view v_jov_idx as select * from keep;"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Index db;
        c.make(db.path);
        auto ahead = std::make_shared<ReadAhead>(db.path, viewStatement, "Sqlite3DS_v_jov_idx");
        EXPECT_EQ(ahead->rowCount(), std::nullopt);
        EXPECT_EQ(std::filesystem::exists(db.path), std::string(c.what) != "no file") << "no file is made";
        c.mend(db.path);
        std::string plainError;
        {
            TableDataset plain("Sqlite3DS_v_jov_idx");
            setUp(plain, db.path, viewStatement);
            try {
                plain.open();
            } catch (const std::exception& e) {
                plainError = e.what();
            }
        }
        TableDataset ds("Sqlite3DS_v_jov_idx");
        setUp(ds, db.path, viewStatement);
        ds.useReadAhead(ahead);
        std::string error;
        try {
            ds.open();
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, plainError);
        if (c.says.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ds.recordCount(), 3);
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_FALSE(ds.active());
        }
    }
}

TEST(RowCount, TheCountDatasetShowsTheNumberAndKeepsItsStatement) {
    EXPECT_EQ(rowCountStatement(0), "select 0 as linhas");
    EXPECT_EQ(rowCountStatement(200000), "select 200000 as linhas");

    Index db;
    const std::string counted = "Select count(*) as linhas from v_jov_idx";
    TableDataset count("Sqlite3DS_jov_idx_count");
    count.setFileName(db.path);
    count.setSql(counted);
    openOnRowCount(count, 12);
    EXPECT_EQ(count.fieldValue("linhas"), I(12));
    EXPECT_EQ(count.sql(), counted);
    // Read again on its own, it counts the file.
    count.close();
    count.open();
    EXPECT_EQ(count.fieldValue("linhas"), I(3));

    // An open that fails leaves the statement as it was too.
    count.close();
    count.setFileName(db.dir.file("gone/JOV_idx.db"));
    EXPECT_THROW(openOnRowCount(count, 12), DatabaseError);
    EXPECT_EQ(count.sql(), counted);
}

} // namespace
} // namespace jov::test
