// Merges on the 200,000-line benchmark index, as changes to the whole file, from the user's answer to
// the windows read again (the pending changes written, the day's backup looked for, the statements
// and the record for the undo in one transaction, the log's line and its "done", every window told:
// the authors window, on view, reads its 20,000 rows again, the hidden ones mark themselves):
//   1. a pair, with the duplicates window hidden, so that its list is left out (goal: at most 3 times
//      the yardstick, the merge's own statements in one transaction with the plain library);
//   2. a group of five spellings on view in the duplicates window (goal: 100 ms), its list read
//      again after the merge; beside it the same statements for the group with the plain library;
//   3. the undo of that merge, from the answer to the list shown again.
// Both on our schema's file and on a file with its keys only. The day's backup is taken before the
// timing, as the first change of a day takes it once.
// Run by hand: merge_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "bench/maintain/group_of_five.h"
#include "db/daily_backup.h"
#include "db/tools/demo_index.h"
#include "maintain/duplicates.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_duplicates.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "maintain/merge_record.h"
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

// The group of five on view in the duplicates window, which the authors window shows too.
void showGroupOfFive(Windows& w, const fs::path& file, std::size_t n) {
    const std::vector<std::int64_t> keys = jov::bench::makeGroupOfFive(file, 3001 + 10 * n, n);
    w.duplicates->showFor(jov::maintain::NameKind::Authors);
    jov::bench::showGroupOf(*w.duplicates, keys[0]);
    w.authors->reopenDatasets();
    QApplication::processEvents();
}

bool groupOnView(const Windows& w) {
    return w.duplicates->currentGroup() >= 0 && w.duplicates->spellings().size() == 5 &&
           w.duplicates->spellings()[0].row.key % 10 == 1;
}

void mergeGroupInWindows(benchmark::State& state, const fs::path& source) {
    const fs::path file = copyInto(source, "group");
    Windows w(file);
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        showGroupOfFive(w, file, n++);
        if (!groupOnView(w)) {
            state.SkipWithError("the group of five is not on view");
            break;
        }
        std::vector<std::int64_t> removed;
        for (std::size_t i = 1; i < 5; ++i)
            removed.push_back(w.duplicates->spellings()[i].row.key);
        const std::int64_t kept = w.duplicates->spellings()[0].row.key;
        state.ResumeTiming();
        if (!w.duplicates->mergeSpellings(kept, removed) || !w.desktop.errors.isEmpty())
            state.SkipWithError(("the merge failed: " + w.desktop.errors.join("; ").toStdString()).c_str());
        QApplication::processEvents();
    }
    state.counters["authors_on_view"] = double(w.authors->Sqlite3DS_authors.recordCount());
}

void undoGroupInWindows(benchmark::State& state, const fs::path& source) {
    const fs::path file = copyInto(source, "undo");
    Windows w(file);
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        showGroupOfFive(w, file, n++);
        std::vector<std::int64_t> removed;
        for (std::size_t i = 1; i < w.duplicates->spellings().size(); ++i)
            removed.push_back(w.duplicates->spellings()[i].row.key);
        if (!groupOnView(w) || !w.duplicates->mergeSpellings(w.duplicates->spellings()[0].row.key, removed)) {
            state.SkipWithError("the group of five could not be merged");
            break;
        }
        const std::optional<jov::maintain::MergeRecord> last =
            jov::maintain::lastMerge(file, jov::maintain::NameKind::Authors);
        state.ResumeTiming();
        if (!last || !jov::maintain::undoMerge(file, *last, file.parent_path() / jov::maintain::mergeLogName) ||
            !w.desktop.errors.isEmpty())
            state.SkipWithError(("the undo failed: " + w.desktop.errors.join("; ").toStdString()).c_str());
        QApplication::processEvents();
    }
}

