// Start-up to idle: the program's windows made as the program makes them, each creation step in its
// own try and in its order, the main window shown, and the event loop until it is idle, as the user
// waits for the program. Beside it two yardsticks, the statements that the windows' datasets run at
// creation, as the windows' own rules have them (the two counts included), each on a connection of
// its own with plain SQLite, stepped to the end and every column read:
//   1. the statements one after the other;
//   2. the parallel floor: the same statements in threads, one connection each, started together and
//      waited for (goal: at most 1.3x).
// On the benchmark index our schema makes and on one made by hand with its keys only (loose declared
// types, an inner-join view, no index beyond the keys: bench/common/plain_sqlite.h), at 200,000 lines
// and at 1,000,000. Each benchmark's name ends in its size, the lines of the index:
// --benchmark_filter=/200000 runs the smaller alone. The files of a size are made at its first
// benchmark.
// Run by hand: app_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one, kept for the next run).

#include "app/frm_jov_menu.h"
#include "app/startup.h"
#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/tools/demo_index.h"
#include "maintain/frm_jov_idx.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/common/recording_desktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 7;
fs::path benchFolder;

// The statements that start-up's datasets run, in the order of the windows: the authors and the
// subjects windows, the index entry window's rows, its count of the view and its subjects, the query
// window's whole view in line order and its count.
const char* const kStartStatements[] = {
    "Select * from authors;",
    "Select * from subjects;",
    "Select * from jov_idx;",
    "Select count(*) as linhas from v_jov_idx",
    "Select * from subjects;",
    "select * from v_jov_idx order by line",
    "select count(*) as linhas from v_jov_idx",
};

// The file of a size and shape ("Schema", "KeysOnly"), made at its first use, each the JOV_idx.db
// of a folder of its own, which start-up takes as the working folder.
std::map<std::pair<int, std::string>, fs::path> files;

const fs::path& fileOf(int lines, const std::string& shape) {
    fs::path& file = files[{lines, shape}];
    if (!file.empty())
        return file;
    const fs::path dir =
        lines == jov::kBenchIndex.lines ? benchFolder : benchFolder / ("lines-" + std::to_string(lines));
    const fs::path schemaFile = dir / "JOV_idx.db";
    if (!fs::exists(schemaFile)) {
        std::printf("making the benchmark index %s ...\n", schemaFile.c_str());
        fs::create_directories(dir);
        jov::makeDemoIndex(schemaFile, jov::benchIndex(lines));
    }
    if (shape == "Schema")
        return file = schemaFile;
    file = dir / "keys_only" / "JOV_idx.db";
    if (!fs::exists(file)) {
        fs::create_directories(file.parent_path());
        jov::bench::makeKeysOnlyFile(schemaFile, file);
    }
    return file;
}

// Steps a statement to the end on a connection of its own, as a dataset opens it (with its flags),
// reading every column of every row.
void readAll(const fs::path& file, const char* text) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    jov::bench::readEveryValue(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The program's start-up, from the first window made to the event loop idle with the main window on
// view; the windows go after the timing.
void startUpOurs(benchmark::State& state, int lines, std::string shape) {
    const fs::path& file = fileOf(lines, shape);
    fs::current_path(file.parent_path());
    std::size_t rows = 0;
    std::size_t viewRows = 0;
    for (auto _ : state) {
        jov::test::RecordingDesktop desktop;
        auto windows = std::make_unique<jov::Windows>();
        windows->JOV_menu->showAtStart();
        QEventLoop idle;
        QTimer::singleShot(0, &idle, &QEventLoop::quit);
        idle.exec();
        state.PauseTiming();
        if (!desktop.errors.isEmpty() || !desktop.messages.isEmpty())
            state.SkipWithError((desktop.errors + desktop.messages).join("\n").toStdString().c_str());
        rows = static_cast<std::size_t>(windows->jov_idx->Sqlite3DS_jov_idx.recordCount());
        viewRows = static_cast<std::size_t>(windows->v_jov_idx_query_g->Sqlite3DS_v_jov_idx.recordCount());
        windows->closeDatasets();
        windows.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(rows) + " index lines, " + std::to_string(viewRows) + " in the view");
}

void statementsInTurn(benchmark::State& state, int lines, std::string shape) {
    const fs::path& file = fileOf(lines, shape);
    for (auto _ : state)
        for (const char* text : kStartStatements)
            readAll(file, text);
}

void parallelFloor(benchmark::State& state, int lines, std::string shape) {
    const fs::path& file = fileOf(lines, shape);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (const char* text : kStartStatements)
            threads.emplace_back([&file, text] { readAll(file, text); });
        for (std::thread& t : threads)
            t.join();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The main window's closing ends nothing here: the benchmark makes the windows again and again.
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchFolder = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "jov_startup_bench");
    fs::create_directories(benchFolder);
    try {
        std::vector<jov::bench::Figure> figures;
        for (int lines : jov::kBenchLines)
            for (const std::string shape : {"Schema", "KeysOnly"}) {
                const std::string tag = "_" + shape + "/" + std::to_string(lines);
                auto add = [&](const std::string& name, auto... args) {
                    jov::bench::bestOf(benchmark::RegisterBenchmark((name + tag).c_str(), args...), kRuns);
                };
                add("BM_StartUp_Ours", startUpOurs, lines, shape);
                add("BM_StartUp_StatementsInTurn", statementsInTurn, lines, shape);
                add("BM_StartUp_ParallelFloor", parallelFloor, lines, shape);
                figures.push_back({"BM_StartUp_Ours" + tag, "BM_StartUp_ParallelFloor" + tag, 1.3});
                figures.push_back({"BM_StartUp_Ours" + tag, "BM_StartUp_StatementsInTurn" + tag, 0});
            }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
