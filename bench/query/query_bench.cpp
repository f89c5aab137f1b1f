// The query window on the benchmark index, each figure against raw SQLite doing the same statements and reading every
// row and column. A press logs the count and the result statements and runs the result alone: its rows are the count,
// which the count dataset is given. So the plain work of a press is its result statement, stepped to the end:
//   1. a press of "ExecQr&y" with an author substring and an issue range (goal: at most 1.1x),
//      beside raw SQLite on both logged statements, as presses ran before they counted the rows;
//   2. the window's creation: the whole view in line order, and the count (goal: at most 1.5x);
//   3. a Words search for two common words: the press through the window (goal: at most 15 ms for
//      "lathe dividing"), the datasets opened as the window opens them, against raw SQLite on the
//      result statement (goal: at most 1.1x), and raw SQLite on it against raw SQLite on the
//      substring criteria that look for the same two words in the same five columns (goal: at most
//      0.1x); beside them, the pieces of the statements, each alone with raw SQLite, to show where
//      the time goes;
//   4. the word index's build (goal: under 3 s), with its size beside the file's before it (goal:
//      at most 50%);
//   5. the same Words search on a copy of the benchmark index made by hand with its keys only, and
//      where the view does not show pk_jov_idx, so that the lines are found and ranked by their five
//      texts: on a copy of the benchmark index with such a view, and on one made by hand with its
//      keys only; each beside the substring criteria on the same file, and the press through the
//      window on the keys-only files;
//   6. the memory of the window's result after its whole-view query, against the bytes of the
//      values the statement gives (goal: at most 1.25x);
//   7. on the benchmark index and on the keys-only copy, the press through the window beside the raw
//      substring criteria that look for the same words: "lathe dividing" (goal: at most 0.1x) and one
//      common word, "clock" (goal: at most 0.5x); and "Did you mean" for a typo (goal: at most 50 ms).
// At 200,000 lines (the benchmark index) and at 1,000,000, each time the best of several
// repetitions. Each benchmark's name ends in its size, the lines of the index:
// --benchmark_filter=/200000 runs the smaller alone. The files of a size are made at its first
// benchmark, in FOLDER for 200,000 lines and in FOLDER/lines-1000000 for the larger.
// Run by hand: query_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/extras.h"
#include "db/row_count.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"
#include "db/word_index.h"
#include "db/word_rank.h"
#include "dbui/db_edit.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "query/query_criteria.h"
#include "query/query_plan.h"
#include "query/words_match.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
std::filesystem::path benchFolder;
QWidget* mainWindow = nullptr;

// The files of one size, made at its first benchmark, and the windows made on them.
struct Size {
    std::filesystem::path folder;
    std::filesystem::path indexFile;
    std::filesystem::path plainFile; // the index as it was before it had a word index
    std::unique_ptr<Tv_jov_idx_query_g> pressWindow;
    // The other files by their tag ("/KeysOnly" ...), each with the window made on it.
    std::map<std::string, std::pair<std::filesystem::path, std::unique_ptr<Tv_jov_idx_query_g>>> shapes;
};
std::map<int, Size> sizes;
Size& sizeOf(int lines);
// A file of a size by its tag, "" for the benchmark index, and the window made on it.
std::pair<std::filesystem::path, Tv_jov_idx_query_g*> shapeOf(int lines, const std::string& tag);

