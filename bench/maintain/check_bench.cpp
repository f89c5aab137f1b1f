// The checks of the index over the 200,000-line benchmark index, on our schema's file and on the
// keys-only copy (tables made by hand with no index beyond their keys, an inner-join view, some years
// "Issued" or null and some issues halves):
//   1. each step of the checks (goal: 2 times its yardstick), its statements and the small function
//      that reads their rows, beside its yardstick: plain SQLite running the same statements and
//      reading every value of every row;
//   2. every check together as the window runs them (goal: 1 s), on a thread and a read-only
//      connection of their own with the marks "Not a mistake" read, beside the plain statements of
//      every step one after the other;
//   3. the window's "Run the checks", from the press to the findings on view.
// Run by hand: check_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/connection.h"
#include "db/tools/demo_index.h"
#include "maintain/check_run.h"
#include "maintain/frm_check.h"
#include "maintain/index_checks.h"

#include <QApplication>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using jov::maintain::checkSteps;
constexpr int kRuns = 7;
QWidget* mainWindow = nullptr;

// The statements of step i with the plain library, every value of every row read as its type is.
std::size_t plainStep(sqlite3* db, std::size_t i) {
    std::size_t n = 0;
    for (const std::string& text : checkSteps()[i].statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                }
            ++n;
        }
        sqlite3_finalize(st);
    }
    return n;
}

sqlite3* openPlain(const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark index");
    return db;
}

void ourStep(benchmark::State& state, const fs::path& file, std::size_t i) {
    const jov::Connection c(file, jov::Connection::Mode::ReadOnly, "bench");
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<jov::maintain::Finding> findings;
        jov::maintain::runCheckStep(c, i, findings);
        found = findings.size();
    }
    state.SetLabel(std::to_string(found) + " findings");
}

void plain(benchmark::State& state, const fs::path& file, std::size_t i) {
    sqlite3* db = openPlain(file);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = plainStep(db, i);
    sqlite3_close(db);
    state.SetLabel(std::to_string(rows) + " rows");
}

void everyCheck(benchmark::State& state, const fs::path& file) {
    std::size_t found = 0;
    for (auto _ : state) {
        jov::maintain::CheckRun run(file);
        found = run.outcome().findings.size();
    }
    state.SetLabel(std::to_string(found) + " findings");
}

void everyPlainStep(benchmark::State& state, const fs::path& file) {
    sqlite3* db = openPlain(file);
    for (auto _ : state)
        for (std::size_t i = 0; i < checkSteps().size(); ++i)
            benchmark::DoNotOptimize(plainStep(db, i));
    sqlite3_close(db);
}

void windowRun(benchmark::State& state, const fs::path& file) {
    const fs::path before = fs::current_path();
    fs::current_path(file.parent_path());
    Tcheck win(mainWindow);
    win.FormCreate();
    fs::current_path(before);
    for (auto _ : state)
        win.Btn_RunClick();
    state.SetLabel(std::to_string(win.findings().size()) + " findings on view");
}

std::string shortName(std::string_view name) {
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "jov_check_bench";
    fs::create_directories(folder / "keys_only");
    const fs::path schemaFile = folder / "JOV_idx.db";
    const fs::path keysOnlyFile = folder / "keys_only" / "JOV_idx.db";
    if (!fs::exists(schemaFile)) {
        std::printf("making the benchmark index at %s ...\n", schemaFile.c_str());
        jov::makeDemoIndex(schemaFile, jov::kBenchIndex);
    }
    if (!fs::exists(keysOnlyFile))
        jov::bench::makeKeysOnlyFile(schemaFile, keysOnlyFile);
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    try {
        using jov::bench::bestOf;
        std::vector<jov::bench::Figure> figures;
        for (const auto& [shape, file] :
             {std::pair<std::string, fs::path>{"Schema", schemaFile}, {"KeysOnly", keysOnlyFile}}) {
            for (std::size_t i = 0; i < checkSteps().size(); ++i) {
                const std::string step = shortName(checkSteps()[i].name);
                const std::string ours = "BM_" + step + "_" + shape;
                const std::string yardstick = "BM_" + step + "_RawSqlite_" + shape;
                bestOf(
                    benchmark::RegisterBenchmark(ours.c_str(), [file, i](benchmark::State& s) { ourStep(s, file, i); }),
                    kRuns);
                bestOf(benchmark::RegisterBenchmark(yardstick.c_str(),
                                                    [file, i](benchmark::State& s) { plain(s, file, i); }),
                       kRuns);
                figures.push_back({ours, yardstick, 2});
            }
            const std::string every = "BM_EveryCheck_" + shape;
            const std::string everyPlain = "BM_EveryStep_RawSqlite_" + shape;
            const std::string window = "BM_RunTheChecks_Window_" + shape;
            bestOf(benchmark::RegisterBenchmark(every.c_str(), [file](benchmark::State& s) { everyCheck(s, file); }),
                   kRuns);
            bestOf(benchmark::RegisterBenchmark(everyPlain.c_str(),
                                                [file](benchmark::State& s) { everyPlainStep(s, file); }),
                   kRuns);
            bestOf(benchmark::RegisterBenchmark(window.c_str(), [file](benchmark::State& s) { windowRun(s, file); }),
                   kRuns);
            figures.push_back({every, everyPlain, 0});
            figures.push_back({window, everyPlain, 0});
        }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    jov::setMainWindow(nullptr);
    return 0;
}