void run(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    while (sqlite3_step(st) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
}

// The merge's own statements with the plain library, in one transaction, as mergeNames runs them.
void rawMerge(sqlite3* db, std::int64_t kept, std::int64_t removed) {
    const std::string k = std::to_string(kept), r = std::to_string(removed);
    run(db, "begin immediate");
    run(db, "select author_name, notes from authors where pk_authors = " + k);
    run(db, "select author_name, notes from authors where pk_authors = " + r);
    run(db, "select pk_jov_idx from jov_idx where cod_author = " + r + " order by pk_jov_idx");
    run(db, "update jov_idx set cod_author = " + k + " where cod_author = " + r);
    run(db, "update authors set notes = notes || char(10) || (select notes from authors where pk_authors = " + r +
                ") where pk_authors = " + k + " and (select notes from authors where pk_authors = " + r +
                ") is not null");
    run(db, "delete from authors where pk_authors = " + r);
    run(db, "commit");
}

// A group's merge with the plain library: the rows and the lines that move read, the lines moved, the
// notes joined, the rows removed, in one transaction.
void rawMergeGroup(sqlite3* db, std::int64_t kept, const std::string& removed) {
    const std::string k = std::to_string(kept);
    run(db, "begin immediate");
    run(db, "select author_name, notes from authors where pk_authors = " + k);
    run(db, "select pk_authors, author_name, notes from authors where pk_authors in (" + removed + ")");
    run(db, "select pk_jov_idx, cod_author from jov_idx where cod_author in (" + removed + ") order by pk_jov_idx");
    run(db, "update jov_idx set cod_author = " + k + " where cod_author in (" + removed + ")");
    run(db, "update authors set notes = notes || char(10) || (select group_concat(notes, char(10)) from authors where "
            "pk_authors in (" +
                removed + ")) where pk_authors = " + k);
    run(db, "delete from authors where pk_authors in (" + removed + ")");
    run(db, "commit");
}

void mergeGroupStatements(benchmark::State& state, const fs::path& source) {
    const fs::path file = copyInto(source, "rawgroup");
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 2000);
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::int64_t> keys = jov::bench::makeGroupOfFive(file, 3001 + 10 * n, n);
        ++n;
        std::string removed;
        for (std::size_t i = 1; i < keys.size(); ++i)
            removed += (removed.empty() ? "" : ", ") + std::to_string(keys[i]);
        state.ResumeTiming();
        rawMergeGroup(db, keys[0], removed);
    }
    sqlite3_close(db);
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
        auto reg = [](const std::string& name, void (*f)(benchmark::State&, const fs::path&), const fs::path& file) {
            bestOf(benchmark::RegisterBenchmark(name.c_str(), [f, file](benchmark::State& s) { f(s, file); }), kRuns);
        };
        std::vector<jov::bench::Figure> figures;
        for (const auto& [shape, file] :
             {std::pair<std::string, fs::path>{"Schema", schemaFile}, {"KeysOnly", keysOnlyFile}}) {
            reg("BM_Merge_Windows_" + shape, mergeInWindows, file);
            reg("BM_MergeStatements_RawSqlite_" + shape, mergeStatements, file);
            reg("BM_MergeGroupOfFive_Windows_" + shape, mergeGroupInWindows, file);
            reg("BM_UndoGroupOfFive_Windows_" + shape, undoGroupInWindows, file);
            reg("BM_MergeGroupStatements_RawSqlite_" + shape, mergeGroupStatements, file);
            figures.push_back({"BM_Merge_Windows_" + shape, "BM_MergeStatements_RawSqlite_" + shape, 3});
            // The group's goal is its time, 100 ms; the ratio says what the path and the list add.
            figures.push_back(
                {"BM_MergeGroupOfFive_Windows_" + shape, "BM_MergeGroupStatements_RawSqlite_" + shape, 0});
            figures.push_back({"BM_UndoGroupOfFive_Windows_" + shape, "BM_MergeGroupStatements_RawSqlite_" + shape, 0});
        }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    jov::setMainWindow(nullptr);
    return 0;
}
