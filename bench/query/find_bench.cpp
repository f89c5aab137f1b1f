// The Find window on the 200,000-line benchmark index and on a keys-only copy of it made by hand
// (its view with pk_jov_idx, and without it), from the moment a search runs to its answer on view:
// the number of articles, the first rows in the grid and the three lists. The box waits 150 ms
// after the last key before it runs a search (Enter runs it at once): that pause comes first and is
// not part of these figures. Each figure beside plain SQLite running the same statements on a
// connection opened once, as the window's own stays open, and reading every value:
//   1. two words, "lathe dividing" (goal: at most 50 ms), and the same with a decade as a filter;
//   2. one common word, "clock" (goal: at most 150 ms);
//   3. an empty box and one author as a filter (goal: at most 50 ms), after the window's first
//      answer (every article), as a user meets it: the whole index's counts of authors, which the
//      author's own list shows, are read once while the file stays as it is. Beside it the same
//      search on a connection that has answered nothing yet (cold);
//   4. an issue's contents (goal: at most 20 ms).
// Each window figure against its yardstick: goal at most 1.3x.
// Run by hand: find_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/tools/demo_index.h"
#include "db/word_index.h"
#include "db/word_rank.h"
#include "query/find_run.h"
#include "query/find_search.h"
#include "query/frm_find.h"
#include "shell/task_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace q = jov::query;

constexpr int kRuns = 9;
QWidget* mainWindow = nullptr;

// Waits for one of the window's signals, which the search running now sends.
template <class Signal> void waitFor(Tfind& win, Signal signal) {
    QEventLoop loop;
    QObject::connect(&win, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window on the JOV_idx.db of folder, as start-up makes it and the menu shows it, with its first
// answer (every article) on view.
std::unique_ptr<Tfind> windowIn(const std::filesystem::path& folder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto w = std::make_unique<Tfind>(mainWindow);
    w->FormCreate();
    std::filesystem::current_path(before);
    w->showWindow();
    if (w->answering())
        waitFor(*w, &Tfind::answered);
    return w;
}

struct Shape {
    std::string tag;
    std::filesystem::path file;
    std::unique_ptr<Tfind> window;
    q::FindWords words;
};

// The search through the window: from the moment it runs to its answer on view. Between runs, the
// window goes back to the search it showed before, outside the timing.
void BM_Find_Window(benchmark::State& state, Shape* shape, q::FindSearch search, q::FindSearch before) {
    Tfind& win = *shape->window;
    for (auto _ : state) {
        state.PauseTiming();
        win.runSearch(before);
        waitFor(win, &Tfind::answered);
        state.ResumeTiming();
        win.runSearch(search);
        waitFor(win, &Tfind::answered);
    }
    state.SetLabel(std::to_string(win.shownCount()) + " articles, " + std::to_string(win.Found.recordCount()) +
                   " rows read");
}

// The plain functions alone, on a connection of their own: warm (answered the search before first)
// or cold (a new connection for each run).
void BM_Find_Plain(benchmark::State& state, Shape* shape, q::FindSearch search, q::FindSearch before, bool cold) {
    std::unique_ptr<q::FindRun> run = std::make_unique<q::FindRun>(shape->file);
    std::int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            run = std::make_unique<q::FindRun>(shape->file);
        else
            run->search(before, shape->words);
        state.ResumeTiming();
        count = run->search(search, shape->words).answer.count;
    }
    state.SetLabel(std::to_string(count) + " articles");
}

// Steps a statement to its end, reading every value, with its first two parameters bound.
std::size_t stepAll(sqlite3* db, const std::string& text, std::int64_t p1 = 0, std::int64_t p2 = 0) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db) + std::string(": ") + text);
    if (sqlite3_bind_parameter_count(st) >= 2) {
        sqlite3_bind_int64(st, 1, p1);
        sqlite3_bind_int64(st, 2, p2);
    }
    int rc = SQLITE_OK;
    const std::size_t bytes = jov::bench::readEveryValue(st, &rc);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db) + std::string(": ") + text);
    return bytes;
}

