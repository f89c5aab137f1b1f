// Speed and memory of the table dataset on the 200,000-line benchmark index, each against a raw
// SQLite loop doing the same work:
//   1. opening jov_idx whole, and "select * from v_jov_idx order by line" (goal: at most 1.3x);
//   2. applying 10,000 pending updates (goal: at most 1.5x raw prepared updates in one transaction);
//   3. memory of the open 200k-row dataset (goal: at most 2.5x the bytes of its values);
//   4. the day's backup copy of the file, which has no word index (goal: within 0.3 s), beside a plain
//      copy of the file's bytes and its sync to the disk.
// Each time is the best of several repetitions. Both wall-clock and process CPU time are shown: on a
// busy machine the CPU time is the steadier of the two, while the wall-clock time of a write also
// counts the waits for the disk.
// Run by hand: db_bench [Google Benchmark's flags] [FOLDER] (without one, the index is made in a
// temporary folder).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/daily_backup.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRuns = 9;
constexpr int kUpdates = 10000;
std::filesystem::path indexFile;

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const std::filesystem::path& p) {
        // Opened as the dataset opens its connection (no per-connection mutex), so that the ratio
        // is the dataset's own cost.
        if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the benchmark index");
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const char* text) {
        if (sqlite3_exec(db, text, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
};

// Steps the statement and reads every column; returns the bytes of the values (8 for a number,
// the length of a text, 0 for null).
std::size_t rawRead(const std::filesystem::path& p, const std::string& text) {
    Raw raw(p);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, text.c_str(), -1, &st, nullptr);
    const std::size_t bytes = jov::bench::readEveryValue(st);
    sqlite3_finalize(st);
    return bytes;
}

// 1. Opening a dataset on the statement, and the raw loop over it.
void openDataset(benchmark::State& state, const std::string& sql) {
    for (auto _ : state) {
        jov::TableDataset ds("Sqlite3DS_bench");
        ds.setFileName(indexFile);
        ds.setTableName("jov_idx");
        ds.setSql(sql);
        ds.open();
        state.PauseTiming();
        if (ds.recordCount() != 200000)
            state.SkipWithError("unexpected row count");
        ds.close();
        state.ResumeTiming();
    }
}

void openRaw(benchmark::State& state, const std::string& sql) {
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(indexFile, sql));
}

// 2. Applying 10,000 pending updates; the edits themselves are not timed.
void BM_ApplyUpdates_Dataset(benchmark::State& state) {
    static int round = 0; // a new value each time, so that every edit is a change
    for (auto _ : state) {
        state.PauseTiming();
        jov::TableDataset ds("Sqlite3DS_jov_idx");
        ds.setFileName(indexFile);
        ds.setTableName("jov_idx");
        ds.setKeyField("pk_jov_idx");
        ds.open();
        std::string note = "bench note " + std::to_string(++round);
        int notes = ds.fieldIndex("notes");
        for (int i = 0; i < kUpdates; ++i) {
            ds.setRecNo(i * 20);
            ds.edit();
            ds.setValue(notes, note);
            ds.post();
        }
        state.ResumeTiming();
        ds.applyUpdates();
        state.PauseTiming();
        ds.close();
        state.ResumeTiming();
    }
}

// The statement the dataset writes for these edits (the changed column, by key), values bound, all
// in one transaction.
void BM_ApplyUpdates_RawSqlite(benchmark::State& state) {
    static int round = 0; // a new value each time, so that every edit is a change
    for (auto _ : state) {
        state.PauseTiming();
        Raw r(indexFile);
        std::string note = "raw note " + std::to_string(++round);
        state.ResumeTiming();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(r.db, "UPDATE \"jov_idx\" SET \"notes\" = ? WHERE \"pk_jov_idx\" = ?;", -1, &st, nullptr);
        r.exec("BEGIN;");
        for (int i = 0; i < kUpdates; ++i) {
            sqlite3_bind_text(st, 1, note.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, i * 20 + 1);
            if (sqlite3_step(st) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(r.db));
            sqlite3_reset(st);
        }
        r.exec("COMMIT;");
        sqlite3_finalize(st);
    }
}

