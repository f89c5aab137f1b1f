// A database file in a folder that cannot be written: it reads, but no write can make its journal
// beside the file, and the user is told which folder must be writable.

#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps everyone from writing a file, or making files in a folder, for as long as it lives. An
// ordinary user is kept out by the write bits; root, whom the bits do not stop, by the immutable
// attribute, which leaves the files inside a folder writable. why says what failed when neither
// could be set.
class Unwritable {
public:
    explicit Unwritable(const std::filesystem::path& folder) : folder_(folder) {
        if (geteuid() != 0) {
            bits_ = std::filesystem::status(folder).permissions();
            std::filesystem::permissions(folder,
                                         std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
            made_ = true;
            return;
        }
        fd_ = open(folder.c_str(), O_RDONLY);
        int flags = 0;
        if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) {
            why_ = std::string("cannot read the attributes: ") + std::strerror(errno);
            return;
        }
        flags |= FS_IMMUTABLE_FL;
        if (ioctl(fd_, FS_IOC_SETFLAGS, &flags) != 0) {
            why_ = std::string("cannot set the immutable attribute: ") + std::strerror(errno);
            return;
        }
        made_ = true;
    }
    ~Unwritable() {
        if (made_ && fd_ >= 0) {
            int flags = 0;
            if (ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        } else if (made_) {
            std::filesystem::permissions(folder_, bits_);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool made() const { return made_; }
    const std::string& why() const { return why_; }

private:
    std::filesystem::path folder_;
    std::filesystem::perms bits_{};
    int fd_ = -1;
    bool made_ = false;
    std::string why_;
};

} // namespace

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