// Opens its own connection, as a dataset does (and with its flags: a connection without mutexes,
// since everything runs on one thread), steps each statement and reads every column. The statements
// of a press with Words rank their lines with the functions that the program's connections have
// (db/word_rank.h); any other statement runs on a connection with the engine's alone.
std::size_t rawRead(const std::filesystem::path& p, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark index");
    if (std::any_of(statements.begin(), statements.end(),
                    [](const std::string& s) { return s.find("jovapp_hits(") != std::string::npos; }))
        jov::registerWordRank(db);
    std::size_t bytes = 0;
    for (const std::string& text : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        bytes += jov::bench::readEveryValue(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return bytes;
}

const char* const author = "an";
const char* const issue = "between 2000 and 6000";

// A window over the JOV_idx.db of folder, as start-up makes it, its log written there too.
Tv_jov_idx_query_g* windowIn(const std::filesystem::path& folder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto* w = new Tv_jov_idx_query_g(mainWindow);
    w->FormCreate();
    std::filesystem::current_path(before);
    return w;
}

// 1. A press of "ExecQr&y".
void BM_ExecQry_Window(benchmark::State& state, int lines) {
    Tv_jov_idx_query_g& win = *shapeOf(lines, "").second;
    for (auto _ : state) {
        state.PauseTiming();
        win.Btn_EntQryClick();
        win.E_author_name->setText(author);
        win.E_issue->setText(issue);
        state.ResumeTiming();
        win.Btn_ExecQryClick();
    }
    state.SetLabel(std::to_string(win.Sqlite3DS_v_jov_idx.recordCount()) + " rows, count " +
                   win.DBE_records_found->text().toStdString());
}

// The press's statements, count and result, as the window logs them.
std::vector<std::string> pressStatements() {
    jov::query::Criteria c;
    c.author_name = author;
    c.issue = issue;
    const jov::query::QueryPlan plan = jov::query::planQuery(c, {}, {});
    return {plan.countStatement, plan.resultStatement};
}

void BM_ExecQry_RawSqlite(benchmark::State& state, int lines) {
    const std::filesystem::path indexFile = sizeOf(lines).indexFile;
    const std::vector<std::string> statements = pressStatements();
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(indexFile, {statements[1]}));
    state.SetLabel(statements[1]);
}

void BM_ExecQry_RawSqliteBothStatements(benchmark::State& state, int lines) {
    const std::filesystem::path indexFile = sizeOf(lines).indexFile;
    const std::vector<std::string> statements = pressStatements();
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(indexFile, statements));
    state.SetLabel(statements[0]);
}

// 3. (through the window) A press of "ExecQr&y" with Words alone, on the window of the file: the
// plan, the log entry and the datasets opened, as the user waits for them.
void BM_WordsPress_Window(benchmark::State& state, const std::string& words, int lines, std::string tag) {
    Tv_jov_idx_query_g& win = *shapeOf(lines, tag).second;
    for (auto _ : state) {
        state.PauseTiming();
        win.Btn_EntQryClick();
        win.E_words->setText(QString::fromStdString(words));
        state.ResumeTiming();
        win.Btn_ExecQryClick();
    }
    state.SetLabel(std::to_string(win.Sqlite3DS_v_jov_idx.recordCount()) + " rows, count " +
                   win.DBE_records_found->text().toStdString());
}

// 2. The window's creation.
void BM_CreateWindow_Window(benchmark::State& state, int lines) {
    // The window opens the JOV_idx.db of the working folder.
    std::filesystem::current_path(sizeOf(lines).folder);
    int total = 0;
    for (auto _ : state) {
        auto w = std::make_unique<Tv_jov_idx_query_g>(mainWindow);
        w->FormCreate();
        state.PauseTiming();
        total = w->Sqlite3DS_v_jov_idx.recordCount();
        w.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(total) + " rows");
}

void BM_CreateWindow_RawSqlite(benchmark::State& state, int lines) {
    const std::filesystem::path indexFile = sizeOf(lines).indexFile;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rawRead(indexFile, {"select * from v_jov_idx order by line", "select count(*) as linhas from v_jov_idx"}));
}

// 3. A Words search for two words that each stand in over ten thousand lines of the benchmark
// index: "lathe dividing" finds 3,089 lines together, "grinding gauge" 388. The count and the result
// statements as the window's plan makes them under AND.
std::vector<std::string> wordsStatements(const std::string& words,
                                         jov::WordIndexLookup lookup = jov::WordIndexLookup::ByKey) {
    jov::query::Criteria c;
    c.words = words;
    const jov::query::QueryPlan plan = jov::query::planQuery(c, {}, [lookup] {
        return jov::query::WordIndexState{jov::query::WordIndexState::Kind::Ready, lookup, {}};
    });
    return {plan.countStatement, plan.resultStatement};
}

// What the user would have typed without Words: each word in any of the five columns.
std::vector<std::string> substringStatements(const std::string& words) {
    std::string where = " where 1 = 1 ";
    for (std::size_t start = 0; start <= words.size();) {
        const std::size_t blank = std::min(words.find(' ', start), words.size());
        const std::string word = words.substr(start, blank - start);
        start = blank + 1;
        where += " AND (";
        const char* columns[] = {"article_title", "key_word", "notes", "author_name", "subject"};
        for (std::size_t i = 0; i < std::size(columns); ++i)
            where += std::string(i ? " or " : "") + columns[i] + " like '%" + word + "%'";
        where += ")";
    }
    return {"Select * from v_jov_idx " + where};
}