// The statements of a search, as the window's connection runs them, in one read transaction: the
// table of the articles, their number, the three lists and the first rows. Without the whole
// index's lists when keptLists: those the window has read once already.
std::vector<std::string> statementsOf(const q::FindSearch& search, const q::FindWords& words, bool keptLists) {
    const q::FindStatements s = q::findStatements(search, words);
    std::vector<std::string> out = {"begin", "drop table if exists " + std::string(q::foundTable)};
    if (!s.found.empty())
        out.push_back(s.found);
    out.push_back(s.count);
    for (q::FindList list : q::findLists) {
        const std::string text = q::listStatement(search, words, list);
        if (!(keptLists && text.find(q::foundTable) == std::string::npos))
            out.push_back(text);
    }
    out.push_back(s.rows);
    out.push_back("commit");
    return out;
}

void BM_Find_RawSqlite(benchmark::State& state, Shape* shape, q::FindSearch search, bool keptLists) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(shape->file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "pragma temp_store = memory", nullptr, nullptr, nullptr);
    // Ranked articles are ranked with the functions that the program's connections have.
    jov::registerWordRank(db);
    const std::vector<std::string> statements = statementsOf(search, shape->words, keptLists);
    for (auto _ : state)
        for (const std::string& text : statements)
            benchmark::DoNotOptimize(stepAll(db, text, 0, q::findFirstRows));
    sqlite3_close(db);
    state.SetLabel(std::to_string(statements.size() - 2) + " statements");
}

// 4. An issue's contents, from the button to the list on view.
constexpr std::int64_t contentsIssue = 4000;

void BM_Contents_Window(benchmark::State& state, Shape* shape) {
    Tfind& win = *shape->window;
    win.runSearch({"", {}, contentsIssue, contentsIssue});
    waitFor(win, &Tfind::answered);
    for (auto _ : state) {
        state.PauseTiming();
        if (win.showingContents())
            win.Btn_BackClick();
        state.ResumeTiming();
        win.Btn_ContentsClick();
        waitFor(win, &Tfind::contentsShown);
    }
    state.SetLabel("issue " + std::to_string(win.contentsIssue().value_or(-1)) + ", " +
                   std::to_string(win.Contents.recordCount()) + " articles");
    win.Btn_BackClick();
}

void BM_Contents_RawSqlite(benchmark::State& state, Shape* shape) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(shape->file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::string text = q::contentsStatement(contentsIssue);
    for (auto _ : state) {
        stepAll(db, "begin");
        benchmark::DoNotOptimize(stepAll(db, text));
        stepAll(db, "commit");
    }
    sqlite3_close(db);
}

std::string oneText(const std::filesystem::path& file, const char* query) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A copy of the benchmark index's rows in tables made by hand with their keys and no other index,
// the view with or without the key, and a word index made as the program makes it.
std::filesystem::path keysOnly(const std::filesystem::path& folder, const std::filesystem::path& from, bool showsKey) {
    const std::filesystem::path file = folder / (showsKey ? "keys_only" : "keys_only_view_without_key") / "JOV_idx.db";
    if (std::filesystem::exists(file))
        return file;
    std::filesystem::create_directories(file.parent_path());
    jov::bench::execFile(
        file, std::string("create table authors (pk_authors integer primary key, author_name varchar(60), notes memo);"
                          "create table subjects (pk_subjects integer primary key, subject varchar(60), notes memo);"
                          "create table jov_idx (pk_jov_idx integer primary key, line INT, issue numeric, year INT, "
                          "month varchar(20), page INT, cod_author INT, cod_subject INT, key_word varchar(200), "
                          "article_title memo, notes memo);"
                          "create view v_jov_idx as select ") +
                  (showsKey ? "j.pk_jov_idx, " : "") +
                  "j.line, j.issue, j.year, j.month, j.page, a.author_name, s.subject, j.key_word, j.article_title, "
                  "j.notes from jov_idx j left join authors a on a.pk_authors = j.cod_author "
                  "left join subjects s on s.pk_subjects = j.cod_subject;"
                  "attach '" +
                  from.string() +
                  "' as bench; begin;"
                  "insert into authors select pk_authors, author_name, notes from bench.authors;"
                  "insert into subjects select pk_subjects, subject, notes from bench.subjects;"
                  "insert into jov_idx select pk_jov_idx, line, issue, year, month, page, cod_author, cod_subject, "
                  "key_word, article_title, notes from bench.jov_idx; commit;");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    jov::buildWordIndex(db);
    sqlite3_close(db);
    return file;
}

