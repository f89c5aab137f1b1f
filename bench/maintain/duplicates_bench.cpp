// The list of the duplicates window over the 20,000 authors of the benchmark index (goal: under
// 1 s), on our schema's file and on a file made by hand with no index beyond its keys:
//   1. the candidates: the names and their line counts read, folded, grouped and compared;
//   2. the window's "&Refresh", which also fills the list;
// each beside its yardstick, raw SQLite reading the same names and counts, to show what the
// reading costs of the whole.
// Run by hand: maintain_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it
// is missing; without a folder, in a temporary one).

#include "bench/common/yardstick.h"
#include "db/tools/demo_index.h"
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
constexpr int kRuns = 5;
fs::path schemaFile;
fs::path handMadeFile;
QWidget* mainWindow = nullptr;

void exec(sqlite3* db, const std::string& text) {
    char* err = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

// A user's file: the tables, keys and view, no index beyond the keys, the benchmark index's rows.
void makeHandMadeCopy(const fs::path& from, const fs::path& to) {
    sqlite3* c = nullptr;
    sqlite3_open(to.c_str(), &c);
    exec(c, "create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);"
            "create table subjects (pk_subjects numeric primary key, subject nvarchar(80), notes clob);"
            "create table jov_idx (pk_jov_idx integer primary key, line int, issue smallint, year int, "
            "month char(12), page integer, cod_author int, cod_subject int, key_word varchar(255), "
            "article_title varchar(255), notes text);"
            "create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, a.author_name, s.subject, "
            "i.key_word, i.article_title, i.notes from jov_idx i join authors a on a.pk_authors = i.cod_author "
            "join subjects s on s.pk_subjects = i.cod_subject;");
    exec(c, "attach database '" + from.string() +
                "' as bench; begin;"
                "insert into authors select * from bench.authors; insert into subjects select * from bench.subjects;"
                "insert into jov_idx select * from bench.jov_idx; commit; detach database bench;");
    sqlite3_close(c);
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

void candidates(benchmark::State& state, const fs::path& file) {
    std::size_t pairs = 0;
    for (auto _ : state)
        pairs = jov::maintain::listCandidates(file, jov::maintain::NameKind::Authors).size();
    state.SetLabel(std::to_string(pairs) + " pairs");
}

void refresh(benchmark::State& state, const fs::path& file) {
    const fs::path before = fs::current_path();
    fs::current_path(file.parent_path());
    Tduplicates win(mainWindow);
    win.FormCreate();
    fs::current_path(before);
    for (auto _ : state)
        win.Btn_RefreshClick();
    state.SetLabel(std::to_string(win.candidates().size()) + " pairs");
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
    fs::create_directories(folder / "hand_made");
    schemaFile = folder / "JOV_idx.db";
    handMadeFile = folder / "hand_made" / "JOV_idx.db";
    if (!fs::exists(schemaFile)) {
        std::printf("making the benchmark index at %s ...\n", schemaFile.c_str());
        jov::makeDemoIndex(schemaFile, jov::kBenchIndex);
    }
    if (!fs::exists(handMadeFile))
        makeHandMadeCopy(schemaFile, handMadeFile);
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    try {
        using jov::bench::bestOf;
        auto reg = [](const char* name, void (*f)(benchmark::State&, const fs::path&), const fs::path& file) {
            bestOf(benchmark::RegisterBenchmark(name, [f, file](benchmark::State& s) { f(s, file); }), kRuns);
        };
        reg("BM_Candidates_Schema", candidates, schemaFile);
        reg("BM_Refresh_Window_Schema", refresh, schemaFile);
        reg("BM_ReadNames_RawSqlite_Schema", raw, schemaFile);
        reg("BM_Candidates_HandMade", candidates, handMadeFile);
        reg("BM_Refresh_Window_HandMade", refresh, handMadeFile);
        reg("BM_ReadNames_RawSqlite_HandMade", raw, handMadeFile);
        jov::bench::runBenchmarks({{"BM_Candidates_Schema", "BM_ReadNames_RawSqlite_Schema", 0},
                                   {"BM_Refresh_Window_Schema", "BM_ReadNames_RawSqlite_Schema", 0},
                                   {"BM_Candidates_HandMade", "BM_ReadNames_RawSqlite_HandMade", 0},
                                   {"BM_Refresh_Window_HandMade", "BM_ReadNames_RawSqlite_HandMade", 0}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    jov::setMainWindow(nullptr);
    return 0;
}