jov::WordIndexLookup lookupOf(const std::filesystem::path& file);

void BM_Words_Datasets(benchmark::State& state, const std::string& words, int lines, std::string tag) {
    const std::filesystem::path file = shapeOf(lines, tag).first;
    const std::vector<std::string> statements = wordsStatements(words, lookupOf(file));
    int rows = 0;
    std::string count;
    for (auto _ : state) {
        jov::TableDataset result("Sqlite3DS_v_jov_idx"), total("Sqlite3DS_v_jov_idx_count");
        for (auto* ds : {&result, &total}) {
            ds->setFileName(file);
            ds->setTableName("v_jov_idx");
        }
        result.setSql(statements[1]);
        result.open();
        jov::openOnRowCount(total, result.recordCount());
        state.PauseTiming();
        rows = result.recordCount();
        const jov::Value linhas = total.fieldValue("linhas");
        if (const auto* n = std::get_if<std::int64_t>(&linhas))
            count = std::to_string(*n);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(rows) + " rows, count " + count);
}

void BM_Words_RawSqlite(benchmark::State& state, const std::string& words, int lines, std::string tag) {
    const std::filesystem::path file = shapeOf(lines, tag).first;
    const std::vector<std::string> statements = wordsStatements(words, lookupOf(file));
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(file, {statements[1]}));
    state.SetLabel(statements[1]);
}

// Where the time of the statements goes, each piece alone with raw SQLite: the match pass (the
// words' rows only), the hits pass (the same rows with the figures of their matches), the ranks pass
// of the engine's bm25 (which reads each row's five texts through the index's view and cuts their
// words to their stems, to count them), each logged statement by itself on a connection of its own,
// the result with its rows ranked under AND and under OR, and the result under AND ranked by the
// engine's bm25 instead: the same lines in the same order.
enum class Piece { Match, Hits, Ranks, Count, Result, ResultUnderOr, ResultEngineRank };

std::string pieceStatement(const std::string& words, Piece piece) {
    jov::query::Criteria c;
    c.words = words;
    const auto where = jov::query::buildWhereClause(" where 1 = 1 ", " AND ", c);
    const std::string match = "from jovapp_words where jovapp_words match " + jov::sqlLiteral(where.words.expression);
    jov::query::QueryOperator orState;
    orState.toggle();
    switch (piece) {
    case Piece::Match:
        return "select rowid " + match;
    case Piece::Hits:
        return "select rowid, " + std::string(jov::wordIndexHits) + " " + match;
    case Piece::Ranks:
        return "select rowid, " + std::string(jov::wordIndexEngineRank) + " " + match;
    case Piece::ResultEngineRank:
        return "select v.* from (select rowid, " + std::string(jov::wordIndexEngineRank) + " as rank " + match +
               ") r join v_jov_idx v on v.pk_jov_idx = r.rowid" + where.sql + " order by r.rank, v.line";
    case Piece::Count:
        return jov::query::statementsOf(where, {}).count;
    case Piece::ResultUnderOr:
        return jov::query::statementsOf(jov::query::buildWhereClause(" where 1 <> 1 ", " or ", c), orState).result;
    case Piece::Result:
        break;
    }
    return jov::query::statementsOf(where, {}).result;
}

void BM_WordsPiece_RawSqlite(benchmark::State& state, const std::string& words, Piece piece, int lines) {
    const std::filesystem::path indexFile = sizeOf(lines).indexFile;
    const std::string statement = pieceStatement(words, piece);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(indexFile, {statement}));
    state.SetLabel(statement.substr(0, 100));
}

void BM_Substrings_RawSqlite(benchmark::State& state, const std::string& words, int lines, std::string tag) {
    const std::filesystem::path file = shapeOf(lines, tag).first;
    const std::vector<std::string> statements = substringStatements(words);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRead(file, statements));
    state.SetLabel(statements[0]);
}

