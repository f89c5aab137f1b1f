// What the list of duplicates reads of a file (names, counts, marks, the evidence of each spelling)
// and the command jov_duplicates, which prints the groups: on a file our schema made and on one made
// by hand with its keys only, other declared types and a view of an inner join.

#include "maintain/duplicate_file.h"
#include "maintain/duplicates.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include "db/schema.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace jov::test {
namespace {

using maintain::NameKind;

// Checks the reading of names, marks and evidence from an index database, first through direct
// calls to the readers and then through the command run as a separate process. Each test starts
// from a newly filled file in one of two shapes, chosen by the test parameter, and expects the
// same results from both. The rows are picked so that the expected counts, years and groups can be
// worked out by hand. Command runs go through a shell, which gives back an exit code and one
// merged text to compare.
struct CommandRun {
    int exitCode = -1;
    std::string output; // standard output, then standard error
};

// The arguments reach the shell as they stand, so a caller quotes paths itself and can add further
// words after them. An exit code of -1 means that the command could not be started or did not end
// by exiting.
CommandRun runCommand(const std::string& arguments) {
    CommandRun run;
    const std::string command = std::string(JOV_DUPLICATES_COMMAND) + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return run;
    char buffer[4096];
    std::size_t n;
    // Reading goes on to the end of the output before pclose, so the command is not cut off while
    // it still writes.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(p);
    // pclose gives a wait status, not the exit code, so the code has to be unpacked before it can
    // be compared with 1 or 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes keep spaces and other shell characters literal; the path itself must hold no
// single quote.
std::string quotedPath(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

class DuplicateFile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            execSql(db, std::string(handMadeIndexTables) +
                            "create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, "
                            "a.author_name, s.subject, i.key_word, i.article_title, i.notes from jov_idx i "
                            "join authors a on a.pk_authors = i.cod_author join subjects s on s.pk_subjects = "
                            "i.cod_subject;");
        } else {
            createIndexDatabase(db);
        }
        // In the raw string the backslash after "here" is a plain character, and char(9) puts a
        // real tab in the name. Authors 10 and 11 are the same text under two keys.
        execSql(db, R"(
insert into authors values (1, 'R.R. Haywood', null), (2, 'Haywood, R.R.', null), (3, 'RR Haywood', null),
  (4, 'Robert Haywood', null), (5, 'J. Smith', null), (6, 'John Smith', null), (7, 'Jane Smith', null),
  (8, 'Smith, John', 'pen name'), (9, 'Bob Lathe', null), (10, 'Tab' || char(9) || 'here\', null),
  (11, 'Tab' || char(9) || 'here\', null);
insert into subjects values (1, 'Clocks', null), (2, 'Clock', null), (3, 'Lathe work', null),
  (4, 'Valve gear, repair 2', null), (5, 'Valve gear, repair 4', null);
insert into jov_idx values
 (1, 1, 10, 1990, 'May', 3, 1, 1, 'k', 'Clock A', null),
 (2, 2, 50, 1995, 'May', 3, 1, 1, 'k', 'Clock B', null),
 (3, 3, 30, 1992, 'May', 3, 1, 3, 'k', 'Lathe C', null),
 (4, 4, 51, 1995, 'June', 3, 1, 2, 'k', 'Clock D', null),
 (5, 5, 1, 1980, 'May', 3, 2, 3, 'k', 'Old', null),
 (6, 6, 70, 2000, 'May', 3, 6, 2, 'k', 'John one', null),
 (7, 7, 71, null, 'May', 3, 8, 2, 'k', 'No year', null),
 (8, 8, 72, 'n.d.', 'May', 3, 10, 4, 'k', 'Tabbed', null),
 (9, 9, 73, 2001, 'May', 3, 5, 5, 'k', 'By J.', null),
 (10, 10, 60, 2001, 'May', 3, 99, 1, 'k', 'Orphan', null);
)");
    }

    // Must stay above db, whose initializer calls it.
    TempWorkdir dir;
    std::filesystem::path db = dir.file("JOV_idx.db");
};

TEST_P(DuplicateFile, ReadsTheNamesWithTheirCountsOfLines) {
    std::vector<std::string> rows;
    for (const maintain::NameRow& r : maintain::readNames(db, NameKind::Authors))
        rows.push_back(std::to_string(r.key) + " " + r.name + " " + std::to_string(r.lines));
    // Sorted as text, so "10 Tab" comes before "2 Haywood"; the order in which readNames gives its
    // rows is not checked.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::string>{"1 R.R. Haywood 4", "10 Tab\there\\ 1", "11 Tab\there\\ 0", "2 Haywood, R.R. 1",
                                        "3 RR Haywood 0", "4 Robert Haywood 0", "5 J. Smith 1", "6 John Smith 1",
                                        "7 Jane Smith 0", "8 Smith, John 1", "9 Bob Lathe 0"}));
    EXPECT_TRUE(maintain::readNotSame(db, NameKind::Authors).empty()) << "no table of marks, no marks";
}

