// The installed program, as a user meets it: installed into a temporary prefix, started offscreen
// in a process of its own, in a temporary home folder whose folders hold no index. Its dialogs are
// answered through its test-run hook (app/test_run.h), which also ends it once it is idle.
#include "shell/installation.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using jov::test::querySql;
using jov::test::readFile;
using jov::test::writeFile;

// Starts the installed program in child processes and judges it by its exit code, by the lines it
// prints and by the files it leaves. start() forks, prepares the child's folder and environment,
// and collects its standard output until it ends. The answers travel in one environment variable:
// the number of a button counted from 0, then a folder on the next line where one is asked for.
// The fixture gives a test a temporary home, so a second start in the same test sees the settings
// that the first one left there.
const fs::path prefix = JOV_TEST_PREFIX;
const fs::path program = prefix / JOV_TEST_BINDIR / "JOV_Indexes";
const std::string em = "\xe2\x80\x94"; // the caption's dash

// An exit code of -1 means that the program did not end by itself: the pipe could not be made, or
// a signal killed it.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

// A run of the installed program under way: its process and the pipe of its standard output.
struct Running {
    pid_t child = -1;
    int out = -1;
};

// Starts the installed program with HOME set to home, in the folder cwd, with the given arguments and
// answers, and extra environment entries ("NAME=value").
Running launch(const fs::path& home, const fs::path& cwd, const std::vector<std::string>& arguments,
               const std::string& answers, const std::vector<std::string>& environment) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("JOV_INDEXES_TEST_RUN", answers.c_str(), 1);
        for (const std::string& e : environment)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    return {child, out[0]};
}

