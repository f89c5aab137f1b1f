// The codes of the index lines on the 200,000-line benchmark index (20,000 authors) and on a copy made
// by hand with its keys only, each against the same work with the plain SQLite API:
//   1. a new author's key, above every author's key and every line's code: fifty inserts into the
//      authors dataset, beside the two statements that give the highest key and code;
//   2. 2,000 lines given another author and written, each checked in the same transaction to name an
//      author that the file holds, beside one UPDATE and one SELECT per line in one transaction.
// Each time is the best of several repetitions.
// Run by hand: codes_bench [Google Benchmark's flags] [FOLDER] (without one, the index is made in a
// temporary folder).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/schema.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRuns = 7;
constexpr int kNewKeys = 50;
constexpr int kLines = 2000;
std::map<std::string, std::filesystem::path> files;

// 1. The key of each of fifty new authors; the inserts are cancelled, so nothing is written.
void newKeyDataset(benchmark::State& state, const std::string& file) {
    jov::TableDataset authors("Sqlite3DS_authors");
    authors.setFileName(files.at(file));
    authors.setTableName(jov::authorCode.table);
    authors.setKeyField(jov::authorCode.key);
    authors.setAutoKey(true);
    authors.addKeyUse(jov::indexTable, jov::authorCode.column);
    authors.open();
    for (auto _ : state)
        for (int i = 0; i < kNewKeys; ++i) {
            authors.insert();
            benchmark::DoNotOptimize(authors.fieldValue(jov::authorCode.key));
            authors.cancel();
        }
}

std::int64_t highest(sqlite3* db, const char* text) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, text, -1, &st, nullptr);
    std::int64_t k = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return k;
}

void newKeyRaw(benchmark::State& state, const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(files.at(file).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    for (auto _ : state)
        for (int i = 0; i < kNewKeys; ++i)
            benchmark::DoNotOptimize(std::max(highest(db, "select max(pk_authors) from authors"),
                                              highest(db, "select max(cast(cod_author as integer)) from jov_idx "
                                                          "where cast(cod_author as integer) = cod_author")));
    sqlite3_close(db);
}

// 2. Lines given another author; the edits themselves are not timed.
void referencedWriteDataset(benchmark::State& state, const std::string& file) {
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        jov::TableDataset lines("Sqlite3DS_jov_idx");
        lines.setFileName(files.at(file));
        lines.setTableName(jov::indexTable);
        lines.setKeyField("pk_jov_idx");
        for (const jov::IndexCode* code : {&jov::authorCode, &jov::subjectCode})
            lines.addReference(code->column, code->table, code->key, code->singular);
        lines.open();
        const int author = lines.fieldIndex(jov::authorCode.column);
        ++round;
        for (int i = 0; i < kLines; ++i) {
            lines.setRecNo(i * 90);
            lines.edit();
            lines.setValue(author, std::int64_t{1 + (i + round) % 20000});
            lines.post();
        }
        state.ResumeTiming();
        lines.applyUpdates();
        state.PauseTiming();
        lines.close();
        state.ResumeTiming();
    }
}

void referencedWriteRaw(benchmark::State& state, const std::string& file) {
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(files.at(file).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        ++round;
        // The keys of the lines the dataset edits: every 90th in the order of the table.
        std::vector<std::int64_t> keys;
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db, "select pk_jov_idx from jov_idx", -1, &all, nullptr);
        for (int r = 0; sqlite3_step(all) == SQLITE_ROW; ++r)
            if (r % 90 == 0 && keys.size() < kLines)
                keys.push_back(sqlite3_column_int64(all, 0));
        sqlite3_finalize(all);
        state.ResumeTiming();
        sqlite3_stmt* check = nullptr;
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM \"authors\" WHERE \"pk_authors\" = ?;", -1, &check, nullptr);
        sqlite3_prepare_v2(db, "UPDATE \"jov_idx\" SET \"cod_author\" = ? WHERE \"pk_jov_idx\" = ?;", -1, &update,
                           nullptr);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::int64_t author = 1 + (static_cast<int>(i) + round) % 20000;
            sqlite3_bind_int64(check, 1, author);
            if (sqlite3_step(check) != SQLITE_ROW)
                throw std::runtime_error("no such author");
            sqlite3_reset(check);
            sqlite3_bind_int64(update, 1, author);
            sqlite3_bind_int64(update, 2, keys[i]);
            if (sqlite3_step(update) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(update);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_finalize(check);
        sqlite3_finalize(update);
        sqlite3_close(db);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        std::filesystem::path dir;
        const bool temporary = argc < 2;
        if (temporary) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "jovbench-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                throw std::runtime_error("cannot make a temporary folder");
            dir = tmpl;
        } else {
            dir = argv[1];
        }
        files["Schema"] = dir / "JOV_idx.db";
        files["KeysOnly"] = dir / "keys_only" / "JOV_idx.db";
        std::filesystem::create_directories(files["KeysOnly"].parent_path());
        if (!std::filesystem::exists(files["Schema"])) {
            std::printf("making the benchmark index %s ...\n", files["Schema"].c_str());
            jov::makeDemoIndex(files["Schema"], jov::kBenchIndex);
        }
        if (!std::filesystem::exists(files["KeysOnly"]))
            jov::bench::makeKeysOnlyFile(files["Schema"], files["KeysOnly"]);
        std::vector<jov::bench::Figure> figures;
        for (const std::string file : {"Schema", "KeysOnly"}) {
            const std::string key = "BM_NewAuthorKey_" + file, write = "BM_LinesNewAuthor_" + file;
            jov::bench::bestOf(benchmark::RegisterBenchmark((key + "_Dataset").c_str(), newKeyDataset, file), kRuns);
            jov::bench::bestOf(benchmark::RegisterBenchmark((key + "_RawSqlite").c_str(), newKeyRaw, file), kRuns);
            jov::bench::bestOf(benchmark::RegisterBenchmark((write + "_Dataset").c_str(), referencedWriteDataset, file),
                               kRuns);
            jov::bench::bestOf(benchmark::RegisterBenchmark((write + "_RawSqlite").c_str(), referencedWriteRaw, file),
                               kRuns);
            figures.push_back({key + "_Dataset", key + "_RawSqlite", 1.3});
            figures.push_back({write + "_Dataset", write + "_RawSqlite", 1.5});
        }
        jov::bench::runBenchmarks(figures);
        if (temporary)
            std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