TEST_P(DuplicateFile, TheEvidenceOfEachSpelling) {
    // Key 3 has a row but no lines, and key 99 has a line but no row; both still get an entry,
    // hence four.
    const auto authors = maintain::readEvidence(db, NameKind::Authors, {1, 3, 10, 99});
    ASSERT_EQ(authors.size(), 4u);
    const maintain::Evidence& a = authors.at(1);
    EXPECT_EQ(a.lines, 4);
    EXPECT_EQ(a.firstYear, 1990);
    EXPECT_EQ(a.lastYear, 1995);
    // Author 1 has lines under three subjects: Clocks twice, Clock and Lathe work once each. Only
    // two are kept, and the tie goes to Clock.
    ASSERT_EQ(a.mostUsed.size(), 2u);
    EXPECT_EQ(a.mostUsed[0].name, "Clocks");
    EXPECT_EQ(a.mostUsed[0].lines, 2);
    EXPECT_EQ(a.mostUsed[1].name, "Clock") << "of two used once, by name";
    EXPECT_EQ(a.recentTitles, (std::vector<std::string>{"Clock D", "Clock B", "Lathe C"}))
        << "the latest year, then the latest issue";
    EXPECT_EQ(authors.at(3).lines, 0);
    EXPECT_FALSE(authors.at(3).firstYear);
    EXPECT_TRUE(authors.at(3).recentTitles.empty());
    // The year 'n.d.' takes no part in the range of years, yet its line is still counted and its
    // title listed.
    EXPECT_EQ(authors.at(10).lines, 1);
    EXPECT_FALSE(authors.at(10).firstYear) << "a year that is no number";
    EXPECT_EQ(authors.at(10).recentTitles, std::vector<std::string>{"Tabbed"});
    EXPECT_EQ(authors.at(99).lines, 1) << "a key that no author has, but a line names";

    const auto subjects = maintain::readEvidence(db, NameKind::Subjects, {1});
    const maintain::Evidence& s = subjects.at(1);
    EXPECT_EQ(s.lines, 3);
    EXPECT_EQ(s.firstYear, 1990);
    EXPECT_EQ(s.lastYear, 2001);
    ASSERT_EQ(s.mostUsed.size(), 2u);
    EXPECT_EQ(s.mostUsed[0].name, "R.R. Haywood");
    EXPECT_EQ(s.mostUsed[0].lines, 2);
    EXPECT_EQ(s.mostUsed[1].name, "") << "line 10's author is in no row";
    EXPECT_EQ(s.recentTitles, (std::vector<std::string>{"Orphan", "Clock B", "Clock A"}));
    EXPECT_TRUE(maintain::readEvidence(db, NameKind::Subjects, {}).empty());
}

