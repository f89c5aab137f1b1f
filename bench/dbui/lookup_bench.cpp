// The author lookup of the index entry window over the benchmark index's 20,000 authors, each figure
// beside its yardstick in one run:
//   1. the list read afresh after a name was changed in the authors window and posted: the names
//      sorted as a reader sorts them and folded for the completer, against the plain work: the
//      names' QCollator keys computed, a std::stable_sort by them and each name folded by Qt's own
//      decomposition, over names read beforehand with plain SQLite (goal: at most 1.5x);
//   2. "Maurice G" typed, the few names that contain it offered in the completer, against a plain
//      loop that looks for the text in the folded names (goal: at most 2x);
//   3. "Ma" typed, a tenth of the names offered: the same, the completer's list of two thousand
//      names shown besides (goal: at most 2x).
// Each on two files: the benchmark index our schema makes, and one made by hand with nothing beyond
// its keys and loose declared types.
// Run by hand: dbui_lookup_bench [Google Benchmark's flags] [FOLDER] (without one, the files are made
// in a temporary folder and removed afterwards).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"
#include "dbui/data_source.h"
#include "dbui/db_lookup_combo_box.h"

#include <QApplication>
#include <QCollator>
#include <QCompleter>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRuns = 9;
std::filesystem::path folder;

void makeKeysOnlyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    jov::bench::execFile(to, "create table authors (pk_authors INT primary key not null, author_name varchar(60), "
                             "notes memo);"
                             "attach '" +
                                 from.string() +
                                 "' as bench;"
                                 "insert into authors select * from bench.authors;");
}

// The authors window's dataset, and the index entry window's lookup listing it.
struct Lookup {
    jov::TableDataset authors{"Sqlite3DS_authors"};
    jov::DataSource source;
    jov::DBLookupComboBox box;
    std::filesystem::path file;
    explicit Lookup(const std::filesystem::path& f) : file(f) {
        authors.setFileName(file);
        authors.setTableName("authors");
        authors.open();
        source.setDataset(&authors);
        box.setListSource(&source);
        box.setKeyField("pk_authors");
        box.setListField("author_name");
        box.show();
    }
};

std::map<std::string, std::unique_ptr<Lookup>> lookups;

Lookup& lookup(const std::string& shape) {
    auto& l = lookups[shape];
    if (l)
        return *l;
    const std::filesystem::path schemaFile = folder / "JOV_idx.db";
    const std::filesystem::path keysOnlyFile = folder / "keys_only" / "JOV_idx.db";
    if (!std::filesystem::exists(schemaFile)) {
        std::printf("making the benchmark index %s ...\n", schemaFile.c_str());
        jov::makeDemoIndex(schemaFile, jov::kBenchIndex);
    }
    if (!std::filesystem::exists(keysOnlyFile)) {
        std::filesystem::create_directories(keysOnlyFile.parent_path());
        makeKeysOnlyFile(schemaFile, keysOnlyFile);
    }
    l = std::make_unique<Lookup>(shape == "Schema" ? schemaFile : keysOnlyFile);
    if (l->box.count() < jov::kBenchIndex.authors)
        throw std::runtime_error(l->file.string() + ": only " + std::to_string(l->box.count()) + " authors");
    return *l;
}

std::vector<QString> names(const std::filesystem::path& file) {
    std::vector<QString> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select author_name from authors", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out.push_back(QString::fromUtf8(t ? t : "", sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The plain fold: Qt's decomposition with the marks dropped, and case folded.
QString plainFold(const QString& s) {
    QString d = s.normalized(QString::NormalizationForm_D);
    d.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return d.toCaseFolded();
}

void type(jov::DBLookupComboBox& box, const QString& text) {
    box.lineEdit()->setText(text);
    emit box.lineEdit()->textEdited(text);
}

// 1.
void readOurs(benchmark::State& state, std::string shape) {
    Lookup& l = lookup(shape);
    const int name = l.authors.fieldIndex("author_name");
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.authors.setRecNo(n % 100);
        l.authors.edit();
        l.authors.setValue(name, std::string("Renamed ") + std::to_string(n++));
        state.ResumeTiming();
        l.authors.post();
    }
    state.counters["names"] = l.box.count();
}

void readYardstick(benchmark::State& state, std::string shape) {
    const std::vector<QString> texts = names(lookup(shape).file);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts)
            keys.push_back(collator.sortKey(t));
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        std::vector<QString> folded;
        folded.reserve(texts.size());
        for (const QString& t : texts)
            folded.push_back(plainFold(t));
        benchmark::DoNotOptimize(order.data());
        benchmark::DoNotOptimize(folded.data());
    }
}

// 2 and 3.
void offerOurs(benchmark::State& state, std::string shape, QString typed) {
    Lookup& l = lookup(shape);
    type(l.box, typed.left(1));
    for (auto _ : state) {
        state.PauseTiming();
        type(l.box, QStringLiteral("x"));
        state.ResumeTiming();
        type(l.box, typed);
    }
    state.counters["offered"] = l.box.completer()->completionCount();
}

void offerYardstick(benchmark::State& state, std::string shape, QString typed) {
    std::vector<QString> folded;
    for (const QString& t : names(lookup(shape).file))
        folded.push_back(plainFold(t));
    const QString text = plainFold(typed);
    std::vector<int> found;
    for (auto _ : state) {
        found.clear();
        for (int i = 0; i < static_cast<int>(folded.size()); ++i)
            if (folded[static_cast<std::size_t>(i)].contains(text))
                found.push_back(i);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["offered"] = static_cast<double>(found.size());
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
            std::string tmpl = (std::filesystem::temp_directory_path() / "jovlookupbench-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                throw std::runtime_error("cannot make a temporary folder");
            folder = tmpl;
        } else {
            folder = argv[1];
            std::filesystem::create_directories(folder);
        }
        std::vector<jov::bench::Figure> figures;
        for (const char* shape : {"Schema", "KeysOnly"}) {
            auto add = [&](const std::string& what, auto ours, auto yardstick, double goal, auto... args) {
                const std::string name = "BM_Lookup" + what + "_" + shape;
                jov::bench::bestOf(
                    benchmark::RegisterBenchmark((name + "_Ours").c_str(), ours, std::string(shape), args...), kRuns);
                jov::bench::bestOf(
                    benchmark::RegisterBenchmark((name + "_Yardstick").c_str(), yardstick, std::string(shape), args...),
                    kRuns);
                figures.push_back({name + "_Ours", name + "_Yardstick", goal});
            };
            add("ListRead", readOurs, readYardstick, 1.5);
            add("OfferFew", offerOurs, offerYardstick, 2.0, QStringLiteral("Maurice G"));
            add("OfferMany", offerOurs, offerYardstick, 2.0, QStringLiteral("Ma"));
        }
        jov::bench::runBenchmarks(figures);
        lookups.clear();
        if (temporary)
            std::filesystem::remove_all(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
