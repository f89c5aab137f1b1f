// The query result sorted by a column, as a click on the result grid's column title does, and
// copied whole with Ctrl+C, at 200,000 lines (the benchmark index) and at 1,000,000, each figure
// beside its yardstick in one run:
//   1. a first click on a text column's title against the plain work: the texts' QCollator keys
//      computed and a std::stable_sort by them, over texts read beforehand (goal: at most 1.0x);
//   2. a first click on a number column's title, the rows in another order and the column not yet
//      read, against reading the column with plain SQLite and a std::sort of its 64-bit values
//      (goal: at most 1.3x), and beside it, against the std::sort alone, over values read beforehand;
//   3. the click on the same title again, descending, against the std::sort alone, descending
//      (goal: at most 1.3x);
//   4. Ctrl+C of every row of the query window's grid against a plain loop writing the same
//      columns' texts, read beforehand with plain SQLite, tab-separated into one string and putting
//      it on the clipboard (goal: at most 1.3x).
// Each on two files: the benchmark index our schema makes, and one made by hand with nothing
// beyond its keys, loose declared types, texts in a year column and halves in the issue column.
// Each benchmark's name ends in its size, the lines of the index: --benchmark_filter=/200000 runs
// the smaller alone. The files of a size are made at its first benchmark.
// Run by hand: dbui_sort_bench [Google Benchmark's flags] [FOLDER] (without one, the files are made
// in a temporary folder and removed afterwards).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"
#include "dbui/data_source.h"
#include "dbui/db_grid.h"
#include "dbui/row_sort.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRuns = 9;
std::filesystem::path folder;

const char* const kResultSql = "Select * from v_jov_idx where 1 = 1 ";

// The query window's grid columns.
const char* const kGridColumns[] = {"issue",   "year",     "month",         "page", "author_name",
                                    "subject", "key_word", "article_title", "notes"};

// The result of the query window's whole-view query on one file, and the query window's grid
// over it with every row selected.
struct Result {
    jov::TableDataset dataset{"Sqlite3DS_v_jov_idx"};
    jov::DataSource source;
    jov::DBGrid grid;
    std::filesystem::path file;
    explicit Result(const std::filesystem::path& f) : file(f) {
        dataset.setFileName(file);
        dataset.setTableName("v_jov_idx");
        dataset.setSql(kResultSql);
        dataset.open();
        source.setDataset(&dataset);
        std::vector<jov::DBGridColumn> columns;
        for (const char* c : kGridColumns)
            columns.push_back({c, c, 100});
        grid.setColumns(columns);
        grid.setDataSource(&source);
        grid.setReadOnly(true);
        grid.setSortable(true);
        grid.setMultiRowSelection(true);
        grid.setGeometry(0, 0, 1000, 600);
    }
};

// The files of each size, made at their first use; "Schema" and "KeysOnly" of each.
std::map<std::pair<int, std::string>, std::unique_ptr<Result>> results;

Result& result(int lines, const std::string& shape) {
    auto& r = results[{lines, shape}];
    if (r)
        return *r;
    const std::filesystem::path dir =
        lines == jov::kBenchIndex.lines ? folder : folder / ("lines-" + std::to_string(lines));
    const std::filesystem::path schemaFile = dir / "JOV_idx.db";
    const std::filesystem::path keysOnlyFile = dir / "keys_only" / "JOV_idx.db";
    if (!std::filesystem::exists(schemaFile)) {
        std::printf("making the benchmark index %s ...\n", schemaFile.c_str());
        std::filesystem::create_directories(dir);
        jov::makeDemoIndex(schemaFile, jov::benchIndex(lines));
    }
    if (!std::filesystem::exists(keysOnlyFile)) {
        std::filesystem::create_directories(keysOnlyFile.parent_path());
        jov::bench::makeKeysOnlyFile(schemaFile, keysOnlyFile);
    }
    r = std::make_unique<Result>(shape == "Schema" ? schemaFile : keysOnlyFile);
    if (r->dataset.recordCount() < lines * 99 / 100)
        throw std::runtime_error(r->file.string() + ": only " + std::to_string(r->dataset.recordCount()) + " rows");
    return *r;
}

