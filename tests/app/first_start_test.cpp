// The folder a run works in: the argument, the working directory, or the first-start question,
// whose answers open an existing index, make a new, empty one or the demo index, or end the program.
// These run in the test program, which is not installed: it remembers no folder (the installed
// program's remembering is tested in tests/install/).
#include "app/first_start.h"
#include "db/schema.h"
#include "shell/installation.h"
#include "shell/paths.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using jov::test::querySql;

// HOME set to a folder of the test's while it lives.
class HomeFolder {
public:
    // Keeps a copy of the old value before overwriting it: the text getenv points to may change or
    // go away once setenv runs.
    explicit HomeFolder(const fs::path& home) {
        if (const char* h = std::getenv("HOME"))
            before_ = h;
        setenv("HOME", home.c_str(), 1);
    }
    // Puts back the state found at construction. A HOME that was not set is removed again rather
    // than left as an empty string, which programs may treat differently.
    ~HomeFolder() {
        if (before_)
            setenv("HOME", before_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // A copy would restore HOME a second time, at the end of its own life, perhaps while the other
    // object's folder is still meant to be in force.
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    // Empty when HOME was not set at all, which is distinct from set to an empty string.
    std::optional<std::string> before_;
};

// Gives each test a fresh temporary working directory and a desktop that records what is asked and
// told. Answers are queued in the desktop before startFolder runs; when none is left, the question
// ends the start as Quit would, so a test that expects to be asked again needs no closing answer.
struct FirstStart : ::testing::Test {
    jov::test::TempWorkdir dir;
    jov::test::RecordingDesktop desktop;

    // Makes the folder if needed and an index in it, then hands the folder back so that a test can
    // name it in the same statement. A folder that exists already, such as dir.path(), is
    // accepted.
    fs::path index(const fs::path& folder) {
        fs::create_directories(folder);
        jov::createIndexDatabase(folder / "JOV_idx.db");
        return folder;
    }
    // The wording for a folder that was named or chosen and holds no index; the first question of
    // a start without arguments reads differently, as a welcome.
    QString question(const fs::path& folder) { return "There is no index database in " + jov::toQString(folder) + "."; }
};

TEST_F(FirstStart, AWorkingDirectoryWithAnIndexIsUsedWithoutAsking) {
    index(dir.path());
    EXPECT_EQ(jov::startFolder({}), dir.path());
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty());
}

// No answer is queued, so the single question ends the start with nullopt.
TEST_F(FirstStart, WithoutAnIndexOneQuestionWelcomesAndQuitCreatesNothing) {
    EXPECT_EQ(jov::startFolder({}), std::nullopt);
    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    EXPECT_EQ(desktop.choiceQuestions[0],
              "Welcome: Jovabench index keeps the index of the magazine's articles in one file, JOV_idx.db, in a "
              "folder of its own, and there is none in " +
                  jov::toQString(dir.path()) + " yet.");
    // A missing index on a first start is ordinary news; a JOV_idx.db that is there but cannot
    // serve is asked about with the Warning tone instead.
    EXPECT_EQ(desktop.choiceTones[0], jov::Desktop::Tone::Information);
    EXPECT_EQ(desktop.choiceAnswerLists[0],
              QStringList({"&Open an existing index…", "&Make a new, empty index…", "Make a &demo index…", "&Quit"}));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The second name ends in the lone byte E9, which is not valid UTF-8. The folder goes to the
// dialog as a QString and comes back as a path, so the test fails if that round trip alters the
// byte.
TEST_F(FirstStart, MakeGivesANewEmptyIndexInTheChosenFolderWhateverItsName) {
    for (const char* name : {"new index", "caf\xe9"}) {
        const fs::path chosen = dir.file(name);
        fs::create_directory(chosen);
        desktop.choiceAnswers = {jov::MakeEmpty};
        desktop.folderAnswers = {jov::toQString(chosen)};
        EXPECT_EQ(jov::startFolder({}), chosen) << name;
        // Counts five names in one query, so a schema lacking one of them gives 4 and fails.
        EXPECT_EQ(querySql(chosen / "JOV_idx.db", "select count(*) from sqlite_master where name in "
                                                  "('authors', 'subjects', 'jov_idx', 'v_jov_idx', 'csv_index')"),
                  "5");
        EXPECT_EQ(querySql(chosen / "JOV_idx.db", "select count(*) from jov_idx"), "0");
    }
    EXPECT_FALSE(fs::exists(dir.file("JOV_idx.db"))) << "nothing in the working directory";
}

// Choosing Make for a folder with an index must never overwrite it: the start asks for
// confirmation, and either opens the index or returns to the first question.
TEST_F(FirstStart, MakeInAFolderThatHoldsAnIndexOffersToOpenIt) {
    const fs::path existing = index(dir.file("existing"));
    // A marker row: had the database been made anew, the count of authors at the end of each pass
    // would be 0 instead of 1.
    jov::test::execSql(existing / "JOV_idx.db", "insert into authors values (1, 'Ann Carver', null);");
    // Declining comes first and leads to a second question, which finds no answer and quits, hence
    // 2 questions and nullopt. Accepting ends after 1 question with the existing folder.
    for (const bool open : {false, true}) {
        // The desktop's records grow across passes, so they are emptied here for the counts below
        // to concern one pass.
        desktop.choiceQuestions.clear();
        desktop.confirmations.clear();
        desktop.choiceAnswers = {jov::MakeEmpty};
        desktop.folderAnswers = {jov::toQString(existing)};
        desktop.confirmAnswers = {open};
        const auto folder = jov::startFolder({});
        ASSERT_EQ(desktop.confirmations.size(), 1);
        EXPECT_EQ(desktop.confirmations[0],
                  "There is an index database in " + jov::toQString(existing) + " already. Open it?");
        if (open) {
            EXPECT_EQ(folder, existing);
            EXPECT_EQ(desktop.choiceQuestions.size(), 1);
        } else {
            EXPECT_EQ(folder, std::nullopt) << "asked again, and quit";
            EXPECT_EQ(desktop.choiceQuestions.size(), 2);
        }
        EXPECT_EQ(querySql(existing / "JOV_idx.db", "select count(*) from authors"), "1") << "left as it was";
    }
}

// No folder answer is queued, which stands for a cancelled dialog. For each of the three choices
// the first question takes the queued answer, the dialog gives nothing, and the second question
// quits: 2 questions.
TEST_F(FirstStart, ACancelledFolderDialogAsksAgain) {
    for (const int answer : {jov::OpenExisting, jov::MakeEmpty, jov::MakeDemo}) {
        desktop.choiceQuestions.clear();
        desktop.choiceAnswers = {answer};
        EXPECT_EQ(jov::startFolder({}), std::nullopt);
        EXPECT_EQ(desktop.choiceQuestions.size(), 2) << answer;
    }
    // Nothing may be created before a folder has been chosen, not even for the two Make choices.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The answers are used in order: Open with the folder "empty" leads to a second question, and Open
// with the existing index then ends the start.
TEST_F(FirstStart, OpenAsksAgainNamingAChosenFolderWithoutAnIndex) {
    fs::create_directory(dir.file("empty"));
    const fs::path existing = index(dir.file("caf\xe9"));
    desktop.choiceAnswers = {jov::OpenExisting, jov::OpenExisting};
    desktop.folderAnswers = {jov::toQString(dir.file("empty")), jov::toQString(existing)};
    EXPECT_EQ(jov::startFolder({}), existing);
    ASSERT_EQ(desktop.choiceQuestions.size(), 2);
    // The second question names the folder just chosen, not the working directory in which the
    // start began.
    EXPECT_EQ(desktop.choiceQuestions[1], question(dir.file("empty")));
    EXPECT_TRUE(fs::is_empty(dir.file("empty")));
}

TEST_F(FirstStart, DemoMakesTheDemoIndex) {
    fs::create_directory(dir.file("demo"));
    desktop.choiceAnswers = {jov::MakeDemo};
    desktop.folderAnswers = {jov::toQString(dir.file("demo"))};
    EXPECT_EQ(jov::startFolder({}), dir.file("demo"));
    // A lower bound rather than an exact count, so the demo data may change in size while it stays
    // above 1000 rows. It also tells the demo from an empty index, which has 0.
    EXPECT_GT(std::stoi(querySql(dir.file("demo/JOV_idx.db"), "select count(*) from jov_idx")), 1000);
}

// Make proposes a folder of its own in the home folder, and takes a folder that does not exist yet,
// as proposed or as typed ("~" for the home folder), and makes it.
TEST_F(FirstStart, MakeProposesAFolderInTheHomeFolderAndMakesTheFolderTyped) {
    // Must be set before startFolder, which takes both the proposal and "~" from HOME. The folder
    // "home" does not exist yet, so making the index folder has to make its parents too.
    const HomeFolder home(dir.file("home"));
    // An empty typed text stands for accepting the proposal. A relative text is taken from the
    // working directory: "new folder/deeper" becomes that path under dir.
    const struct {
        const char* typed;
        fs::path made;
    } cases[] = {
        {"", dir.file("home/Jovabench index")},
        {"~/indexes/magazine", dir.file("home/indexes/magazine")},
        {"new folder/deeper", dir.file("new folder/deeper")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        desktop.folderProposals.clear();
        desktop.choiceAnswers = {jov::MakeEmpty};
        desktop.folderAnswers = {*c.typed ? QString::fromUtf8(c.typed)
                                          : jov::toQString(dir.file("home/Jovabench index"))};
        EXPECT_EQ(jov::startFolder({}), c.made);
        // The proposal stays the same in later passes, although the first pass has already made an
        // index in that very folder.
        EXPECT_EQ(desktop.folderProposals, QStringList{jov::toQString(dir.file("home/Jovabench index"))});
        EXPECT_EQ(querySql(c.made / "JOV_idx.db", "select count(*) from sqlite_master where name = 'jov_idx'"), "1");
    }
}

TEST_F(FirstStart, AFolderThatCannotBeMadeIsToldAndNothingIsMade) {
    const HomeFolder home(dir.file("home"));
    // A regular file where a parent folder would have to be, so creating "a file/index" fails
    // whatever the user's rights are.
    jov::test::writeFile(dir.file("a file"), "");
    desktop.choiceAnswers = {jov::MakeDemo};
    desktop.folderAnswers = {jov::toQString(dir.file("a file/index"))};
    EXPECT_EQ(jov::startFolder({}), std::nullopt);
    ASSERT_EQ(desktop.messages.size(), 1);
    // Just the beginning is compared, because the reason after the colon comes from the system and
    // its wording can vary.
    EXPECT_TRUE(desktop.messages[0].startsWith("No index database was made in " +
                                               jov::toQString(dir.file("a file/index")) +
                                               ": the folder could not be made: "))
        << desktop.messages[0].toStdString();
    EXPECT_EQ(desktop.choiceQuestions.size(), 2) << "asked again";
    // Proposing a folder under HOME must not create it; that happens when the folder is accepted.
    EXPECT_FALSE(fs::exists(dir.file("home")));
}

// What stands in the place of JOV_idx.db, named in the question, for the folder and for the file
// given; Make there says so again and makes nothing.
TEST_F(FirstStart, TheQuestionNamesWhatStandsInThePlaceOfTheIndex) {
    // An empty question text marks the zero-length file, which has a wording of its own and can be
    // filled. In the other cases something that is not a regular file holds the name, and the text
    // is what follows the folder in the question.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* question; // after FOLDER
    } cases[] = {
        {"empty", [](const fs::path& db) { jov::test::writeFile(db, ""); }, ""},
        {"folder", [](const fs::path& db) { fs::create_directory(db); }, "/JOV_idx.db is a folder, not an index file."},
        {"dangling", [](const fs::path& db) { fs::create_symlink(db.parent_path() / "gone.db", db); },
         "/JOV_idx.db is a link to nowhere, not an index file."},
        {"loop", [](const fs::path& db) { fs::create_symlink(db, db); },
         "/JOV_idx.db is a link to nowhere, not an index file."},
        {"device", [](const fs::path& db) { fs::create_symlink("/dev/null", db); },
         "/JOV_idx.db is a device, not an index file."},
        {"fifo", [](const fs::path& db) { mkfifo(db.c_str(), 0600); },
         "/JOV_idx.db is a special file (a pipe or a socket), not an index file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.file(c.name);
        fs::create_directory(folder);
        c.make(folder / "JOV_idx.db");
        // For the case "folder" in a directory F this gives "F/JOV_idx.db is a folder, not an
        // index file."; for "empty" it gives the offer to make an index in the file.
        const QString expected = *c.question
                                     ? jov::toQString(folder) + c.question
                                     : "JOV_idx.db in " + jov::toQString(folder) + " is empty. Make a new index in it?";
        // Naming the folder or the file itself must lead to the same question, even where the file
        // is a link that cannot be followed.
        for (const fs::path& argument : {folder, folder / "JOV_idx.db"}) {
            desktop.choiceQuestions.clear();
            desktop.choiceTones.clear();
            EXPECT_EQ(jov::startFolder({argument}), std::nullopt);
            ASSERT_EQ(desktop.choiceQuestions.size(), 1) << argument;
            EXPECT_EQ(desktop.choiceQuestions[0], expected);
            EXPECT_EQ(desktop.choiceTones[0], jov::Desktop::Tone::Warning);
        }
        // Make succeeds on an empty file, so the refusal checked below does not apply to it.
        if (!*c.question)
            continue;
        desktop.messages.clear();
        desktop.choiceQuestions.clear();
        // Choosing Make in the same folder is told as a failure and the question comes back, now
        // without an answer: one message and 2 questions.
        desktop.choiceAnswers = {jov::MakeEmpty};
        desktop.folderAnswers = {jov::toQString(folder)};
        EXPECT_EQ(jov::startFolder({folder}), std::nullopt);
        ASSERT_EQ(desktop.messages.size(), 1);
        // The message gives as its reason the same sentence the question used, so the two texts
        // have to be changed together.
        EXPECT_EQ(desktop.messages[0], "No index database was made in " + jov::toQString(folder) + ": " +
                                           jov::toQString(folder) + QString(c.question).chopped(1) + ".");
        EXPECT_EQ(desktop.choiceQuestions.size(), 2);
        EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "JOV_idx.db") << "nothing made beside it";
    }
}

// An empty JOV_idx.db, left by a start in the wrong folder, is filled where it is.
TEST_F(FirstStart, MakeFillsAnEmptyIndexFileWhereItIs) {
    const HomeFolder home(dir.file("home"));
    jov::test::writeFile(dir.file("JOV_idx.db"), "");
    desktop.choiceAnswers = {jov::MakeEmpty};
    desktop.folderAnswers = {jov::toQString(dir.path())};
    EXPECT_EQ(jov::startFolder({}), dir.path());
    EXPECT_EQ(desktop.choiceQuestions[0],
              "JOV_idx.db in " + jov::toQString(dir.path()) + " is empty. Make a new index in it?");
    // HOME is set to another folder, yet the proposal is the one that holds the empty file:
    // accepting it fills that file instead of leaving it behind.
    EXPECT_EQ(desktop.folderProposals, QStringList{jov::toQString(dir.path())});
    // The query needs the table to exist, so "0" shows that the zero-length file has received the
    // schema, not merely that it was left alone.
    EXPECT_EQ(querySql(dir.file("JOV_idx.db"), "select count(*) from jov_idx"), "0");
}

TEST_F(FirstStart, AnIndexThatCannotBeMadeIsToldAndTheQuestionAskedAgain) {
    // JOV_idx.db is a folder with something in it, so it can neither be opened as a database nor
    // be removed like a file or an empty folder.
    fs::create_directories(dir.file("blocked/JOV_idx.db/inside"));
    desktop.choiceAnswers = {jov::MakeEmpty};
    desktop.folderAnswers = {jov::toQString(dir.file("blocked"))};
    EXPECT_EQ(jov::startFolder({}), std::nullopt);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].startsWith("No index database was made in " + jov::toQString(dir.file("blocked"))))
        << desktop.messages[0].toStdString();
    EXPECT_EQ(desktop.choiceQuestions.size(), 2);
}

// The folder and the index file in it are two ways to name the same index, and startFolder gives
// the folder for both.
TEST_F(FirstStart, TheArgumentsFolderOrItsIndexFileIsUsedWhateverItsName) {
    for (const char* name : {"index", "caf\xe9"}) {
        const fs::path folder = index(dir.file(name));
        EXPECT_EQ(jov::startFolder({folder}), folder);
        EXPECT_EQ(jov::startFolder({folder / "JOV_idx.db"}), folder);
        // Relative arguments are resolved against the working directory, so it is moved into the
        // index folder for the next two checks and back afterwards.
        fs::current_path(folder);
        // Paths compare element by element as text, so a result of "folder/." would fail here: the
        // dot has to be gone as well.
        EXPECT_EQ(jov::startFolder({"."}), folder) << "a relative folder is made absolute";
        EXPECT_EQ(jov::startFolder({"JOV_idx.db"}), folder);
        fs::current_path(dir.path());
    }
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(FirstStart, AFolderArgumentWithoutAnIndexIsNamedInTheQuestion) {
    fs::create_directory(dir.file("caf\xe9"));
    EXPECT_EQ(jov::startFolder({dir.file("caf\xe9")}), std::nullopt);
    ASSERT_EQ(desktop.choiceQuestions.size(), 1);
    // Compared as native bytes, so that the byte E9 has to survive the way into the question's
    // text and back.
    EXPECT_EQ(jov::toPath(desktop.choiceQuestions[0]).native(),
              "There is no index database in " + dir.file("caf\xe9").native() + ".");
}

TEST_F(FirstStart, AnyOtherArgumentIsRefusedAndNothingOpenedOrMade) {
    // The working directory holds a valid index on purpose: a wrong argument must not fall back to
    // it.
    index(dir.path());
    jov::test::writeFile(dir.file("notes.db"), "");
    // A file of another name, a path that does not exist, and two arguments, the last refused
    // although either folder alone would do.
    for (const std::vector<fs::path>& arguments :
         std::vector<std::vector<fs::path>>{{dir.file("notes.db")}, {dir.file("missing")}, {dir.path(), dir.path()}}) {
        desktop.messages.clear();
        EXPECT_EQ(jov::startFolder(arguments), std::nullopt);
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].contains("The program works on an index database named JOV_idx.db"))
            << desktop.messages[0].toStdString();
    }
    // A refusal ends the start at once, unlike an existing folder without an index, which leads to
    // the question.
    EXPECT_TRUE(desktop.choiceQuestions.isEmpty());
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

struct Inside {
    const char* file;
    const char* folder;
    bool inside;
};

// Comparing leading text would not do: "/usr/local2/bin" starts with "/usr/local" but its second
// element is "local2", so it lies outside. "/usr/local/../bin" is reduced to "/usr/bin" first, a
// closing slash makes no difference, and a path counts as inside itself.
TEST(Installation, AFileLiesInsideAFolderByWholeElements) {
    const Inside cases[] = {
        {"/usr/bin/JOV_Indexes", "/usr", true},
        {"/usr/local/bin/JOV_Indexes", "/usr/local/", true},
        {"/usr/local2/bin/JOV_Indexes", "/usr/local", false},
        {"/usr/bin/JOV_Indexes", "/usr/local", false},
        {"/usr/local/../bin/JOV_Indexes", "/usr/local", false},
        {"/opt/jov/bin/JOV_Indexes", "/opt/jov/bin/JOV_Indexes", true},
    };
    for (const Inside& c : cases)
        EXPECT_EQ(jov::liesInside(c.file, c.folder), c.inside) << c.file << " in " << c.folder;
}

// An install is known by its layout wherever its prefix is, and by the recorded prefix.
TEST(Installation, AnExecutableInABinaryFolderBesideTheDataFolderIsInstalled) {
    jov::test::TempWorkdir dir;
    const fs::path root = dir.path();
    // Four prefixes: "home" and "games" have the data folder, "nodata" has just the share folder,
    // and "afile" has a regular file under the data folder's name, which must not count.
    fs::create_directories(root / "home/share/jovabench-index");
    fs::create_directories(root / "games/share/jovabench-index");
    fs::create_directories(root / "nodata/share");
    fs::create_directories(root / "afile/share");
    jov::test::writeFile(root / "afile/share/jovabench-index", "");
    // The prefix, the binary folder and the data folder as recorded. This prefix lies outside the
    // temporary folder, so cases under root can be recognised by their layout alone.
    const jov::InstallRecord usual{"/nowhere/recorded", "bin", "share"};
    // The whole binary folder has to match: with "usr/games", root/games/usr/games/JOV_Indexes
    // gives the prefix root/games, while opt/games fails although its last element fits. An
    // absolute data folder such as "/opt/data" is used as it stands, not appended to the prefix.
    const struct {
        fs::path executable;
        jov::InstallRecord record;
        fs::path data; // empty: not installed
    } cases[] = {
        {root / "home/bin/JOV_Indexes", usual, root / "home/share/jovabench-index"},
        {root / "home/bin/../bin/JOV_Indexes", usual, root / "home/share/jovabench-index"},
        {root / "home/app/JOV_Indexes", usual, {}},
        {root / "home/JOV_Indexes", usual, {}},
        {root / "nodata/bin/JOV_Indexes", usual, {}},
        {root / "afile/bin/JOV_Indexes", usual, {}},
        {root / "games/usr/games/JOV_Indexes",
         {"/nowhere", "usr/games", "share"},
         root / "games/share/jovabench-index"},
        {root / "games/opt/games/JOV_Indexes", {"/nowhere", "usr/games", "share"}, {}},
        // The recorded prefix, with or without the data folder in place.
        {"/nowhere/recorded/bin/JOV_Indexes", usual, "/nowhere/recorded/share/jovabench-index"},
        {"/nowhere/recorded/bin/JOV_Indexes", {"/nowhere/recorded", "bin", "/opt/data"}, "/opt/data/jovabench-index"},
        {"/nowhere/recorded2/bin/JOV_Indexes", usual, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jov::installedDataFolderOf(c.executable, c.record), c.data) << c.executable;
}

TEST(Installation, TheTestProgramIsNotInstalled) {
    EXPECT_FALSE(jov::runsInstalled());
    // Without an install there is no data folder to look in, which is reported as an empty path.
    EXPECT_TRUE(jov::installedDataFile("JOV_Indexes_help.htm").empty());
}

} // namespace
