// The conversion to the intermediate file: its exact bytes, the rows it writes, and its failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "import/xls/excel2csv.h"
#include "tests/common/numeric_locale.h"
#include "tests/common/temp_workdir.h"

namespace {

// Runs jov::excelToCsv on fixture workbooks and on files made up on the spot, then compares the
// bytes written, or the type and text of the error, with what is expected. Expected rows are
// written without line ends and joined by one helper. Tests that rely on the default output name
// create a TempWorkdir first, since fromExcel_JOV2CSV.csv is then looked for there. The full-disk
// test converts in a forked child, which hands its results to the parent as files in that
// directory.
class ExcelToCsv : public jov::test::WithDecimalPoint {};

using jov::test::readFile;
using jov::test::writeFile;

std::string fixture(const std::string& name) {
    return std::string(JOV_FIXTURES_DIR) + "/" + name;
}

// The last line gets its CR LF too, and an empty list gives an empty string, which is what
// no_cells.xls must produce.
std::string lines(const std::vector<std::string>& ls) {
    std::string out;
    for (const std::string& l : ls)
        out += l + "\r\n";
    return out;
}

// Ten fields need nine separators; fields 4, 7, 8, 9 and 10 appear as two quotation marks even
// when empty, the other five as nothing.
const std::string emptyLine = "|||\"\"|||\"\"|\"\"|\"\"|\"\"";

TEST_F(ExcelToCsv, FieldsEnclosingAndCleanUps) {
    jov::test::TempWorkdir dir;
    jov::excelToCsv(fixture("fields.xls"));
    // Some literals are split because a hex escape takes in every hex digit after it: "\xAB"
    // followed directly by "b" would be read as one longer escape.
    const std::string expected = lines({
        // Fields 4, 7, 8, 9 and 10 are always enclosed; column K and beyond never reach the file.
        "Line|Issue|Year|\"Month\"|Page|Subject|\"Author\"|\"Key Word\"|\"Article Title\"|\"Notes\"",
        "1|188|2020|\"January\"|12|Boilers|\"A. Smith\"|\"steam\"|\"Making a \"\"small\"\" boiler\"|\"\"",
        "2|188|2020|\"\"|12.5||\"\"|\"\"|\"\"|\"x\"",
        // Only the first of each: "\xC2\xAB" deleted, "\xC2\xAC" deleted, "`S" made "'S".
        "a\xC2\xAB"
        "b|c\xC2\xAC"
        "d|'Sx`S|\"\xC2\xAB"
        "in enclosed\"|||\"\"|\"\"|\"\"|\"\"",
        // A plain field holding the separator is enclosed.
        "|||\"\"||\"pipe|inside\"|\"\"|\"\"|\"\"|\"\"",
        // So is one that begins with a quotation mark after blanks; "`s" stays.
        "|\"  \"\"quoted\"\" start\"|`s lower|\"\"|||\"\"|\"\"|\"\"|\"\"",
        // Line breaks inside a cell become one blank each.
        "line break|||\"a b\"|c d||\"\"|\"\"|\"\"|\"\"",
        // A "\xC2\xAB" inside an enclosed field counts by its place in the line.
        "|||\"x\xC2\xAB\"|||\"\"|\"\"|\"\"|\"y\"",
        // A plain field that the clean-up would leave beginning with a quotation mark is enclosed too.
        "\"\"\"Q\"\" first\"|||\"\"|||\"\"|\"\"|\"\"|\"\"",
    });
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), expected);
}

struct RowCase {
    const char* file;
    std::vector<std::string> expected;
};

// Both bounds are included, so (0, 0) gives one line, beginning "row 0|0|", and (0, 3) gives four.
std::vector<std::string> numberedRows(int from, int to) {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r)
        out.push_back("row " + std::to_string(r) + "|" + std::to_string(r) + "||\"\"|||\"\"|\"\"|\"\"|\"\"");
    return out;
}

