// The data grid over 200,000 rows: giving it its rows, scrolling to the last one and repainting
// must stay well under 50 ms, however many rows there are.
#include "db/schema.h"
#include "db/table_dataset.h"
#include "dbui/data_source.h"
#include "dbui/db_grid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int rowCount = 200000;

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it, as the exception has to carry it out
        // of this function.
        std::string m = err ? err : "";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

// A temporary index file of 200,000 articles by 500 authors on 300 subjects.
std::filesystem::path makeIndexFile() {
    // The process id keeps benchmarks running at the same time in separate folders; a leftover
    // folder of the same name is cleared first.
    auto dir = std::filesystem::temp_directory_path() / ("jov-grid-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto file = dir / "JOV_idx.db";
    jov::createIndexDatabase(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    // One transaction around all the inserts; without it each row would be committed on its own,
    // with its own wait for the disk.
    exec(db, "BEGIN;");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into authors (pk_authors, author_name) values (?, ?)", -1, &st, nullptr);
    for (int i = 1; i <= 500; ++i) {
        std::string name = "Author number " + std::to_string(i);
        sqlite3_bind_int(st, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, since name is gone at the end of each
        // round. The month names and the note literal below live as long as the program, so
        // SQLITE_STATIC spares them the copy.
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "insert into subjects (pk_subjects, subject) values (?, ?)", -1, &st, nullptr);
    for (int i = 1; i <= 300; ++i) {
        std::string name = "Subject " + std::to_string(i);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db,
                       "insert into jov_idx (line, issue, year, month, page, cod_author, cod_subject, key_word, "
                       "article_title, notes) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    for (int i = 1; i <= rowCount; ++i) {
        std::string kw = "key words of article " + std::to_string(i);
        std::string title = "The article title of line " + std::to_string(i) + ", about engines and lathes";
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, 1 + i / 40);
        sqlite3_bind_int(st, 3, 1980 + i / 5000);
        sqlite3_bind_text(st, 4, months[i % 12], -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 5, 1 + i % 80);
        sqlite3_bind_int(st, 6, 1 + i % 500);
        sqlite3_bind_int(st, 7, 1 + i % 300);
        sqlite3_bind_text(st, 8, kw.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 9, title.c_str(), -1, SQLITE_TRANSIENT);
        if (i % 3 == 0)
            sqlite3_bind_text(st, 10, "a note", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 10);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT;");
    sqlite3_close(db);
    return file;
}

// The query window's grid columns.
std::vector<jov::DBGridColumn> queryColumns() {
    std::vector<jov::DBGridColumn> cols;
    const std::pair<const char*, int> columns[] = {{"issue", 45},     {"year", 45},           {"month", 120},
                                                   {"page", 45},      {"author_name", 200},   {"subject", 200},
                                                   {"key_word", 200}, {"article_title", 200}, {"notes", 200}};
    for (auto [name, width] : columns)
        cols.push_back({name, name, width, Qt::AlignLeft | Qt::AlignVCenter});
    return cols;
}

// The member order matters: file is initialised first, so the index exists before the dataset
// opens it, and source is declared after dataset, so it is destroyed before the dataset it refers
// to.
struct Fixture {
    Fixture() : file(makeIndexFile()), dataset("Sqlite3DS_v_jov_idx") {
        dataset.setFileName(file);
        dataset.setTableName("v_jov_idx");
        dataset.setSql("select * from v_jov_idx order by line");
        dataset.open();
        source.setDataset(&dataset);
    }
    ~Fixture() {
        // Undone in the reverse order of the set-up: the source lets go of the dataset, the
        // dataset closes, and only then is the folder holding its file removed.
        source.setDataset(nullptr);
        dataset.close();
        std::filesystem::remove_all(file.parent_path());
    }
    std::filesystem::path file;
    jov::TableDataset dataset;
    jov::DataSource source;
};

// Built at the first call and shared by all the benchmarks, so the current record carries over
// from one to the next; each benchmark therefore sets its own starting record.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the viewport, so counting does not suppress the
        // paint.
        return false;
    }
};

// A shown grid is given its 200,000 rows and scrolled to the last, and the event loop lays it out
// and paints it, as it does for the user. The paint itself costs the same for 20 rows as for
// 200,000: only the rows on screen are read and drawn.
void BM_GridSetScrollRepaint(benchmark::State& state) {
    auto& f = fixture();
    jov::DBGrid grid;
    grid.setColumns(queryColumns());
    grid.setGeometry(5, 50, 1190, 600);
    grid.setReadOnly(true);
    grid.show();
    QApplication::processEvents();
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed reset: the grid loses its rows and the dataset returns to the first record, so
        // that each round attaches and scrolls afresh. The events are processed before the count
        // is read, so that paints left from this reset are not taken for the timed one.
        grid.setDataSource(nullptr);
        f.dataset.first();
        QApplication::processEvents();
        int before = counter.paints;
        state.ResumeTiming();

        // The timed part. Layout and paint requests wait in the event queue, so processEvents has
        // to be inside it for their cost to be measured.
        grid.setDataSource(&f.source);
        f.dataset.last();
        QApplication::processEvents();

        state.PauseTiming();
        if (counter.paints == before)
            state.SkipWithError("the grid was not repainted");
        state.ResumeTiming();
    }
    // Checked once after the loop, outside the timing: the model must report all the rows, and the
    // last one must lie at least partly within the viewport, which shows that the scroll really
    // reached the end.
    QRect last = grid.visualRect(grid.model()->index(rowCount - 1, 0));
    if (grid.model()->rowCount() != rowCount || !grid.viewport()->rect().intersects(last))
        state.SkipWithError("the grid does not show the last of the rows");
}
BENCHMARK(BM_GridSetScrollRepaint)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The same from a grid that does not exist yet: made, given its columns and rows, shown at the end.
void BM_GridNewShownAtEnd(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.dataset.first();
        state.ResumeTiming();
        {
            jov::DBGrid grid;
            grid.setColumns(queryColumns());
            grid.setGeometry(5, 50, 1190, 600);
            grid.setDataSource(&f.source);
            grid.show();
            f.dataset.last();
            QApplication::processEvents();
            // Paused before the closing brace, so that the grid's destruction is not timed; the
            // timer resumes once it is gone.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridNewShownAtEnd)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Moving one row at a time down the 200,000 rows, repainting the rows after each step.
void BM_GridStepAndRepaint(benchmark::State& state) {
    auto& f = fixture();
    jov::DBGrid grid;
    grid.setColumns(queryColumns());
    grid.setGeometry(5, 50, 1190, 600);
    grid.setDataSource(&f.source);
    grid.show();
    QApplication::processEvents();
    // Starting in the middle leaves room for the 200 timed steps, so every next() has a following
    // row to move to.
    f.dataset.setRecNo(rowCount / 2);
    for (auto _ : state) {
        f.dataset.next();
        // repaint() paints at once, where update() would only queue a request that this loop,
        // which processes no events, would never deliver.
        grid.viewport()->repaint();
    }
}
BENCHMARK(BM_GridStepAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication is made, which picks its platform then. The offscreen
    // platform needs no display; a value already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Makes the index and opens the dataset here, so that the first benchmark does not carry that
    // cost.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
