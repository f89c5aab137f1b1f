// The list of the duplicates window over the 20,000 authors of the benchmark index, on our schema's
// file and on a file made by hand with its keys only:
//   1. the first list without the window: the names and their counts of lines read, parsed, compared
//      and grouped, then the evidence of every spelling of every group (years, subjects, titles) read;
//   2. the window's first showing (goal: 300 ms): from "Find &duplicates…" to the list on screen,
//      with the first group's spellings and their evidence;
//   3. a "&Refresh" after a change of the file (goal: 3 times the yardstick): five authors renamed
//      and 40 lines moved to another author, the groups kept from the reading before;
//   4. the list after a merge (goal: 3 times the yardstick): a group of five spellings on view,
//      merged into one, then the window's reading after the change to the whole file;
// each beside its yardstick, raw SQLite reading the same names and counts. The label gives the
// groups and their pairs (n·(n−1)/2 for a group of n).
// Run by hand: maintain_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it
// is missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "bench/maintain/group_of_five.h"
#include "db/tools/demo_index.h"
#include "maintain/duplicate_file.h"
#include "maintain/duplicates.h"
#include "maintain/frm_duplicates.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using jov::maintain::NameKind;
constexpr int kRuns = 5;
fs::path schemaFile;
fs::path keysOnlyFile;
QWidget* mainWindow = nullptr;

// A user's file: the tables, keys and view, no index beyond the keys, the benchmark index's rows.
void makeKeysOnlyCopy(const fs::path& from, const fs::path& to) {
    jov::bench::execFile(
        to, "create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);"
            "create table subjects (pk_subjects numeric primary key, subject nvarchar(80), notes clob);"
            "create table jov_idx (pk_jov_idx integer primary key, line int, issue smallint, year int, "
            "month char(12), page integer, cod_author int, cod_subject int, key_word varchar(255), "
            "article_title varchar(255), notes text);"
            "create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, a.author_name, s.subject, "
            "i.key_word, i.article_title, i.notes from jov_idx i join authors a on a.pk_authors = i.cod_author "
            "join subjects s on s.pk_subjects = i.cod_subject;"
            "attach database '" +
                from.string() +
                "' as bench; begin;"
                "insert into authors select * from bench.authors; insert into subjects select * from bench.subjects;"
                "insert into jov_idx select * from bench.jov_idx; commit; detach database bench;");
}

// The two reads of the list, with the plain library: every author's key and name, and the count
// of index lines of each.
std::size_t rawRead(const fs::path& p) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark index");
    std::size_t n = 0;
    for (const char* text : {"select cod_author, count(*) from jov_idx group by cod_author",
                             "select pk_authors, author_name from authors"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            ++n;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

void label(benchmark::State& state, const std::vector<jov::maintain::DuplicateGroup>& groups) {
    std::size_t couldBe = 0;
    for (const auto& g : groups)
        couldBe += g.couldBe.size();
    state.counters["groups"] = static_cast<double>(groups.size());
    state.counters["pairs"] = static_cast<double>(jov::maintain::pairCount(groups));
    state.SetLabel(std::to_string(groups.size()) + " groups, " + std::to_string(jov::maintain::pairCount(groups)) +
                   " pairs, " + std::to_string(couldBe) + " could be one of");
}

// A change as a merge or a rename makes it: five names and the lines of one author.
void changeFile(const fs::path& file) {
    jov::bench::execFile(file, "begin;"
                               "update authors set author_name = 'Changed ' || abs(random() % 1000000) "
                               "where pk_authors in (101, 2002, 5003, 11004, 19005);"
                               "update jov_idx set cod_author = 3 + abs(random() % 5) "
                               "where pk_jov_idx in (select pk_jov_idx from jov_idx where cod_author between 3 and 8 "
                               "limit 40);"
                               "commit;");
}

void firstList(benchmark::State& state, const fs::path& file) {
    std::vector<jov::maintain::DuplicateGroup> groups;
    for (auto _ : state) {
        jov::maintain::DuplicateFinder finder(NameKind::Authors);
        finder.refresh(file);
        std::vector<std::int64_t> keys;
        for (const auto& g : finder.groups()) {
            for (const auto& r : g.spellings)
                keys.push_back(r.key);
            for (const auto& r : g.couldBe)
                keys.push_back(r.key);
        }
        benchmark::DoNotOptimize(jov::maintain::readEvidence(file, NameKind::Authors, keys));
        groups = finder.groups();
    }
    label(state, groups);
}

Tduplicates* windowOn(const fs::path& file) {
    const fs::path before = fs::current_path();
    fs::current_path(file.parent_path());
    auto* win = new Tduplicates(mainWindow);
    win->FormCreate();
    fs::current_path(before);
    return win;
}

void firstShowing(benchmark::State& state, const fs::path& file) {
    std::size_t pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Tduplicates> win(windowOn(file));
        state.ResumeTiming();
        win->showFor(NameKind::Authors);
        QApplication::processEvents();
        state.PauseTiming();
        pairs = jov::maintain::pairCount(win->groups());
        win.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(pairs) + " pairs in the window");
}

// A group of five on view, merged as the merge's statements do it, then read again as the window
// reads it when it is told of the change.
void listAfterMerge(benchmark::State& state, const fs::path& file) {
    std::unique_ptr<Tduplicates> win(windowOn(file));
    win->showFor(NameKind::Authors);
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::int64_t> keys = jov::bench::makeGroupOfFive(file, 3001 + 10 * n, n);
        ++n;
        win->reopenDatasets();
        if (!jov::bench::showGroupOf(*win, keys[0]) || win->spellings().size() != 5) {
            state.SkipWithError("the group of five is not on view");
            break;
        }
        std::string removed;
        for (std::size_t i = 1; i < keys.size(); ++i)
            removed += (removed.empty() ? "" : ", ") + std::to_string(keys[i]);
        jov::bench::execFile(file, "begin; update jov_idx set cod_author = " + std::to_string(keys[0]) +
                                       " where cod_author in (" + removed +
                                       "); delete from authors where pk_authors in (" + removed + "); commit;");
        state.ResumeTiming();
        win->reopenDatasets();
        QApplication::processEvents();
    }
    state.SetLabel(std::to_string(jov::maintain::pairCount(win->groups())) + " pairs in the window");
}