TEST_F(ExcelToCsv, RowsUpToAndIncludingTheLastRow) {
    std::vector<std::string> height45 = numberedRows(0, 40);
    // Rows 41 to 45 have no values yet are still expected as lines, which makes 46 in all.
    for (int r = 41; r <= 45; ++r)
        height45.push_back(emptyLine);
    const RowCase cases[] = {
        {"rows_0_to_3.xls", numberedRows(0, 3)},
        {"title_only.xls", numberedRows(0, 0)},
        {"no_cells.xls", {}},
        {"height_45.xls", height45},
        {"height_only.xls", {emptyLine, emptyLine, emptyLine, emptyLine}},
    };
    jov::test::TempWorkdir dir;
    // The cases share one output file, so a conversion that left anything of the previous case
    // behind would fail here too.
    for (const RowCase& c : cases) {
        jov::excelToCsv(fixture(c.file));
        EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), lines(c.expected)) << c.file;
    }
}

TEST_F(ExcelToCsv, ReplacesALongerFileAndTakesAnyOutputPath) {
    jov::test::TempWorkdir dir;
    // Far longer than the one line that follows, so a file opened without being truncated would
    // keep a tail of x.
    writeFile(dir.file("fromExcel_JOV2CSV.csv"), std::string(100000, 'x'));
    jov::excelToCsv(fixture("title_only.xls"));
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), lines(numberedRows(0, 0)));

    jov::excelToCsv(fixture("rows_0_to_3.xls"), dir.file("other.csv"));
    EXPECT_EQ(readFile(dir.file("other.csv")), lines(numberedRows(0, 3)));
    // A conversion to another path must leave the default file as it was.
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), lines(numberedRows(0, 0)));
}

// Returns the message of the expected error. A different standard exception, or none, is recorded
// as a failure and gives an empty string, so the caller's search for a text in the message fails
// as well.
template <class Error> std::string expectError(const std::string& workbook, const std::filesystem::path& out) {
    try {
        jov::excelToCsv(workbook, out);
    } catch (const Error& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << workbook << ": wrong kind of error: " << e.what();
        return {};
    }
    ADD_FAILURE() << workbook << ": no error";
    return {};
}

TEST_F(ExcelToCsv, AnUncreatableFileFailsBeforeTheWorkbookIsRead) {
    jov::test::TempWorkdir dir;
    std::filesystem::create_directory(dir.file("folder"));
    // The workbook is missing too: the error shows which of the two was tried first.
    for (const std::filesystem::path& out : {dir.file("no/such/folder/out.csv"), dir.file("folder")}) {
        const std::string message = expectError<jov::CsvFileError>(dir.file("missing.xls").string(), out);
        EXPECT_NE(message.find(out.string()), std::string::npos) << message;
    }
    // Root may write to a file whatever its permission bits say, so the read-only case proves
    // something only for other users.
    if (geteuid() != 0) {
        writeFile(dir.file("readonly.csv"), "keep");
        std::filesystem::permissions(dir.file("readonly.csv"), std::filesystem::perms::owner_read);
        expectError<jov::CsvFileError>(fixture("cells.xls"), dir.file("readonly.csv"));
        EXPECT_EQ(readFile(dir.file("readonly.csv")), "keep");
    }
}

TEST_F(ExcelToCsv, AnUnreadableWorkbookLeavesAnEmptyFile) {
    jov::test::TempWorkdir dir;
    // The length is given because the bytes end in two zeros, at which a plain C string would
    // stop: 2 + 22 + 2 = 26.
    writeFile(dir.file("binary.xls"), std::string("\x01\x02 not a workbook at all\0\0", 26));
    writeFile(dir.file("cut.xls"), readFile(fixture("cells.xls")).substr(0, 3000));
    struct Case {
        std::string workbook;
        const char* messagePart;
    };
    const Case cases[] = {
        {"", "no file name"},
        {dir.file("missing.xls").string(), std::strerror(ENOENT)},
        {dir.file("binary.xls").string(), "is not a workbook that this program can read"},
        {dir.file("cut.xls").string(), "damaged or truncated"},
        {fixture("encrypted.xls"), "password-protected"},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so an empty file afterwards is the work of this call and not
        // of the case before.
        writeFile(dir.file("fromExcel_JOV2CSV.csv"), "an earlier conversion\r\n");
        std::string message;
        try {
            jov::excelToCsv(c.workbook);
            ADD_FAILURE() << c.workbook << ": no error";
        } catch (const jov::WorkbookError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        EXPECT_NE(message.find(c.workbook), std::string::npos) << message;
        EXPECT_TRUE(std::filesystem::exists(dir.file("fromExcel_JOV2CSV.csv")));
        EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), "") << c.workbook;
    }
}