// Runs sql on a connection of its own and gives each row to take.
template <class Take> void eachRow(const std::filesystem::path& file, const std::string& sql, Take take) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        take(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

int columnOf(const std::string& field) {
    return int(std::find(std::begin(kGridColumns), std::end(kGridColumns), field) - std::begin(kGridColumns));
}

// 1 and 2. A first click on a column's title: sorted by another column before, untimed, so that
// the rows stand in another order and the column is read anew.
void sortOurs(benchmark::State& state, int lines, std::string shape, std::string field) {
    Result& r = result(lines, shape);
    const int other = columnOf(field == "page" ? "issue" : "page");
    for (auto _ : state) {
        state.PauseTiming();
        r.grid.sortRowsBy(other, Qt::DescendingOrder);
        state.ResumeTiming();
        r.grid.sortRowsBy(columnOf(field), Qt::AscendingOrder);
    }
    state.counters["rows"] = r.dataset.recordCount();
}

// 3. The click on the same title again.
void sortAgainOurs(benchmark::State& state, int lines, std::string shape, std::string field) {
    Result& r = result(lines, shape);
    for (auto _ : state) {
        state.PauseTiming();
        r.grid.sortRowsBy(columnOf(field), Qt::AscendingOrder);
        state.ResumeTiming();
        r.grid.sortRowsBy(columnOf(field), Qt::DescendingOrder);
    }
    state.counters["rows"] = r.dataset.recordCount();
    // What stays held after the sort: the dataset's rows with the room of their order, and the
    // grid's sorter, against the dataset's rows before any sort (the arena and the row table).
    state.counters["dataset_MB"] = double(r.dataset.memoryUsage()) / 1e6;
    state.counters["sorter_MB"] = double(r.grid.sorter().memoryUsage()) / 1e6;
}

void sortTextsYardstick(benchmark::State& state, int lines, std::string shape, std::string field) {
    Result& r = result(lines, shape);
    std::vector<QString> texts;
    eachRow(r.file, "select " + field + " from v_jov_idx where 1 = 1", [&](sqlite3_stmt* st) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        texts.push_back(QString::fromUtf8(t ? t : "", sqlite3_column_bytes(st, 0)));
    });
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

std::string columnStatement(const std::string& field) {
    return "select " + field + " from v_jov_idx where 1 = 1";
}

void sortNumbersYardstick(benchmark::State& state, int lines, std::string shape, std::string field) {
    Result& r = result(lines, shape);
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<std::int64_t> keys;
        eachRow(r.file, columnStatement(field), [&](sqlite3_stmt* st) { keys.push_back(sqlite3_column_int64(st, 0)); });
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
        rows = keys.size();
    }
    state.counters["rows"] = double(rows);
}