void refreshAfterChange(benchmark::State& state, const fs::path& file) {
    std::unique_ptr<Tduplicates> win(windowOn(file));
    win->Btn_RefreshClick();
    for (auto _ : state) {
        state.PauseTiming();
        changeFile(file);
        state.ResumeTiming();
        win->Btn_RefreshClick();
    }
    state.SetLabel(std::to_string(jov::maintain::pairCount(win->groups())) + " pairs in the window");
}

void groupsAfterChange(benchmark::State& state, const fs::path& file) {
    jov::maintain::DuplicateFinder finder(NameKind::Authors);
    finder.refresh(file);
    for (auto _ : state) {
        state.PauseTiming();
        changeFile(file);
        state.ResumeTiming();
        finder.refresh(file);
    }
    label(state, finder.groups());
    state.counters["compared"] = static_cast<double>(finder.lastCompared());
}

void raw(benchmark::State& state, const fs::path& file) {
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(file));
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "jov_maintain_bench";
    fs::create_directories(folder / "keys_only");
    schemaFile = folder / "JOV_idx.db";
    keysOnlyFile = folder / "keys_only" / "JOV_idx.db";
    if (!fs::exists(schemaFile)) {
        std::printf("making the benchmark index at %s ...\n", schemaFile.c_str());
        jov::makeDemoIndex(schemaFile, jov::kBenchIndex);
    }
    if (!fs::exists(keysOnlyFile))
        makeKeysOnlyCopy(schemaFile, keysOnlyFile);
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    try {
        using jov::bench::bestOf;
        auto reg = [](const std::string& name, void (*f)(benchmark::State&, const fs::path&), const fs::path& file) {
            bestOf(benchmark::RegisterBenchmark(name.c_str(), [f, file](benchmark::State& s) { f(s, file); }), kRuns);
        };
        std::vector<jov::bench::Figure> figures;
        for (const auto& [shape, file] :
             {std::pair<std::string, fs::path>{"Schema", schemaFile}, {"KeysOnly", keysOnlyFile}}) {
            const std::string yardstick = "BM_ReadNames_RawSqlite_" + shape;
            reg("BM_FirstList_WithEvidence_" + shape, firstList, file);
            reg("BM_FirstShowing_Window_" + shape, firstShowing, file);
            reg("BM_GroupsAfterChange_" + shape, groupsAfterChange, file);
            reg("BM_RefreshAfterChange_Window_" + shape, refreshAfterChange, file);
            reg("BM_ListAfterMerge_Window_" + shape, listAfterMerge, file);
            reg(yardstick, raw, file);
            figures.push_back({"BM_FirstList_WithEvidence_" + shape, yardstick, 0});
            figures.push_back({"BM_FirstShowing_Window_" + shape, yardstick, 0});
            figures.push_back({"BM_GroupsAfterChange_" + shape, yardstick, 3});
            figures.push_back({"BM_RefreshAfterChange_Window_" + shape, yardstick, 3});
            figures.push_back({"BM_ListAfterMerge_Window_" + shape, yardstick, 3});
        }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    jov::setMainWindow(nullptr);
    return 0;
}