TEST_P(DuplicateFile, TheCommandPrintsTheGroupsAndChangesNothing) {
    // The bytes are compared again after all three runs, so even a table added for marks would
    // show.
    const std::string before = readFile(db);
    const CommandRun authors = runCommand(quotedPath(db));
    EXPECT_EQ(authors.exitCode, 0) << authors.output;
    // The fields are group number, tier, key, name and lines, with "?" in place of the tier for a
    // name that only could belong. A tab or backslash inside a name is printed escaped, so a real
    // tab always separates fields.
    EXPECT_EQ(authors.output, "1\t1\t6\tJohn Smith\t1\n"
                              "1\t1\t8\tSmith, John\t1\n"
                              "1\t?\t5\tJ. Smith\t1\n"
                              "2\t1\t10\tTab\\there\\\\\t1\n"
                              "2\t1\t11\tTab\\there\\\\\t0\n"
                              "3\t2\t1\tR.R. Haywood\t4\n"
                              "3\t2\t2\tHaywood, R.R.\t1\n"
                              "3\t2\t3\tRR Haywood\t0\n"
                              "3\t2\t4\tRobert Haywood\t0\n");
    // Authors are the default when no kind is given.
    EXPECT_EQ(runCommand(quotedPath(db) + " authors").output, authors.output);

    const CommandRun subjects = runCommand(quotedPath(db) + " subjects");
    EXPECT_EQ(subjects.exitCode, 0) << subjects.output;
    EXPECT_EQ(subjects.output, "1\t2\t1\tClocks\t3\n"
                               "1\t2\t2\tClock\t3\n")
        << "the two repairs differ in their numbers";
    EXPECT_EQ(readFile(db), before);
}

TEST_P(DuplicateFile, TheCommandLeavesOutWhatWasMarkedNotTheSame) {
    // With this pair marked, the first group is gone and the later ones move up a number: the Tab
    // names from 2 to 1, the Haywoods from 3 to 2.
    maintain::markNotSame(db, NameKind::Authors, {{{6, "John Smith", 1}, {8, "Smith, John", 1}}});
    const CommandRun run = runCommand(quotedPath(db));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "1\t1\t10\tTab\\there\\\\\t1\n"
                          "1\t1\t11\tTab\\there\\\\\t0\n"
                          "2\t2\t1\tR.R. Haywood\t4\n"
                          "2\t2\t2\tHaywood, R.R.\t1\n"
                          "2\t2\t3\tRR Haywood\t0\n"
                          "2\t2\t4\tRobert Haywood\t0\n")
        << "John Smith and Smith, John apart; J. Smith could be either, or Jane";
}

TEST_P(DuplicateFile, TheCommandRefusesWhatItCannotRead) {
    CommandRun run = runCommand(quotedPath(dir.file("none.db")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("there is no index database " + dir.file("none.db").string()), std::string::npos)
        << run.output;
    // SQLite by default creates a missing file when it opens one, so a mistyped path could
    // otherwise leave an empty database behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.db"))) << "nothing made";

    writeFile(dir.file("text.db"), "not a database at all, but long enough to be read as one's first page");
    run = runCommand(quotedPath(dir.file("text.db")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("file is not a database"), std::string::npos) << run.output;

    // A valid database without the index tables passes the opening and fails only at the query,
    // still with exit code 1.
    execSql(dir.file("empty.db"), "create table other (x)");
    run = runCommand(quotedPath(dir.file("empty.db")) + " subjects");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("no such table: jov_idx"), std::string::npos) << run.output;

    // Wrong arguments give 2, unlike the 1 for an unreadable file: no path, an unknown kind, one
    // word too many, and --help, which is treated the same way.
    for (const std::string& arguments :
         {std::string(), quotedPath(db) + " titles", quotedPath(db) + " authors x", std::string("--help")}) {
        run = runCommand(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.output.find("usage: "), std::string::npos) << run.output;
    }
}

// Runs each test twice: false takes the file made by createIndexDatabase, true the one made by
// hand.
INSTANTIATE_TEST_SUITE_P(Files, DuplicateFile, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
