// The one log writer: CR LF lines, a rewritten log that is either whole or not there, the system's
// reason for a failed write (a full disk), and a log's place taken by something that is not a file.

#include "db/log_writer.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jov::test {
namespace {

TEST(LogWriterTest, AppendKeepsWhatTheLogHeldAndEndsLinesWithCrLf) {
    TempWorkdir dir;
    // The old content already ends in CR LF, and the expected text has nothing between it and the
    // first new line, so appending adds no separator of its own.
    writeFile(dir.file("a.log"), "old\r\n");
    {
        LogWriter log(dir.file("a.log"), LogWriter::Mode::Append, "the merge log");
        log.line("Merging 1");
        log.line("Merging 1 done");
        log.finish();
        EXPECT_FALSE(log.failed());
    }
    EXPECT_EQ(readFile(dir.file("a.log")), "old\r\nMerging 1\r\nMerging 1 done\r\n");
}

TEST(LogWriterTest, AnAppendedLogThatGotNothingAndWasNotThereIsRemoved) {
    TempWorkdir dir;
    { LogWriter log(dir.file("q.log"), LogWriter::Mode::Append, "the query log"); }
    // The writer went out of scope with no line and no finish(), so the removal is left to its
    // destructor; a log that was there before is not covered here.
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.log")));
}

TEST(LogWriterTest, ARewrittenLogIsThePartUntilFinished) {
    TempWorkdir dir;
    writeFile(dir.file("i.log"), "the last run\r\n");
    {
        LogWriter log(dir.file("i.log"), LogWriter::Mode::Rewrite, "the import log");
        log.line("staged");
        // A run killed now leaves the old log whole and the new one as its .part.
        EXPECT_EQ(readFile(dir.file("i.log")), "the last run\r\n");
        // The line can be read from the .part straight after line(), with no flush() or finish():
        // without Handing::InPieces, lines are not held back.
        EXPECT_EQ(readFile(dir.file("i.log.part")), "staged\r\n");
        log.finish();
    }
    EXPECT_EQ(readFile(dir.file("i.log")), "staged\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("i.log.part")));
}

TEST(LogWriterTest, AFullDiskGivesTheSystemsReason) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // Every write to /dev/full fails with ENOSPC though the device opens normally. Append writes
    // to the named path itself, where Rewrite would go to a .part beside it.
    LogWriter log("/dev/full", LogWriter::Mode::Append, "the query log");
    log.line("Select count(*) as linhas from v_jov_idx where 1 = 1");
    // Neither line() nor finish() throws on the failed write. The reason is kept for failure(),
    // message() wraps it with the log's name and path, and only check() turns it into a LogError.
    log.finish();
    EXPECT_EQ(log.failure(), "could not be written: No space left on device");
    EXPECT_EQ(log.message(), "Cannot write the query log /dev/full: it could not be written: No space left on device");
    EXPECT_THROW(log.check(), LogError);
}

TEST(LogWriterTest, ALogHandedOverInPiecesHoldsItsLinesFromEachFlushAndTellsAFullDiskThen) {
    TempWorkdir dir;
    {
        LogWriter log(dir.file("i.log"), LogWriter::Mode::Rewrite, "the import log", LogWriter::Handing::InPieces);
        log.line("staged 1");
        log.line("staged 2");
        log.flush();
        EXPECT_EQ(readFile(dir.file("i.log.part")), "staged 1\r\nstaged 2\r\n");
        log.line("end");
        // "end" was added after the last flush(), so finish() has to hand over what is still held
        // before the .part takes the log's name.
        log.finish();
        EXPECT_FALSE(log.failed());
    }
    EXPECT_EQ(readFile(dir.file("i.log")), "staged 1\r\nstaged 2\r\nend\r\n");
    // The skip stands here so that the checks above run on systems without the device too.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    LogWriter full("/dev/full", LogWriter::Mode::Append, "the import log", LogWriter::Handing::InPieces);
    full.line("staged 1");
    full.flush();
    // Asked before any finish(), so the failure must come from the flush() itself.
    EXPECT_EQ(full.failure(), "could not be written: No space left on device");
}

TEST(LogWriterTest, APlaceTakenByWhatIsNotAFileIsNamed) {
    TempWorkdir dir;
    std::filesystem::create_directory(dir.file("folder.log"));
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling.log"));
    std::filesystem::create_symlink(dir.file("loop.log"), dir.file("loop.log"));
    // Opening a fifo for writing normally waits for a reader, and there is none here, so a writer
    // that opened it before looking would hang the test.
    mkfifo(dir.file("fifo.log").c_str(), 0600);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"folder.log", "is a folder, not a file"},
        {"dangling.log", "is a link that leads nowhere"},
        {"loop.log", "is a link that leads nowhere"},
        {"fifo.log", "is not a regular file"},
        {"new.log", ""},
    };
    for (const auto& c : cases) {
        // For new.log, which does not exist yet, the empty reason means the place is free, and the
        // same empty text from failure() below means the log was written.
        EXPECT_EQ(notAFileReason(dir.file(c.name)), c.reason) << c.name;
        LogWriter log(dir.file(c.name), LogWriter::Mode::Rewrite, "the import log");
        log.line("x");
        log.finish();
        EXPECT_EQ(log.failure(), c.reason) << c.name;
    }
    // A rename can replace a fifo without an error, so the test checks that finish() left it in
    // place.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.log")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.log")));
    EXPECT_EQ(readFile(dir.file("new.log")), "x\r\n");
}

} // namespace
} // namespace jov::test
