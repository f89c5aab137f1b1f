// The query log without a window: the lines of an entry, the file created or appended to and
// written as given, and failures that name the log and the reason.
#include "query/query_log.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using jov::query::QueryLog;
using jov::test::readFile;
using jov::test::TempWorkdir;
using jov::test::writeFile;

TEST(QueryLogEntry, ThreeLinesEndedByCrLfWithThePattern) {
    // Two blanks and then 64 pairs of "-*", 130 characters in all. The size check below guards
    // this literal itself against a slip in typing.
    const std::string pattern =
        "  -*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*"
        "-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*";
    ASSERT_EQ(pattern.size(), 130u);
    const std::string entry =
        jov::query::logEntryStart("1/2/24 3:04:05 PM", "Select  a   b") + jov::query::logStatementLine("Select    *");
    // The two blanks that open the pattern survive, because only the statements are reduced: two
    // blanks become one, three become two and four become two.
    EXPECT_EQ(entry, "1/2/24 3:04:05 PM" + pattern + "\r\nSelect a  b\r\nSelect  *\r\n");
    EXPECT_EQ(jov::query::logEntryStart("1/2/24 3:04:05 PM", "Select  a   b"),
              "1/2/24 3:04:05 PM" + pattern + "\r\nSelect a  b\r\n");
    EXPECT_EQ(jov::query::logHeadLine("3/7/24"), "3/7/24" + pattern + "\r\n");
}

// Each pair of blanks becomes one blank and the result is not gone over again, so n blanks leave n
// / 2 rounded up: five are two pairs and a single one, which gives three. Tabs are not touched,
// and text inside quotes is treated like the rest, so a logged statement can differ from the one
// that ran.
TEST(QueryLogEntry, BlanksReducedInOnePassOverPairsQuotedTextToo) {
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a b"},
        {"a  b", "a b"},
        {"a   b", "a  b"},
        {"a    b", "a  b"},
        {"a     b", "a   b"},
        {"  ", " "},
        {"", ""},
        {"x like '%Bob  Lathe%'", "x like '%Bob Lathe%'"},
        {"a\t\tb", "a\t\tb"},
        {"Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  line = 5 AND  author_name like '%lathe%'",
         "Select count(*) as linhas from v_jov_idx where 1 = 1 AND line = 5 AND author_name like '%lathe%'"},
    };
    for (const auto& [line, reduced] : cases) {
        EXPECT_EQ(jov::query::reduceBlanks(line), reduced) << "«" << line << "»";
        EXPECT_EQ(jov::query::logStatementLine(line), std::string(reduced) + "\r\n") << "«" << line << "»";
    }
}

TEST(QueryLog, CreatesOrAppendsAndWritesTheBytesAsGiven) {
    TempWorkdir dir;
    const auto path = dir.file("SQL_Queries_JOV.log");
    const std::string entry =
        jov::query::logEntryStart("7/3/24 15:04:05", "Select  'Müller'") + jov::query::logStatementLine("Select *");
    {
        QueryLog log(path);
        log.write(entry);
        log.close();
    }
    // Compares whole files byte for byte, so a byte order mark, a changed line end or a re-encoded
    // "ü" would show.
    EXPECT_EQ(readFile(path), entry);
    {
        // A second log on the same path has to add to the first one's entry and not replace it.
        QueryLog log(path);
        log.write("a\r\n");
        log.write("b\r\n");
        log.close();
    }
    EXPECT_EQ(readFile(path), entry + "a\r\nb\r\n");
}

// The file is made by the first write and not by the constructor, so an object that is created and
// destroyed unused neither creates a log nor changes an earlier one.
TEST(QueryLog, APressThatWritesNothingLeavesNoTrace) {
    TempWorkdir dir;
    const auto path = dir.file("SQL_Queries_JOV.log");
    { QueryLog log(path); }
    EXPECT_FALSE(std::filesystem::exists(path));
    writeFile(path, "earlier\r\n");
    { QueryLog log(path); }
    EXPECT_EQ(readFile(path), "earlier\r\n");
}

TEST(QueryLog, AFailureIsKeptWithTheReasonAndThrowsNothing) {
    struct Case {
        const char* what;
        // Puts the obstacle at the path where the log is to be, before the log object exists.
        void (*make)(const std::filesystem::path&);
        const char* failure;
    };
    // The reasons are the system's own error texts. /dev/full can be opened but refuses every
    // write for lack of space, which tells a failed write from a failed open.
    const Case cases[] = {
        {"a folder in the way", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "could not be opened: Is a directory"},
        {"a full disk", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/full", p); },
         "could not be written: No space left on device"},
        {"a folder that is gone", [](const std::filesystem::path& p) { std::filesystem::remove(p.parent_path()); },
         "could not be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkdir dir;
        // The log gets a folder of its own inside the temporary one, so that the last case can
        // remove it while the outer folder stays.
        const auto folder = dir.file("work");
        std::filesystem::create_directory(folder);
        const auto path = folder / "SQL_Queries_JOV.log";
        c.make(path);
        QueryLog log(path);
        log.write(jov::query::logHeadLine("now"));
        // Writing goes on after the first failure on purpose: the later calls must neither throw
        // nor replace the reason. It is read after close(), so an error that only appears when
        // buffered text is flushed counts too.
        log.write(jov::query::logStatementLine("Select 1"));
        log.close();
        EXPECT_TRUE(log.failed());
        EXPECT_EQ(log.failure(), c.failure);
        EXPECT_EQ(log.path(), path);
    }
    TempWorkdir dir;
    QueryLog fine(dir.file("SQL_Queries_JOV.log"));
    fine.write("x\r\n");
    fine.close();
    EXPECT_FALSE(fine.failed());
    EXPECT_EQ(fine.failure(), "");
}

TEST(QueryLog, AFolderNamedInLatin1Bytes) {
    // "café" in Latin-1: the bytes are no UTF-8, and a path that went through a Qt string would
    // name another folder.
    TempWorkdir dir;
    // Built from raw bytes, which a path on Linux keeps unchanged. The single byte E9 is "é" in
    // Latin-1.
    const std::filesystem::path folder = dir.path() / std::filesystem::path(std::string("caf\xE9"));
    std::filesystem::create_directory(folder);
    {
        QueryLog log(folder / "SQL_Queries_JOV.log");
        log.write("line\r\n");
        log.close();
    }
    EXPECT_EQ(readFile(folder / "SQL_Queries_JOV.log"), "line\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // A log that converted the name would have left a second folder or file beside this one.
    EXPECT_EQ(entries, 1); // no sibling folder made on the way
}