// The iterator's own descriptor is counted as well, so only the difference between two calls means
// anything.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST_F(ExcelToCsv, AFullDeviceRaisesTheWriteError) {
    const int before = openDescriptors();
    // /dev/full opens normally and fails each write with ENOSPC, so the error comes from writing
    // and not from creating the file.
    const std::string message = expectError<jov::CsvFileError>(fixture("long_strings.xls"), "/dev/full");
    EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
    EXPECT_EQ(openDescriptors(), before);
}

// On a small file system of its own the disk really fills: the file keeps the whole lines written before,
// and nothing of the line that did not fit (long_strings.xls begins with a line longer than the disk).
TEST_F(ExcelToCsv, AFullDiskKeepsTheLinesWrittenSoFar) {
    const char* const workbooks[] = {"many_rows.xls", "long_strings.xls"};
    jov::test::TempWorkdir dir;
    std::filesystem::create_directory(dir.file("small"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, which runs no destructors or exit handlers: the
    // temporary directory and the test framework's state stay the parent's business.
    if (child == 0) {
        // A mount namespace of the child's own, so the small file system is gone when it ends.
        const uid_t uid = geteuid();
        // Both ids are read before unshare, because inside a new user namespace without a mapping
        // they would no longer be the real ones.
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWNS) != 0) {
            // A mount namespace alone needs privileges; together with a user namespace an ordinary
            // user may be allowed it. Exit code 77 tells the parent to skip the test.
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                _exit(77);
            // The kernel lets an unprivileged process write gid_map only after setgroups has been
            // denied, so this comes first.
            writeFile("/proc/self/setgroups", "deny");
            // For uid 1000 this writes "0 1000 1": id 0 inside stands for 1000 outside, for a
            // range of one id.
            writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        // Mounts are made private first; otherwise the tmpfs could spread to the parent's
        // namespace and outlive the child.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.file("small").c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(77);
        const int before = openDescriptors();
        for (const char* workbook : workbooks) {
            const std::filesystem::path out = dir.file("small") / "fromExcel_JOV2CSV.csv";
            std::string message = "no error";
            try {
                jov::excelToCsv(fixture(workbook), out);
            } catch (const jov::CsvFileError& e) {
                message = e.what();
            } catch (...) {
                message = "wrong kind of error";
            }
            // Stored beside the small file system, not on it: that one is full and disappears with
            // the child.
            writeFile(dir.file(std::string(workbook) + ".message"), message);
            writeFile(dir.file(std::string(workbook) + ".kept"), readFile(out));
            // Frees the space, so the second workbook also starts with an empty disk.
            std::filesystem::remove(out);
        }
        _exit(openDescriptors() == before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to judge, so the test stops here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot mount a small file system here (needs root or user namespaces)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file was left open";

    for (const char* workbook : workbooks) {
        // The same conversion with room enough gives the reference of which the kept part must be
        // a beginning.
        jov::excelToCsv(fixture(workbook), dir.file("whole.csv"));
        const std::string whole = readFile(dir.file("whole.csv"));
        const std::string message = readFile(dir.file(std::string(workbook) + ".message"));
        EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << workbook << ": " << message;
        EXPECT_NE(message.find("fromExcel_JOV2CSV.csv"), std::string::npos) << workbook << ": " << message;
        const std::string kept = readFile(dir.file(std::string(workbook) + ".kept"));
        EXPECT_LT(kept.size(), whole.size()) << workbook;
        EXPECT_EQ(whole.compare(0, kept.size(), kept), 0) << workbook;
        if (std::string(workbook) == "many_rows.xls") {
            // Rules out a file that is merely empty, which would pass the prefix check above.
            EXPECT_GT(kept.size(), 8000u);
            EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
        } else {
            EXPECT_EQ(kept, "");
        }
    }
}

} // namespace
