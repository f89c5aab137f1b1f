// Speed and memory of the table dataset on the 200,000-line benchmark index, each against a raw
// SQLite loop doing the same work in the same run:
//   1. opening jov_idx whole, and "select * from v_jov_idx order by line" (goal: at most 1.3x);
//   2. applying 10,000 pending updates (goal: at most 1.5x raw prepared updates in one transaction);
//   3. memory of the open 200k-row dataset (goal: at most 2.5x the bytes of its values).
// Each time is the best of several runs; runs of the two sides alternate. Both wall-clock and
// process CPU time are shown: on a busy machine the CPU time is the steadier of the two, while the
// wall-clock time of a write also counts the waits for the disk.

#include "db/demo_index.h"
#include "db/table_dataset.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

struct Time {
    double wall;
    double cpu;
};

double cpuNow() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Time seconds(const std::function<void()>& f) {
    auto t0 = Clock::now();
    double c0 = cpuNow();
    f();
    return {std::chrono::duration<double>(Clock::now() - t0).count(), cpuNow() - c0};
}

// Best times of two sides, alternating.
std::pair<Time, Time> race(const std::function<Time()>& ours, const std::function<Time()>& raw) {
    Time a{1e30, 1e30}, b{1e30, 1e30};
    for (int i = 0; i < kRuns; ++i) {
        Time x = ours();
        a = {std::min(a.wall, x.wall), std::min(a.cpu, x.cpu)};
        Time y = raw();
        b = {std::min(b.wall, y.wall), std::min(b.cpu, y.cpu)};
    }
    return {a, b};
}

void print(const char* figure, const std::string& what, Time ours, Time raw, double goal) {
    std::printf("%s %-44s dataset %6.1f ms (cpu %6.1f)  raw loop %6.1f ms (cpu %6.1f)  ratio %.2f (cpu %.2f), goal <= "
                "%.1f\n",
                figure, what.c_str(), ours.wall * 1e3, ours.cpu * 1e3, raw.wall * 1e3, raw.cpu * 1e3,
                ours.wall / raw.wall, ours.cpu / raw.cpu, goal);
}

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
// the length of a text, 0 for null), which also keeps the reads from being optimised away.
std::size_t rawRead(const std::filesystem::path& p, const std::string& text) {
    Raw raw(p);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.db, text.c_str(), -1, &st, nullptr);
    std::size_t bytes = 0;
    int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                bytes += 8 + (sqlite3_column_int64(st, c) & 0);
                break;
            case SQLITE_FLOAT:
                bytes += 8 + (sqlite3_column_double(st, c) > 0 ? 0 : 0);
                break;
            case SQLITE_NULL:
                break;
            default:
                bytes += (sqlite3_column_text(st, c) ? 0 : 0) + static_cast<std::size_t>(sqlite3_column_bytes(st, c));
            }
    sqlite3_finalize(st);
    return bytes;
}

void figureOpen(const std::filesystem::path& p, const char* label, const std::string& sql) {
    auto [ours, raw] = race(
        [&] {
            jov::TableDataset ds("Sqlite3DS_bench");
            ds.setFileName(p);
            ds.setTableName("jov_idx");
            ds.setSql(sql);
            Time t = seconds([&] { ds.open(); });
            if (ds.recordCount() != 200000)
                throw std::runtime_error("unexpected row count");
            return t;
        },
        [&] { return seconds([&] { rawRead(p, sql); }); });
    print("1.", std::string("open ") + label, ours, raw, 1.3);
}

void figureApply(const std::filesystem::path& p) {
    constexpr int kUpdates = 10000;
    int round = 0;
    auto [ours, raw] = race(
        [&] {
            jov::TableDataset ds("Sqlite3DS_jov_idx");
            ds.setFileName(p);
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
            return seconds([&] { ds.applyUpdates(); });
        },
        [&] {
            // The statement the dataset writes for these edits (the changed column, by key), values
            // bound, all in one transaction.
            Raw r(p);
            std::string note = "raw note " + std::to_string(++round);
            return seconds([&] {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(r.db, "UPDATE \"jov_idx\" SET \"notes\" = ? WHERE \"pk_jov_idx\" = ?;", -1, &st,
                                   nullptr);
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
            });
        });
    print("2.", "apply " + std::to_string(kUpdates) + " pending updates", ours, raw, 1.5);
}

void figureMemory(const std::filesystem::path& p) {
    std::size_t valueBytes = rawRead(p, "Select * from jov_idx;");
    malloc_trim(0);
    std::size_t before = mallinfo2().uordblks;
    auto* ds = new jov::TableDataset("Sqlite3DS_jov_idx");
    ds->setFileName(p);
    ds->setTableName("jov_idx");
    ds->open();
    std::size_t after = mallinfo2().uordblks;
    std::size_t rows = ds->memoryUsage();
    std::printf("3. memory of the open dataset: values %.1f MB; heap in use %.1f MB (ratio %.2f, with the "
                "connection's page cache); rows alone %.1f MB (ratio %.2f) (goal <= 2.5)\n",
                valueBytes / 1e6, (after - before) / 1e6, double(after - before) / double(valueBytes), rows / 1e6,
                double(rows) / double(valueBytes));
    delete ds;
}

} // namespace

int main(int argc, char** argv) {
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
        auto p = dir / "JOV_idx.db";
        if (!std::filesystem::exists(p)) {
            Time t = seconds([&] { jov::makeDemoIndex(p, jov::kBenchIndex); });
            std::printf("made the benchmark index %s in %.1f s\n", p.c_str(), t.wall);
        }
        figureOpen(p, "\"Select * from jov_idx;\"", "Select * from jov_idx;");
        figureOpen(p, "\"select * from v_jov_idx order by line\"", "select * from v_jov_idx order by line");
        figureApply(p);
        figureMemory(p);
        if (temporary)
            std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
