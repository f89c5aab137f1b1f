// A merge of one pair of authors on the 200,000-line benchmark index, as a change to the whole file:
// from the user's confirmation to the windows read again (the pending changes written, the day's
// backup looked for, the statements in one transaction, the log's line and its "done", every window
// told: the authors window, on view, reads its 20,000 rows again, the hidden ones mark themselves).
// The duplicates window is hidden, so that its list of candidates is left out. Beside it the
// yardstick, the merge's own statements in one transaction with the plain library (goal: at most 3
// times). Both on our schema's file and on a file with its keys only. The day's backup is taken before
// the timing, as the first change of a day takes it once.
// Run by hand: merge_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/daily_backup.h"
#include "db/tools/demo_index.h"
#include "maintain/duplicates.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_duplicates.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "tests/common/recording_desktop.h"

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
constexpr int kRuns = 7;
fs::path schemaFile;
fs::path keysOnlyFile;
QWidget* mainWindow = nullptr;

// A user's file with its keys only: the tables, keys and view, no index beyond the keys.
void makeKeysOnlyCopy(const fs::path& from, const fs::path& to) {
    jov::bench::execFile(to, "create table authors (pk_authors integer primary key, author_name text, notes text);"
                             "create table subjects (pk_subjects integer primary key, subject text, notes text);"
                             "create table jov_idx (pk_jov_idx integer primary key, line integer, issue integer, "
                             "year integer, month text, page integer, cod_author integer, cod_subject integer, "
                             "key_word text, article_title text, notes text);"
                             "create view v_jov_idx as select j.pk_jov_idx, j.line, j.issue, j.year, j.month, j.page, "
                             "a.author_name, s.subject, j.key_word, j.article_title, j.notes from jov_idx j join "
                             "authors a on a.pk_authors = j.cod_author join subjects s on s.pk_subjects = "
                             "j.cod_subject;"
                             "create table csv_index (line integer);");
    jov::bench::execFile(to, "attach database '" + from.string() +
                                 "' as bench; begin; insert into authors select * from bench.authors;"
                                 "insert into subjects select * from bench.subjects;"
                                 "insert into jov_idx select * from bench.jov_idx; commit; detach database bench;");
}

// A copy of the file in a folder of its own, which becomes the working folder.
fs::path copyInto(const fs::path& file, const char* name) {
    const fs::path dir = file.parent_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(file, dir / "JOV_idx.db");
    return dir / "JOV_idx.db";
}

// The windows of a user who merges from the authors window: it is on view, the others are hidden.
struct Windows {
    jov::test::RecordingDesktop desktop;
    std::unique_ptr<Tauthors> authors;
    std::unique_ptr<Tsubjects> subjects;
    std::unique_ptr<Tjov_idx> jov_idx;
    std::unique_ptr<Tv_jov_idx_query_g> query;
    std::unique_ptr<Tduplicates> duplicates;

    explicit Windows(const fs::path& file) {
        fs::current_path(file.parent_path());
        jov::takeDailyBackup(file, jov::localDay());
        authors = std::make_unique<Tauthors>(mainWindow);
        authors->FormCreate();
        subjects = std::make_unique<Tsubjects>(mainWindow);
        subjects->FormCreate();
        jov_idx = std::make_unique<Tjov_idx>(mainWindow);
        jov_idx->FormCreate();
        query = std::make_unique<Tv_jov_idx_query_g>(mainWindow);
        query->FormCreate();
        duplicates = std::make_unique<Tduplicates>(mainWindow);
        duplicates->FormCreate();
        authors->showWindow();
        QApplication::processEvents();
    }
    ~Windows() {
        for (jov::TaskWindow* w :
             {static_cast<jov::TaskWindow*>(duplicates.get()), static_cast<jov::TaskWindow*>(query.get()),
              static_cast<jov::TaskWindow*>(jov_idx.get()), static_cast<jov::TaskWindow*>(subjects.get()),
              static_cast<jov::TaskWindow*>(authors.get())})
            w->closeDatasets();
        duplicates.reset();
        query.reset();
        jov_idx.reset();
        subjects.reset();
        authors.reset();
        fs::current_path(fs::temp_directory_path());
    }
};

void mergeInWindows(benchmark::State& state, const fs::path& source) {
    const fs::path file = copyInto(source, "windows");
    Windows w(file);
    std::int64_t pair = 0;
    for (auto _ : state) {
        const std::int64_t kept = 2 * pair + 1, removed = 2 * pair + 2;
        ++pair;
        if (!w.duplicates->mergeSpellings(kept, {removed}) || !w.desktop.errors.isEmpty())
            state.SkipWithError(("the merge failed: " + w.desktop.errors.join("; ").toStdString()).c_str());
    }
    state.counters["authors_on_view"] = double(w.authors->Sqlite3DS_authors.recordCount());
}

// The merge's own statements with the plain library, in one transaction, as mergeNames runs them.
void rawMerge(sqlite3* db, std::int64_t kept, std::int64_t removed) {
    auto run = [&](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    };
    const std::string k = std::to_string(kept), r = std::to_string(removed);
    run("begin immediate");
    run("select author_name, notes from authors where pk_authors = " + k);
    run("select author_name, notes from authors where pk_authors = " + r);
    run("select pk_jov_idx from jov_idx where cod_author = " + r + " order by pk_jov_idx");
    run("update jov_idx set cod_author = " + k + " where cod_author = " + r);
    run("update authors set notes = notes || char(10) || (select notes from authors where pk_authors = " + r +
        ") where pk_authors = " + k + " and (select notes from authors where pk_authors = " + r + ") is not null");
    run("delete from authors where pk_authors = " + r);
    run("commit");
}

void mergeStatements(benchmark::State& state, const fs::path& source) {
    const fs::path file = copyInto(source, "raw");
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 2000);
    std::int64_t pair = 0;
    for (auto _ : state) {
        rawMerge(db, 2 * pair + 1, 2 * pair + 2);
        ++pair;
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "jov_merge_bench";
    fs::create_directories(folder / "keys_only");
    schemaFile = folder / "JOV_idx.db";
    keysOnlyFile = folder / "keys_only" / "JOV_idx.db";
    if (!fs::exists(schemaFile)) {
        std::printf("making the benchmark index at %s ...\n", schemaFile.c_str());
        jov::makeDemoIndex(schemaFile, jov::kBenchIndex);
    }
    if (!fs::exists(keysOnlyFile))
        makeKeysOnlyCopy(schemaFile, keysOnlyFile);
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    try {
        using jov::bench::bestOf;
        auto reg = [](const char* name, void (*f)(benchmark::State&, const fs::path&), const fs::path& file) {
            bestOf(benchmark::RegisterBenchmark(name, [f, file](benchmark::State& s) { f(s, file); }), kRuns);
        };
        reg("BM_Merge_Windows_Schema", mergeInWindows, schemaFile);
        reg("BM_MergeStatements_RawSqlite_Schema", mergeStatements, schemaFile);
        reg("BM_Merge_Windows_KeysOnly", mergeInWindows, keysOnlyFile);
        reg("BM_MergeStatements_RawSqlite_KeysOnly", mergeStatements, keysOnlyFile);
        jov::bench::runBenchmarks({{"BM_Merge_Windows_Schema", "BM_MergeStatements_RawSqlite_Schema", 3},
                                   {"BM_Merge_Windows_KeysOnly", "BM_MergeStatements_RawSqlite_KeysOnly", 3}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    jov::setMainWindow(nullptr);
    return 0;
}