// 3. The memory of the open dataset against the bytes of its values, as counters.
void BM_OpenDatasetMemory(benchmark::State& state) {
    const std::size_t valueBytes = rawRead(indexFile, "Select * from jov_idx;");
    for (auto _ : state) {
        malloc_trim(0);
        std::size_t before = mallinfo2().uordblks;
        auto* ds = new jov::TableDataset("Sqlite3DS_jov_idx");
        ds->setFileName(indexFile);
        ds->setTableName("jov_idx");
        ds->open();
        std::size_t after = mallinfo2().uordblks;
        std::size_t rows = ds->memoryUsage();
        // The heap in use counts the connection's page cache too; the rows alone are the dataset's own.
        state.counters["values_MB"] = double(valueBytes) / 1e6;
        state.counters["heap_MB"] = double(after - before) / 1e6;
        state.counters["heap_ratio"] = double(after - before) / double(valueBytes);
        state.counters["rows_MB"] = double(rows) / 1e6;
        state.counters["rows_ratio(goal<=2.5)"] = double(rows) / double(valueBytes);
        delete ds;
    }
}

} // namespace

// The day's copy into a folder of its own, made anew each time.
void BM_DailyBackup(benchmark::State& state) {
    const std::filesystem::path backups = indexFile.parent_path() / "backups";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(backups);
        state.ResumeTiming();
        if (jov::takeDailyBackup(indexFile, "2026-12-21").empty())
            state.SkipWithError("no copy made");
    }
    state.counters["MB"] = double(std::filesystem::file_size(indexFile)) / 1e6;
    state.counters["goal_s"] = 0.3;
}

// The yardstick: the file's bytes copied and synced, as any copy that is to survive needs.
void BM_CopyFile_Plain(benchmark::State& state) {
    const std::filesystem::path copy = indexFile.parent_path() / "plain_copy.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(copy);
        state.ResumeTiming();
        std::filesystem::copy_file(indexFile, copy);
        const int fd = ::open(copy.c_str(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::remove(copy);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        std::filesystem::path dir;
        bool temporary = argc < 2;
        if (temporary) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "jovbench-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                throw std::runtime_error("cannot make a temporary folder");
            dir = tmpl;
        } else {
            dir = argv[1];
            std::filesystem::create_directories(dir);
        }
        indexFile = dir / "JOV_idx.db";
        if (!std::filesystem::exists(indexFile)) {
            std::printf("making the benchmark index %s ...\n", indexFile.c_str());
            jov::makeDemoIndex(indexFile, jov::kBenchIndex);
        }
        const std::string whole = "Select * from jov_idx;";
        const std::string view = "select * from v_jov_idx order by line";
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_OpenTable_Dataset", openDataset, whole), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_OpenTable_RawSqlite", openRaw, whole), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_OpenView_Dataset", openDataset, view), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_OpenView_RawSqlite", openRaw, view), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_ApplyUpdates_Dataset", BM_ApplyUpdates_Dataset), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_ApplyUpdates_RawSqlite", BM_ApplyUpdates_RawSqlite), kRuns);
        benchmark::RegisterBenchmark("BM_OpenDatasetMemory", BM_OpenDatasetMemory)->Iterations(1);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_DailyBackup", BM_DailyBackup), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_CopyFile_Plain", BM_CopyFile_Plain), kRuns);
        jov::bench::runBenchmarks({{"BM_OpenTable_Dataset", "BM_OpenTable_RawSqlite", 1.3},
                                   {"BM_OpenView_Dataset", "BM_OpenView_RawSqlite", 1.3},
                                   {"BM_ApplyUpdates_Dataset", "BM_ApplyUpdates_RawSqlite", 1.5},
                                   {"BM_DailyBackup", "BM_CopyFile_Plain", 0}});
        if (temporary)
            std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
