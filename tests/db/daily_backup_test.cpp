// The day's backup copy of the index file: made once a day as a whole copy, the last seven kept, and
// a copy that cannot be made says why and leaves nothing behind.
#include "db/daily_backup.h"
#include "tests/common/unwritable.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace jov::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> copiesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DailyBackup, OnceADayAWholeCopyBesideTheFile) {
    IndexDb db;
    execSql(db.path, "insert into authors values (1, 'Ann Carver', null);");
    const fs::path copy = takeDailyBackup(db.path, "2026-12-21");
    EXPECT_EQ(copy, db.dir.path() / "backups" / "JOV_idx-2026-12-21.db");
    EXPECT_EQ(dailyBackupPath(db.path, "2026-12-21"), copy);
    EXPECT_EQ(querySql(copy, "select author_name from authors"), "Ann Carver");
    EXPECT_EQ(querySql(copy, "pragma integrity_check"), "ok");

    // The day's copy is the state before its first change: later changes of that day leave it alone.
    execSql(db.path, "insert into authors values (2, 'Bo Lindqvist', null);");
    EXPECT_EQ(takeDailyBackup(db.path, "2026-12-21"), fs::path()) << "the day had its copy";
    EXPECT_EQ(querySql(copy, "select count(*) from authors"), "1");
    EXPECT_EQ(copiesIn(db.dir.path() / "backups"), (std::vector<std::string>{"JOV_idx-2026-12-21.db"}))
        << "no part left";

    // Another program's write lock does not stop a copy: the engine reads beside it.
    {
        FileLock lock(db.path);
        EXPECT_FALSE(takeDailyBackup(db.path, "2026-12-22").empty());
    }
    EXPECT_EQ(querySql(dailyBackupPath(db.path, "2026-12-22"), "select count(*) from authors"), "2");
}

TEST(DailyBackup, TheLastSevenDaysAreKept) {
    IndexDb db;
    const fs::path folder = db.dir.path() / "backups";
    fs::create_directories(folder);
    // A user's own file in the folder, and another file's copies, are not the program's to remove.
    writeFile(folder / "notes.txt", "mine");
    writeFile(folder / "other-2026-01-01.db", "another file's");
    for (int day = 1; day <= 9; ++day)
        takeDailyBackup(db.path, "2026-03-0" + std::to_string(day));
    EXPECT_EQ(copiesIn(folder),
              (std::vector<std::string>{"JOV_idx-2026-03-03.db", "JOV_idx-2026-03-04.db", "JOV_idx-2026-03-05.db",
                                        "JOV_idx-2026-03-06.db", "JOV_idx-2026-03-07.db", "JOV_idx-2026-03-08.db",
                                        "JOV_idx-2026-03-09.db", "notes.txt", "other-2026-01-01.db"}));
}

TEST(DailyBackup, ACopyThatCannotBeMadeSaysWhyAndLeavesNothing) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& dir);
        const char* reason;
    };
    const Case cases[] = {
        {"a file where the folder goes", [](const fs::path& dir) { writeFile(dir / "backups", "x"); },
         "cannot be made"},
        {"a file that is no database",
         [](const fs::path& dir) { writeFile(dir / "JOV_idx.db", std::string(4096, 'x')); }, "not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexDb db;
        c.make(db.dir.path());
        try {
            takeDailyBackup(db.path, "2026-12-21");
            ADD_FAILURE() << "no error";
        } catch (const BackupError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        std::error_code ec;
        EXPECT_FALSE(fs::exists(dailyBackupPath(db.path, "2026-12-21"), ec));
        EXPECT_FALSE(fs::exists(fs::path(dailyBackupPath(db.path, "2026-12-21").string() + ".part"), ec));
    }

    // A folder that takes no new file.
    IndexDb db;
    fs::create_directory(db.dir.path() / "backups");
    Unwritable locked(db.dir.path() / "backups");
    if (!locked.made())
        GTEST_SKIP() << locked.why();
    try {
        takeDailyBackup(db.path, "2026-12-21");
        ADD_FAILURE() << "no error";
    } catch (const BackupError& e) {
        EXPECT_NE(std::string(e.what()).find("unable to open"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace jov::test