// Reads what the run writes until it ends, and how it ended.
Outcome finish(const Running& running, bool errorExpected = false) {
    Outcome run;
    if (running.child < 0)
        return run;
    char buffer[4096];
    for (ssize_t n; (n = read(running.out, buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    close(running.out);
    int status = 0;
    waitpid(running.child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // No start here meets an error unless it is meant to: the settings file the program itself wrote
    // holds no font, which keeps the default one.
    if (!errorExpected) {
        EXPECT_EQ(run.output.find("error: "), std::string::npos) << run.output;
    }
    return run;
}

// Runs the installed program to its end (see launch).
Outcome start(const fs::path& home, const fs::path& cwd, const std::vector<std::string>& arguments,
              const std::string& answers = "", const std::vector<std::string>& environment = {},
              bool errorExpected = false) {
    return finish(launch(home, cwd, arguments, answers, environment), errorExpected);
}

// The schema of an index database, table for table: every object's type, name, table and SQL.
std::string schemaOf(const fs::path& db) {
    jov::test::Sql sql(db);
    std::string all;
    // Automatic indexes have no SQL text, so coalesce turns their null into an empty string. The
    // sorting makes the result independent of the order in which the objects were created.
    for (const std::string& row :
         sql.rows("select type, name, tbl_name, coalesce(sql, '') from sqlite_master order by type, name"))
        all += row + "\n";
    return all;
}

// The assertion ends only this helper; the calling test goes on after a failure.
void makeIndex(const fs::path& folder) {
    fs::create_directories(folder);
    // The quotes keep a folder name with blanks, such as the one used below, in one argument.
    const std::string command =
        (prefix / JOV_TEST_BINDIR / "jov_new_db").string() + " '" + (folder / "JOV_idx.db").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

class InstalledProgram : public ::testing::Test {
protected:
    jov::test::TempWorkdir home;
    // Where the program keeps its settings when XDG_CONFIG_HOME is not set.
    fs::path settings() const { return home.file(".config/jovabench-index/JOV_Indexes.ini"); }
};

TEST_F(InstalledProgram, ItsFilesAreInPlace) {
    for (const char* name : {"JOV_Indexes", "jov_new_db", "jov_make_demo", "jov_duplicates"})
        EXPECT_TRUE(fs::is_regular_file(prefix / JOV_TEST_BINDIR / name)) << name;
    const fs::path share = prefix / JOV_TEST_DATADIR;
    for (const char* file :
         {"jovabench-index/JOV_Indexes_help.htm", "applications/org.jovabench.index.desktop",
          "metainfo/org.jovabench.index.metainfo.xml", "icons/hicolor/scalable/apps/org.jovabench.index.svg",
          "icons/hicolor/48x48/apps/org.jovabench.index.png", "icons/hicolor/256x256/apps/org.jovabench.index.png"})
        EXPECT_TRUE(fs::is_regular_file(share / file)) << file;
}

// A desktop on X11 knows the running program's windows for its launcher by their WM_CLASS, whose
// instance Qt takes from the executable's name: the launcher names that class.
TEST_F(InstalledProgram, TheLauncherNamesTheWindowClassOfTheProgramItStarts) {
    const std::string launcher = readFile(prefix / JOV_TEST_DATADIR / "applications/org.jovabench.index.desktop");
    const auto value = [&](const std::string& key) {
        const std::size_t at = launcher.find("\n" + key + "=");
        if (at == std::string::npos)
            return std::string();
        const std::size_t from = at + key.size() + 2;
        return launcher.substr(from, launcher.find('\n', from) - from);
    };
    const std::string exec = value("Exec");
    EXPECT_EQ(exec.substr(0, exec.find(' ')), "JOV_Indexes");
    EXPECT_EQ(value("StartupWMClass"), "JOV_Indexes");
}

TEST_F(InstalledProgram, TheDuplicatesCommandReadsAnIndex) {
    makeIndex(home.file("index"));
    jov::test::execSql(home.file("index/JOV_idx.db"), "insert into authors values (1, 'R.R. Haywood', null), "
                                                      "(2, 'Haywood, R.R.', null), (3, 'Bob Lathe', null)");
    const std::string output = home.file("out.txt").string();
    const std::string command = (prefix / JOV_TEST_BINDIR / "jov_duplicates").string() + " '" +
                                home.file("index/JOV_idx.db").string() + "' >'" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(output), "1\t1\t1\tR.R. Haywood\t0\n1\t1\t2\tHaywood, R.R.\t0\n");
}

// The build was configured for another prefix: the installed program knows itself by the data
// folder beside its binary folder, where its help page is.
TEST_F(InstalledProgram, ItsDataFolderIsFoundBesideItsBinaryFolder) {
    const jov::InstallRecord configured{"/nowhere", JOV_TEST_BINDIR, JOV_TEST_DATADIR};
    const fs::path data = jov::installedDataFolderOf(program, configured);
    EXPECT_EQ(data, prefix / JOV_TEST_DATADIR / "jovabench-index");
    EXPECT_TRUE(fs::is_regular_file(data / "JOV_Indexes_help.htm"));
}

// The folder typed into the dialog does not exist yet: it is made.
TEST_F(InstalledProgram, TheFirstStartMakesANewIndexAndTheNextStartOpensItWithoutAsking) {
    const fs::path chosen = home.file("My index");

    const Outcome first = start(home.path(), home.path(), {}, "1\n" + chosen.string());
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("choose: Welcome: Jovabench index keeps the index of the magazine's articles in one "
                                "file, JOV_idx.db, in a folder of its own, and there is none in " +
                                home.path().string() +
                                " yet. [&Open an existing index…] [&Make a new, empty index…] [Make a &demo "
                                "index…] [&Quit]\n"),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("idle: JOV Index menu " + em + " " + chosen.string() + "\n"), std::string::npos)
        << first.output;

    makeIndex(home.file("made by jov_new_db"));
    EXPECT_EQ(schemaOf(chosen / "JOV_idx.db"), schemaOf(home.file("made by jov_new_db/JOV_idx.db")));
    EXPECT_FALSE(schemaOf(chosen / "JOV_idx.db").empty());
    EXPECT_EQ(querySql(chosen / "JOV_idx.db", "select count(*) from jov_idx"), "0");

    EXPECT_NE(readFile(settings()).find("LastFolder=" + home.path().string() + "/My%20index"), std::string::npos)
        << readFile(settings());
    EXPECT_FALSE(fs::exists(home.file("JOV_Indexes.ini")));
    EXPECT_FALSE(fs::exists(chosen / "JOV_Indexes.ini"));

    const Outcome next = start(home.path(), home.path(), {});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(next.output.find("choose:"), std::string::npos) << next.output;
    EXPECT_NE(next.output.find("idle: JOV Index menu " + em + " " + chosen.string() + "\n"), std::string::npos)
        << next.output;
}

// Two starts of the program on one index at the same moment, as a user who double-clicks twice: both
// open every window on it, with nothing to tell, and end as the user ends them.
TEST_F(InstalledProgram, TwoStartsOnOneIndexAtOnceBothWork) {
    const fs::path index = home.file("index");
    fs::create_directories(index);
    const std::string command = (prefix / JOV_TEST_BINDIR / "jov_make_demo").string() + " --bench=20000 '" +
                                (index / "JOV_idx.db").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Running first = launch(home.path(), home.path(), {index.string()}, "", {});
        const Running second = launch(home.path(), home.path(), {index.string()}, "", {});
        for (const Outcome& run : {finish(first), finish(second)}) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_EQ(run.output, "idle: JOV Index menu " + em + " " + index.string() + "\n");
        }
    }
    EXPECT_EQ(querySql(index / "JOV_idx.db", "select count(*) from jov_idx"), "20000");
}

TEST_F(InstalledProgram, QuitCreatesNothingAnywhere) {
    const Outcome run = start(home.path(), home.path(), {}, "3");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("choose: Welcome: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("idle:"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(home.path())) << "no settings, no database, no log";
}

TEST_F(InstalledProgram, TheDemoIndexIsMadeInTheChosenFolder) {
    fs::create_directory(home.file("demo"));
    // Answer 2 is the button for the demo index.
    const Outcome run = start(home.path(), home.path(), {}, "2\n" + home.file("demo").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("idle: JOV Index menu " + em + " " + home.file("demo").string()), std::string::npos)
        << run.output;
    EXPECT_GT(std::stoi(querySql(home.file("demo/JOV_idx.db"), "select count(*) from jov_idx")), 1000);
}

TEST_F(InstalledProgram, TheSettingsGoToTheFolderThatXdgConfigHomeNames) {
    const fs::path config = home.file("elsewhere");
    fs::create_directory(home.file("index"));
    const std::string variable = "XDG_CONFIG_HOME=" + config.string();
    // The variable is among the extra entries, which start() applies after it has removed the
    // inherited one.
    const Outcome run = start(home.path(), home.path(), {}, "1\n" + home.file("index").string(), {variable});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(readFile(config / "jovabench-index/JOV_Indexes.ini").find("LastFolder="), std::string::npos);
    // The usual configuration folder must not be made as well.
    EXPECT_FALSE(fs::exists(home.file(".config")));
}

TEST_F(InstalledProgram, ASettingsFileInTheWorkingFolderIsReadInsteadOfTheUsersOwn) {
    makeIndex(home.file("a"));
    makeIndex(home.file("b"));
    writeFile(settings().parent_path() / "x", "");
    writeFile(settings(), "[Settings]\nLastFolder=" + home.file("a").string() + "\n");
    writeFile(home.file("JOV_Indexes.ini"), "[Settings]\nLastFolder=" + home.file("b").string() + "\n");
    // Both settings files exist and name different indexes, so the folder in the idle line shows
    // which file was read.
    const Outcome run = start(home.path(), home.path(), {});
    EXPECT_NE(run.output.find("idle: JOV Index menu " + em + " " + home.file("b").string() + "\n"), std::string::npos)
        << run.output;
}

// The arguments: a folder, the JOV_idx.db file in it, each in a folder named in UTF-8 and in
// Latin-1; and the Latin-1 folder remembered and opened again by a start without an argument.
struct Argument {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Bytes as the file system stores them, which need not be valid UTF-8.
    const char* folder;
    bool theFile;
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Arguments : public InstalledProgram, public ::testing::WithParamInterface<Argument> {};

TEST_P(Arguments, OpenTheIndexInTheirFolderAndRememberIt) {
    const fs::path folder = home.file(GetParam().folder);
    makeIndex(folder);
    // Whether the file or its folder is given, the program must end up showing the folder.
    const fs::path argument = GetParam().theFile ? folder / "JOV_idx.db" : folder;
    const Outcome run = start(home.path(), home.path(), {argument.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("choose:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("idle: JOV Index menu " + em + " " + folder.string() + "\n"), std::string::npos)
        << run.output;

    // Started without an argument, so the folder can only come from the settings that the first
    // start wrote.
    const Outcome again = start(home.path(), home.path(), {});
    EXPECT_EQ(again.output.find("choose:"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("idle: JOV Index menu " + em + " " + folder.string() + "\n"), std::string::npos)
        << again.output;
}

// The byte E9 is an accented letter in Latin-1 but is not valid UTF-8 at the end of a name. A
// conversion to Unicode and back could lose it and the folder would not be found again.
INSTANTIATE_TEST_SUITE_P(InstalledProgram, Arguments,
                         ::testing::Values(Argument{"Folder", "Índice", false}, Argument{"File", "Índice", true},
                                           Argument{"Latin1Folder", "caf\xe9", false},
                                           Argument{"Latin1File", "caf\xe9", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(InstalledProgram, TheRememberedLatin1FolderIsKeptPercentEncoded) {
    const fs::path folder = home.file("caf\xe9");
    makeIndex(folder);
    start(home.path(), home.path(), {folder.string()});
    // The single byte E9 must be kept as %E9. The line break in the expected text makes sure that
    // nothing follows it.
    EXPECT_NE(readFile(settings()).find("LastFolder=" + home.path().string() + "/caf%E9\n"), std::string::npos)
        << readFile(settings());
}

// A settings file with one byte that is not UTF-8 (a comment written in Latin-1) is told once, and
// left as it is: the folder used is kept for that run alone.
TEST_F(InstalledProgram, ASettingsFileThatCannotBeReadIsLeftAsItIs) {
    makeIndex(home.file("index"));
    const std::string bytes = "; r\xe9glages\n[Settings]\nFont=DejaVu Serif\nFontSize=14\n";
    fs::create_directories(settings().parent_path());
    writeFile(settings(), bytes);
    const Outcome run = start(home.path(), home.path(), {home.file("index").string()}, "", {}, true);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string told = "error: The settings file " + settings().string() +
                             " could not be read: it holds bytes that are not text. The program leaves it as it is";
    EXPECT_NE(run.output.find(told), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(told), run.output.rfind(told)) << "told once\n" << run.output;
    EXPECT_NE(run.output.find("idle: JOV Index menu " + em + " " + home.file("index").string()), std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(settings()), bytes);

    // The next start does not know the folder: it asks.
    const Outcome next = start(home.path(), home.path(), {}, "3", {}, true);
    EXPECT_NE(next.output.find("choose: "), std::string::npos) << next.output;
    EXPECT_EQ(readFile(settings()), bytes);
}

TEST_F(InstalledProgram, AnyOtherFileIsRefusedAndNothingOpened) {
    makeIndex(home.file("index"));
    writeFile(home.file("index/notes.db"), "");
    // One argument is an existing file with another name, the other does not exist. Both get the
    // same explanation, and the program ends without falling back to its opening question.
    for (const fs::path& argument : {home.file("index/notes.db"), home.file("missing")}) {
        const Outcome run = start(home.path(), home.path(), {argument.string()});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.output.find("message: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("The program works on an index database named JOV_idx.db"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("idle:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("choose:"), std::string::npos) << run.output;
    }
    // A refused argument must not be remembered either.
    EXPECT_FALSE(fs::exists(settings()));
}

} // namespace
