// Sorting the 200,000 rows of a query's result by a column, as a click on the result grid's column
// title does: by a text column within 300 ms, by a number within 100 ms. Each is set beside its
// yardstick, a plain std::stable_sort of the column's values (numbers) or of their QCollator keys
// (texts, the keys computed in the timing), over values read beforehand.
// Two files: the benchmark index our schema makes, and one made by hand with nothing beyond its
// keys, loose declared types, texts in a year column and halves in the issue column.
// Run by hand: dbui_sort_bench [Google Benchmark's flags] [FOLDER] (without one, the files are made
// in a temporary folder and removed afterwards).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"
#include "dbui/row_sort.h"

#include <QCollator>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRuns = 9;

struct Result {
    jov::TableDataset dataset{"Sqlite3DS_v_jov_idx"};
    explicit Result(const std::filesystem::path& file) {
        dataset.setFileName(file);
        dataset.setTableName("v_jov_idx");
        dataset.setSql("Select * from v_jov_idx where 1 = 1 ");
        dataset.open();
    }
};

std::map<std::string, std::unique_ptr<Result>> results;

// The bound of each sort, beside its time in the table: 300 ms by a text, 100 ms by a number.
void sortOurs(benchmark::State& state, std::string file, std::string field, double limitMs) {
    jov::TableDataset& ds = results.at(file)->dataset;
    const int f = ds.requiredFieldIndex(field);
    for (auto _ : state)
        jov::sortRows(ds, f, Qt::AscendingOrder);
    state.counters["rows"] = ds.recordCount();
    state.counters["limit_ms"] = limitMs;
}

void sortTextsYardstick(benchmark::State& state, std::string file, std::string field) {
    jov::TableDataset& ds = results.at(file)->dataset;
    ds.clearOrder();
    const int f = ds.requiredFieldIndex(field);
    std::vector<QString> texts;
    for (int r = 0; r < ds.recordCount(); ++r)
        texts.push_back(QString::fromStdString(jov::displayText(ds.value(r, f))));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts)
            keys.push_back(collator.sortKey(t));
        std::vector<int> rows(texts.size());
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        benchmark::DoNotOptimize(rows.data());
    }
}

void sortNumbersYardstick(benchmark::State& state, std::string file, std::string field) {
    jov::TableDataset& ds = results.at(file)->dataset;
    ds.clearOrder();
    const int f = ds.requiredFieldIndex(field);
    std::vector<double> numbers;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const jov::Value v = ds.value(r, f);
        numbers.push_back(std::holds_alternative<std::int64_t>(v) ? double(std::get<std::int64_t>(v))
                          : std::holds_alternative<double>(v)     ? std::get<double>(v)
                                                                  : 0);
    }
    for (auto _ : state) {
        std::vector<int> rows(numbers.size());
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
        benchmark::DoNotOptimize(rows.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        std::filesystem::path dir;
        const bool temporary = argc < 2;
        if (temporary) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "jovsortbench-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                throw std::runtime_error("cannot make a temporary folder");
            dir = tmpl;
        } else {
            dir = argv[1];
            std::filesystem::create_directories(dir);
        }
        const std::filesystem::path schemaFile = dir / "JOV_idx.db";
        const std::filesystem::path keysOnlyFile = dir / "keys_only" / "JOV_idx.db";
        if (!std::filesystem::exists(schemaFile)) {
            std::printf("making the benchmark index %s ...\n", schemaFile.c_str());
            jov::makeDemoIndex(schemaFile, jov::kBenchIndex);
        }
        if (!std::filesystem::exists(keysOnlyFile)) {
            std::filesystem::create_directories(keysOnlyFile.parent_path());
            jov::bench::makeKeysOnlyFile(schemaFile, keysOnlyFile);
        }
        results["Schema"] = std::make_unique<Result>(schemaFile);
        results["KeysOnly"] = std::make_unique<Result>(keysOnlyFile);

        std::vector<jov::bench::Figure> figures;
        const std::pair<const char*, const char*> columns[] = {
            {"article_title", "Text"}, {"author_name", "Text"}, {"year", "Number"}, {"issue", "Number"}};
        for (const char* file : {"Schema", "KeysOnly"})
            for (const auto& [field, kind] : columns) {
                const std::string name = std::string("BM_Sort") + kind + "_" + field + "_" + file;
                const bool text = std::string(kind) == "Text";
                jov::bench::bestOf(
                    benchmark::RegisterBenchmark((name + "_Ours").c_str(), sortOurs, file, field, text ? 300.0 : 100.0),
                    kRuns);
                jov::bench::bestOf(benchmark::RegisterBenchmark((name + "_Yardstick").c_str(),
                                                                text ? sortTextsYardstick : sortNumbersYardstick, file,
                                                                field),
                                   kRuns);
                figures.push_back({name + "_Ours", name + "_Yardstick", 0});
            }
        jov::bench::runBenchmarks(figures);
        results.clear();
        if (temporary)
            std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