std::int64_t oneNumber(const std::filesystem::path& file, const char* q) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// 4. The build, on a copy of the benchmark index as it was before it had a word index.
void BM_BuildWordIndex(benchmark::State& state, int lines) {
    const std::filesystem::path plainFile = sizeOf(lines).plainFile;
    const std::filesystem::path copy = plainFile.parent_path() / "JOV_idx_build.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(plainFile, copy, std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        sqlite3_open(copy.c_str(), &db);
        state.ResumeTiming();
        jov::buildWordIndex(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    const double before = double(std::filesystem::file_size(plainFile));
    const double index = double(oneNumber(copy, "select sum(pgsize) from dbstat where name like 'jovapp\\_words%' "
                                                "escape '\\'"));
    state.counters["file_MB_before"] = before / 1e6;
    state.counters["index_MB"] = index / 1e6;
    state.counters["index_to_file(goal<=0.5)"] = index / before;
    std::filesystem::remove(copy);
}

// The benchmark index with a word index, and a copy of it as it was before, for the build.
void prepareWordIndex(const std::filesystem::path& folder, const std::filesystem::path& indexFile,
                      std::filesystem::path& plainFile) {
    plainFile = folder / "JOV_idx_plain.db";
    if (!std::filesystem::exists(plainFile)) {
        std::filesystem::copy_file(indexFile, plainFile);
        jov::removeExtras(plainFile);
        sqlite3* db = nullptr;
        sqlite3_open(plainFile.c_str(), &db);
        sqlite3_exec(db, "vacuum", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    sqlite3_open(indexFile.c_str(), &db);
    if (jov::checkWordIndex(db).state != jov::WordIndexCheck::State::Sound)
        jov::buildWordIndex(db);
    sqlite3_close(db);
}

// 5. The view of the other files: the ten columns, with the key or without it.
std::string viewOf(bool showsKey) {
    return std::string("create view v_jov_idx as select ") + (showsKey ? "j.pk_jov_idx, " : "") +
           "j.line, j.issue, j.year, j.month, j.page, a.author_name, s.subject, j.key_word, j.article_title, "
           "j.notes from jov_idx j left join authors a on a.pk_authors = j.cod_author "
           "left join subjects s on s.pk_subjects = j.cod_subject;";
}

// Each other file is the JOV_idx.db of a folder of its own, so that a window can be made on it.
// A copy of the benchmark index, its word index and name indexes with it, the view without the key.
std::filesystem::path schemaWithoutKey(const std::filesystem::path& folder, const std::filesystem::path& indexFile) {
    const std::filesystem::path file = folder / "view_without_key" / "JOV_idx.db";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(indexFile, file);
        jov::bench::execFile(file, "drop view v_jov_idx;" + viewOf(false));
    }
    return file;
}

// The benchmark index copied into tables made by hand, with their keys and no other index, the view
// with or without the key, and its word index made as the program makes it.
std::filesystem::path keysOnly(const std::filesystem::path& folder, const std::filesystem::path& plainFile,
                               bool showsKey) {
    const std::filesystem::path file = folder / (showsKey ? "keys_only" : "keys_only_view_without_key") / "JOV_idx.db";
    if (std::filesystem::exists(file))
        return file;
    std::filesystem::create_directories(file.parent_path());
    jov::bench::execFile(
        file, "create table authors (pk_authors integer primary key, author_name varchar(60), notes memo);"
              "create table subjects (pk_subjects integer primary key, subject varchar(60), notes memo);"
              "create table jov_idx (pk_jov_idx integer primary key, line INT, issue numeric, year INT, "
              "month varchar(20), page INT, cod_author INT, cod_subject INT, key_word varchar(200), "
              "article_title memo, notes memo);" +
                  viewOf(showsKey) + "attach '" + plainFile.string() +
                  "' as bench;"
                  "begin;"
                  "insert into authors select pk_authors, author_name, notes from bench.authors;"
                  "insert into subjects select pk_subjects, subject, notes from bench.subjects;"
                  "insert into jov_idx select pk_jov_idx, line, issue, year, month, page, cod_author, cod_subject, "
                  "key_word, article_title, notes from bench.jov_idx;"
                  "commit;");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    jov::buildWordIndex(db);
    sqlite3_close(db);
    return file;
}

jov::WordIndexLookup lookupOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const jov::WordIndexCheck check = jov::checkWordIndex(db);
    sqlite3_close(db);
    if (check.state != jov::WordIndexCheck::State::Sound)
        throw std::runtime_error(file.string() + ": " + check.reason);
    return check.lookup;
}

// 7. "Did you mean" for a word that no line holds, as the window asks for it after an empty result.
void BM_DidYouMean(benchmark::State& state, const std::string& typed, int lines, std::string tag) {
    const std::filesystem::path file = shapeOf(lines, tag).first;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string message;
    for (auto _ : state) {
        const auto s =
            jov::query::suggestWords(typed, [&](std::string_view word) { return jov::lookUpWord(db, word); });
        message = s ? s->message : "no suggestion";
    }
    sqlite3_close(db);
    state.SetLabel(message);
}

// 6. The memory of the window's result after its whole-view query, made as the window makes it.
void BM_WholeViewMemory_Window(benchmark::State& state, int lines) {
    std::filesystem::current_path(sizeOf(lines).folder);
    for (auto _ : state) {
        auto w = std::make_unique<Tv_jov_idx_query_g>(mainWindow);
        w->FormCreate();
        state.counters["bytes"] = double(w->Sqlite3DS_v_jov_idx.memoryUsage());
        state.counters["rows"] = w->Sqlite3DS_v_jov_idx.recordCount();
    }
}

void BM_WholeViewMemory_Values(benchmark::State& state, int lines) {
    const std::filesystem::path file = sizeOf(lines).indexFile;
    for (auto _ : state)
        state.counters["bytes"] = double(rawRead(file, {"select * from v_jov_idx order by line"}));
}

Size& sizeOf(int lines) {
    Size& size = sizes[lines];
    if (size.folder.empty()) {
        size.folder = lines == jov::kBenchIndex.lines ? benchFolder : benchFolder / ("lines-" + std::to_string(lines));
        std::filesystem::create_directories(size.folder);
        size.indexFile = size.folder / "JOV_idx.db";
        if (!std::filesystem::exists(size.indexFile)) {
            std::printf("making the benchmark index at %s ...\n", size.indexFile.c_str());
            jov::makeDemoIndex(size.indexFile, jov::benchIndex(lines));
        }
        std::filesystem::remove(size.folder / "SQL_Queries_JOV.log");
        prepareWordIndex(size.folder, size.indexFile, size.plainFile);
    }
    return size;
}

std::pair<std::filesystem::path, Tv_jov_idx_query_g*> shapeOf(int lines, const std::string& tag) {
    Size& size = sizeOf(lines);
    auto& [file, window] = size.shapes[tag];
    if (!window) {
        file = tag.empty()                ? size.indexFile
               : tag == "/KeysOnly"       ? keysOnly(size.folder, size.plainFile, true)
               : tag == "/ViewWithoutKey" ? schemaWithoutKey(size.folder, size.indexFile)
                                          : keysOnly(size.folder, size.plainFile, false);
        window.reset(windowIn(file.parent_path()));
    }
    return {file, window.get()};
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchFolder = std::filesystem::absolute(argc > 1 ? std::filesystem::path(argv[1])
                                                     : std::filesystem::temp_directory_path() / "jov_query_bench");
    std::filesystem::create_directories(benchFolder);
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    try {
        std::vector<jov::bench::Figure> figures;
        for (int lines : jov::kBenchLines) {
            const std::string n = "/" + std::to_string(lines);
            auto add = [&](const std::string& name, auto... args) {
                jov::bench::bestOf(benchmark::RegisterBenchmark((name + n).c_str(), args...), kRuns);
            };
            add("BM_ExecQry_Window", BM_ExecQry_Window, lines);
            add("BM_ExecQry_RawSqlite", BM_ExecQry_RawSqlite, lines);
            add("BM_ExecQry_RawSqliteBothStatements", BM_ExecQry_RawSqliteBothStatements, lines);
            add("BM_CreateWindow_Window", BM_CreateWindow_Window, lines);
            add("BM_CreateWindow_RawSqlite", BM_CreateWindow_RawSqlite, lines);
            figures.push_back({"BM_ExecQry_Window" + n, "BM_ExecQry_RawSqlite" + n, 1.1});
            figures.push_back({"BM_ExecQry_Window" + n, "BM_ExecQry_RawSqliteBothStatements" + n, 0});
            figures.push_back({"BM_CreateWindow_Window" + n, "BM_CreateWindow_RawSqlite" + n, 1.5});
            // Each file: the benchmark index, and the files made otherwise.
            for (const std::string shape : {"", "/KeysOnly", "/ViewWithoutKey", "/KeysOnlyViewWithoutKey"})
                for (const std::string words : {"lathe dividing", "grinding gauge"}) {
                    const std::string tag = shape + "/" + words.substr(0, words.find(' '));
                    add("BM_WordsPress_Window" + tag, BM_WordsPress_Window, words, lines, shape);
                    add("BM_Words_Datasets" + tag, BM_Words_Datasets, words, lines, shape);
                    add("BM_Words_RawSqlite" + tag, BM_Words_RawSqlite, words, lines, shape);
                    add("BM_Substrings_RawSqlite" + tag, BM_Substrings_RawSqlite, words, lines, shape);
                    figures.push_back({"BM_WordsPress_Window" + tag + n, "BM_Words_RawSqlite" + tag + n, 1.1});
                    figures.push_back({"BM_Words_Datasets" + tag + n, "BM_Words_RawSqlite" + tag + n, 1.1});
                    figures.push_back({"BM_Words_RawSqlite" + tag + n, "BM_Substrings_RawSqlite" + tag + n, 0.1});
                    if (!shape.empty())
                        continue;
                    const std::pair<const char*, Piece> pieces[] = {{"Match", Piece::Match},
                                                                    {"Hits", Piece::Hits},
                                                                    {"Ranks", Piece::Ranks},
                                                                    {"Count", Piece::Count},
                                                                    {"Result", Piece::Result},
                                                                    {"ResultUnderOr", Piece::ResultUnderOr},
                                                                    {"ResultEngineRank", Piece::ResultEngineRank}};
                    for (const auto& [name, piece] : pieces)
                        add("BM_WordsPiece_RawSqlite" + tag + "/" + name, BM_WordsPiece_RawSqlite, words, piece, lines);
                }
            // Against the substring criteria: two words, and one common word whose lines are many.
            for (const std::string shape : {"", "/KeysOnly"}) {
                add("BM_WordsPress_Window" + shape + "/clock", BM_WordsPress_Window, std::string("clock"), lines,
                    shape);
                add("BM_Words_RawSqlite" + shape + "/clock", BM_Words_RawSqlite, std::string("clock"), lines, shape);
                add("BM_Substrings_RawSqlite" + shape + "/clock", BM_Substrings_RawSqlite, std::string("clock"), lines,
                    shape);
                figures.push_back(
                    {"BM_WordsPress_Window" + shape + "/clock" + n, "BM_Words_RawSqlite" + shape + "/clock" + n, 1.1});
                if (shape.empty())
                    for (const auto& [name, piece] :
                         {std::pair{"Result", Piece::Result}, std::pair{"ResultEngineRank", Piece::ResultEngineRank}})
                        add(std::string("BM_WordsPiece_RawSqlite/clock/") + name, BM_WordsPiece_RawSqlite,
                            std::string("clock"), piece, lines);
                figures.push_back({"BM_WordsPress_Window" + shape + "/clock" + n,
                                   "BM_Substrings_RawSqlite" + shape + "/clock" + n, 0.5});
                figures.push_back({"BM_WordsPress_Window" + shape + "/lathe" + n,
                                   "BM_Substrings_RawSqlite" + shape + "/lathe" + n, 0.1});
                add("BM_DidYouMean" + shape, BM_DidYouMean, std::string("lathe dividng"), lines, shape);
            }
            jov::bench::bestOf(
                benchmark::RegisterBenchmark(("BM_BuildWordIndex" + n).c_str(), BM_BuildWordIndex, lines), 3);
            benchmark::RegisterBenchmark(("BM_WholeViewMemory_Window" + n).c_str(), BM_WholeViewMemory_Window, lines)
                ->Iterations(1);
            benchmark::RegisterBenchmark(("BM_WholeViewMemory_Values" + n).c_str(), BM_WholeViewMemory_Values, lines)
                ->Iterations(1);
            figures.push_back({"BM_WholeViewMemory_Window" + n, "BM_WholeViewMemory_Values" + n, 1.25, "bytes"});
        }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    sizes.clear();
    jov::setMainWindow(nullptr);
    return 0;
}