void sortOnlyYardstick(benchmark::State& state, int lines, std::string shape, std::string field, bool descending) {
    Result& r = result(lines, shape);
    std::vector<std::int64_t> column;
    eachRow(r.file, columnStatement(field), [&](sqlite3_stmt* st) { column.push_back(sqlite3_column_int64(st, 0)); });
    for (auto _ : state) {
        std::vector<std::int64_t> keys = column;
        if (descending)
            std::sort(keys.begin(), keys.end(), std::greater<>());
        else
            std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["rows"] = double(column.size());
}

// 4. Ctrl+C over every row of the grid.
void copyOurs(benchmark::State& state, int lines, std::string shape) {
    Result& r = result(lines, shape);
    r.grid.selectAll();
    std::size_t size = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
        QApplication::sendEvent(&r.grid, &press);
        state.PauseTiming();
        size = std::size_t(QApplication::clipboard()->text().size());
        QApplication::clipboard()->clear();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(size);
}

// The plain loop: the same columns' texts as SQLite gives them, a title line, tabs and line ends,
// a cell with a tab or a line break in quotes with its quotes doubled, as a spreadsheet reads it.
void copyYardstick(benchmark::State& state, int lines, std::string shape) {
    Result& r = result(lines, shape);
    const int columns = int(std::size(kGridColumns));
    std::string select = "select ";
    for (int c = 0; c < columns; ++c)
        select += std::string(c ? ", " : "") + kGridColumns[c];
    std::vector<std::string> cells;
    eachRow(r.file, select + " from v_jov_idx where 1 = 1", [&](sqlite3_stmt* st) {
        for (int c = 0; c < columns; ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            cells.emplace_back(t ? t : "", std::size_t(sqlite3_column_bytes(st, c)));
        }
    });
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text;
        for (int c = 0; c < columns; ++c) {
            text += kGridColumns[c];
            text += c + 1 < columns ? '\t' : '\n';
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string& cell = cells[i];
            if (cell.find_first_of("\t\r\n") == std::string::npos) {
                text += cell;
            } else {
                text += '"';
                for (char ch : cell) {
                    if (ch == '"')
                        text += '"';
                    text += ch;
                }
                text += '"';
            }
            text += (i + 1) % std::size_t(columns) ? '\t' : '\n';
        }
        QApplication::clipboard()->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
        state.PauseTiming();
        size = std::size_t(QApplication::clipboard()->text().size());
        QApplication::clipboard()->clear();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(size);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        const bool temporary = argc < 2;
        if (temporary) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "jovsortbench-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                throw std::runtime_error("cannot make a temporary folder");
            folder = tmpl;
        } else {
            folder = argv[1];
            std::filesystem::create_directories(folder);
        }
        std::vector<jov::bench::Figure> figures;
        const std::pair<const char*, const char*> columns[] = {
            {"article_title", "Text"}, {"author_name", "Text"}, {"year", "Number"}, {"issue", "Number"}};
        for (int lines : jov::kBenchLines)
            for (const char* shape : {"Schema", "KeysOnly"}) {
                const std::string size = "/" + std::to_string(lines);
                for (const auto& [field, kind] : columns) {
                    const std::string name = std::string("BM_Sort") + kind + "_" + field + "_" + shape;
                    auto add = [&](const std::string& n, auto... args) {
                        jov::bench::bestOf(benchmark::RegisterBenchmark((name + n + size).c_str(), args...), kRuns);
                    };
                    add("_Ours", sortOurs, lines, shape, field);
                    if (std::string(kind) == "Text") {
                        add("_Yardstick", sortTextsYardstick, lines, shape, field);
                        figures.push_back({name + "_Ours" + size, name + "_Yardstick" + size, 1.0});
                        continue;
                    }
                    add("_Yardstick", sortNumbersYardstick, lines, shape, field);
                    add("_SortOnly", sortOnlyYardstick, lines, shape, field, false);
                    add("_Again_Ours", sortAgainOurs, lines, shape, field);
                    add("_Again_SortOnly", sortOnlyYardstick, lines, shape, field, true);
                    figures.push_back({name + "_Ours" + size, name + "_Yardstick" + size, 1.3});
                    figures.push_back({name + "_Ours" + size, name + "_SortOnly" + size, 0});
                    figures.push_back({name + "_Again_Ours" + size, name + "_Again_SortOnly" + size, 1.3});
                }
                const std::string name = std::string("BM_Copy_") + shape;
                jov::bench::bestOf(
                    benchmark::RegisterBenchmark((name + "_Ours" + size).c_str(), copyOurs, lines, shape), kRuns);
                jov::bench::bestOf(
                    benchmark::RegisterBenchmark((name + "_Yardstick" + size).c_str(), copyYardstick, lines, shape),
                    kRuns);
                figures.push_back({name + "_Ours" + size, name + "_Yardstick" + size, 1.3});
            }
        jov::bench::runBenchmarks(figures);
        results.clear();
        if (temporary)
            std::filesystem::remove_all(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