q::FindWords wordsOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const jov::WordIndexCheck check = jov::checkWordIndex(db);
    sqlite3_close(db);
    if (check.state != jov::WordIndexCheck::State::Sound)
        throw std::runtime_error(file.string() + ": " + check.reason);
    return {q::FindWords::Mode::Index, check.lookup};
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "jov_find_bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path index = folder / "JOV_idx.db";
    if (!std::filesystem::exists(index)) {
        std::printf("making the benchmark index at %s ...\n", index.c_str());
        jov::makeDemoIndex(index, jov::kBenchIndex);
    }
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);
    mainWindow = &main;

    std::vector<std::unique_ptr<Shape>> shapes;
    try {
        {
            sqlite3* db = nullptr;
            sqlite3_open(index.c_str(), &db);
            if (jov::checkWordIndex(db).state != jov::WordIndexCheck::State::Sound)
                jov::buildWordIndex(db);
            sqlite3_close(db);
        }
        for (auto [tag, file] : {std::pair<std::string, std::filesystem::path>{"", index},
                                 {"/KeysOnly", keysOnly(folder, index, true)},
                                 {"/KeysOnlyViewWithoutKey", keysOnly(folder, index, false)}})
            shapes.push_back(std::make_unique<Shape>(Shape{tag, file, windowIn(file.parent_path()), wordsOf(file)}));

        // The author with the most articles, as the whole index's list offers it first.
        const std::string author = oneText(index, "select author_name from v_jov_idx group by author_name "
                                                  "order by count(*) desc, author_name limit 1");
        struct Search {
            std::string name;
            q::FindSearch search;
            q::FindSearch before;
            double goalMs;
        };
        const std::vector<Search> searches = {
            {"TwoWords", {"lathe dividing"}, {}, 50},
            {"TwoWordsAndADecade", {"lathe dividing", {q::FindChip::decade(2000)}}, {"lathe dividing"}, 50},
            {"Clock", {"clock"}, {}, 150},
            {"EmptyBoxAndAnAuthor", {"", {q::FindChip::author(author)}}, {}, 50},
        };
        std::vector<jov::bench::Figure> figures;
        for (const auto& shape : shapes) {
            Shape* s = shape.get();
            for (const Search& c : searches) {
                const std::string tag = s->tag + "/" + c.name;
                jov::bench::bestOf(benchmark::RegisterBenchmark(("BM_Find_Window" + tag).c_str(), BM_Find_Window, s,
                                                                c.search, c.before),
                                   kRuns);
                jov::bench::bestOf(benchmark::RegisterBenchmark(("BM_Find_Plain" + tag).c_str(), BM_Find_Plain, s,
                                                                c.search, c.before, false),
                                   kRuns);
                jov::bench::bestOf(benchmark::RegisterBenchmark(("BM_Find_RawSqlite" + tag).c_str(), BM_Find_RawSqlite,
                                                                s, c.search, c.name == "EmptyBoxAndAnAuthor"),
                                   kRuns);
                figures.push_back({"BM_Find_Window" + tag, "BM_Find_RawSqlite" + tag, 1.3});
                figures.push_back({"BM_Find_Plain" + tag, "BM_Find_RawSqlite" + tag, 1.3});
                if (c.name == "EmptyBoxAndAnAuthor") {
                    jov::bench::bestOf(benchmark::RegisterBenchmark(("BM_Find_PlainCold" + tag).c_str(), BM_Find_Plain,
                                                                    s, c.search, c.before, true),
                                       kRuns);
                    jov::bench::bestOf(benchmark::RegisterBenchmark(("BM_Find_RawSqliteEveryStatement" + tag).c_str(),
                                                                    BM_Find_RawSqlite, s, c.search, false),
                                       kRuns);
                    figures.push_back({"BM_Find_PlainCold" + tag, "BM_Find_RawSqliteEveryStatement" + tag, 1.3});
                    figures.push_back({"BM_Find_Window" + tag, "BM_Find_RawSqliteEveryStatement" + tag, 0});
                }
            }
            jov::bench::bestOf(
                benchmark::RegisterBenchmark(("BM_Contents_Window" + s->tag).c_str(), BM_Contents_Window, s), kRuns);
            jov::bench::bestOf(
                benchmark::RegisterBenchmark(("BM_Contents_RawSqlite" + s->tag).c_str(), BM_Contents_RawSqlite, s),
                kRuns);
            figures.push_back({"BM_Contents_Window" + s->tag, "BM_Contents_RawSqlite" + s->tag, 1.3});
        }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    shapes.clear();
    jov::setMainWindow(nullptr);
    return 0;
}
