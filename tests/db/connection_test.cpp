// The one owner of connections and transactions: an open that fails names the task and the file and
// leaks nothing (the asan run checks that), a guard that goes without commit takes everything back,
// and a lock held by another program fails at the start of a transaction, before anything is done.

#include "db/connection.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace jov::test {
namespace {

std::int64_t authorCount(const Connection& c) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c, "select count(*) from authors", -1, &st, nullptr);
    sqlite3_step(st);
    const std::int64_t n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

TEST(ConnectionTest, AFailedOpenNamesTheTaskAndTheFile) {
    TempWorkdir dir;
    const struct {
        std::filesystem::path file;
        Connection::Mode mode;
    } cases[] = {
        {dir.file("missing.db"), Connection::Mode::ReadWrite},
        {dir.file("missing.db"), Connection::Mode::ReadOnly},
        {dir.file("no folder") / "JOV_idx.db", Connection::Mode::Create},
    };
    for (const auto& c : cases) {
        try {
            Connection db(c.file, c.mode, "Undo last import");
            FAIL() << c.file << " was opened";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.dataset(), "Undo last import");
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
}

TEST(ConnectionTest, CreateMakesTheFileAndReadOnlyNeverWrites) {
    TempWorkdir dir;
    {
        Connection made(dir.file("new.db"), Connection::Mode::Create, "Backup");
        made.exec("create table t (a); insert into t values (1)");
    }
    Connection ro(dir.file("new.db"), Connection::Mode::ReadOnly, "Prediction");
    EXPECT_THROW(ro.exec("insert into t values (2)"), DatabaseError);
}

TEST(ConnectionTest, ATransactionThatGoesWithoutCommitTakesEverythingBack) {
    IndexDb db;
    Connection c(db.path, Connection::Mode::ReadWrite, "Merge");
    try {
        Transaction t(c);
        c.exec("insert into authors values (1, 'A', null)");
        throw std::runtime_error("stopped midway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(authorCount(c), 0);
    {
        Transaction t(c);
        c.exec("insert into authors values (1, 'A', null)");
        t.commit();
    }
    EXPECT_EQ(authorCount(c), 1);
}

TEST(ConnectionTest, ASavepointTakesBackItsOwnPartOnly) {
    IndexDb db;
    Connection c(db.path, Connection::Mode::ReadWrite, "Import");
    Transaction outer(c);
    c.exec("insert into authors values (1, 'A', null)");
    {
        Transaction inner(c, Transaction::Kind::Savepoint);
        c.exec("insert into authors values (2, 'B', null)");
    }
    {
        Transaction inner(c, Transaction::Kind::Savepoint);
        c.exec("insert into authors values (3, 'C', null)");
        inner.commit();
    }
    outer.commit();
    EXPECT_EQ(authorCount(c), 2);
}

TEST(ConnectionTest, ALockHeldElsewhereFailsAtBeginWithTheFileNamed) {
    IndexDb db;
    Connection other(db.path, Connection::Mode::ReadWrite, "sqlite3");
    other.exec("BEGIN IMMEDIATE");
    Connection c(db.path, Connection::Mode::ReadWrite, "Merge");
    sqlite3_busy_timeout(c, 10); // the test does not wait out the usual timeout
    try {
        Transaction t(c);
        FAIL() << "the write lock was taken twice";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
        EXPECT_NE(std::string(e.what()).find("locked by another program"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.inTransaction());
}

TEST(ConnectionTest, ARollbackTheEngineMadeItselfIsNotMadeTwice) {
    IndexDb db;
    Connection c(db.path, Connection::Mode::ReadWrite, "Merge");
    {
        Transaction t(c);
        c.exec("insert into authors values (1, 'A', null)");
        c.exec("ROLLBACK"); // as the engine does on a full disk
        // The guard goes now, with nothing left to take back, and must not fail or throw.
    }
    EXPECT_EQ(authorCount(c), 0);
}

} // namespace
} // namespace jov::test
