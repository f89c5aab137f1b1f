// The query window on the 200,000-line benchmark index, each figure against raw SQLite doing the
// same statements and reading every row and column:
//   1. a press of "ExecQr&y" with an author substring and an issue range, which logs and opens the
//      count and the result statements (goal: at most 1.2x);
//   2. the window's creation: the whole view in line order, and the count (goal: at most 1.5x).
// Each time is the best of several repetitions.
// Run by hand: query_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/yardstick.h"
#include "db/tools/demo_index.h"
#include "dbui/db_edit.h"
#include "query/frm_v_jov_idx_query_g.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
std::filesystem::path indexFile;
QWidget* mainWindow = nullptr;

// Opens its own connection, as a dataset does (and with its flags: a connection without mutexes,
// since everything runs on one thread), steps each statement and reads every column.
std::size_t rawRead(const std::filesystem::path& p, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark index");
    std::size_t bytes = 0;
    for (const std::string& text : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                    bytes += 8;
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                    bytes += 8;
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
                }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return bytes;
}

const char* const author = "an";
const char* const issue = "between 2000 and 6000";

// The window of the press, made once; its statements are the raw loop's too.
Tv_jov_idx_query_g& pressWindow() {
    static auto* win = [] {
        auto* w = new Tv_jov_idx_query_g(mainWindow);
        w->FormCreate();
        return w;
    }();
    return *win;
}

// 1. A press of "ExecQr&y".
void BM_ExecQry_Window(benchmark::State& state) {
    Tv_jov_idx_query_g& win = pressWindow();
    for (auto _ : state) {
        state.PauseTiming();
        win.Btn_EntQryClick();
        win.E_author_name->setText(author);
        win.E_issue->setText(issue);
        state.ResumeTiming();
        win.Btn_ExecQryClick();
    }
    state.SetLabel(std::to_string(win.Sqlite3DS_v_jov_idx.recordCount()) + " rows, count " +
                   win.DBE_records_found->text().toStdString());
}

void BM_ExecQry_RawSqlite(benchmark::State& state) {
    Tv_jov_idx_query_g& win = pressWindow();
    if (win.Sqlite3DS_v_jov_idx_count.sql().empty()) {
        win.Btn_EntQryClick();
        win.E_author_name->setText(author);
        win.E_issue->setText(issue);
        win.Btn_ExecQryClick();
    }
    const std::vector<std::string> statements = {win.Sqlite3DS_v_jov_idx_count.sql(), win.Sqlite3DS_v_jov_idx.sql()};
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(indexFile, statements));
    state.SetLabel(win.Sqlite3DS_v_jov_idx.sql());
}

// 2. The window's creation.
void BM_CreateWindow_Window(benchmark::State& state) {
    int total = 0;
    for (auto _ : state) {
        auto w = std::make_unique<Tv_jov_idx_query_g>(mainWindow);
        w->FormCreate();
        state.PauseTiming();
        total = w->Sqlite3DS_v_jov_idx.recordCount();
        w.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(total) + " rows");
}

void BM_CreateWindow_RawSqlite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rawRead(indexFile, {"select * from v_jov_idx order by line", "select count(*) as linhas from v_jov_idx"}));
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "jov_query_bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    indexFile = folder / "JOV_idx.db";
    if (!std::filesystem::exists(indexFile)) {
        std::printf("making the benchmark index at %s ...\n", indexFile.c_str());
        jov::makeDemoIndex(indexFile, jov::kBenchIndex);
    }
    std::filesystem::remove(folder / "SQL_Queries_JOV.log");
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    try {
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_ExecQry_Window", BM_ExecQry_Window), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_ExecQry_RawSqlite", BM_ExecQry_RawSqlite), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_CreateWindow_Window", BM_CreateWindow_Window), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_CreateWindow_RawSqlite", BM_CreateWindow_RawSqlite), kRuns);
        jov::bench::runBenchmarks({{"BM_ExecQry_Window", "BM_ExecQry_RawSqlite", 1.2},
                                   {"BM_CreateWindow_Window", "BM_CreateWindow_RawSqlite", 1.5}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    delete &pressWindow();
    jov::setMainWindow(nullptr);
    return 0;
}
