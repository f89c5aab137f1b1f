// The query window on the 200,000-line benchmark index, each figure against raw SQLite doing the
// same statements and reading every row and column, in the same run:
//   1. a press of "ExecQr&y" with an author substring and an issue range, which logs and opens the
//      count and the result statements (goal: at most 1.2x);
//   2. the window's creation: the whole view in line order, and the count (goal: at most 1.5x).
// Each time is the best of several runs; runs of the two sides alternate.

#include "db/demo_index.h"
#include "dbui/db_edit.h"
#include "query/frm_v_jov_idx_query_g.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;

std::pair<double, double> race(const std::function<double()>& ours, const std::function<double()>& raw) {
    double a = 1e30, b = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        a = std::min(a, ours());
        b = std::min(b, raw());
    }
    return {a, b};
}

// Opens its own connection, as a dataset does (and with its flags: a connection without mutexes,
// since everything runs on one thread), steps each statement and reads every column.
std::size_t rawRead(const std::filesystem::path& p, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark index");
    std::size_t bytes = 0;
    for (const std::string& text : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    bytes += 8 + static_cast<std::size_t>(sqlite3_column_int64(st, c) & 0);
                    break;
                case SQLITE_FLOAT:
                    bytes += 8 + (sqlite3_column_double(st, c) > 0 ? 0 : 0);
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    bytes +=
                        (sqlite3_column_text(st, c) ? 0 : 0) + static_cast<std::size_t>(sqlite3_column_bytes(st, c));
                }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return bytes;
}

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "jov_query_bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    const std::filesystem::path db = folder / "JOV_idx.db";
    if (!std::filesystem::exists(db)) {
        std::printf("making the benchmark index at %s ...\n", db.c_str());
        jov::makeDemoIndex(db, jov::kBenchIndex);
    }
    std::filesystem::remove(folder / "SQL_Queries_JOV.log");
    QWidget main;
    main.setGeometry(0, 0, 1280, 320);
    jov::setMainWindow(&main);

    try {
        // 1. A press of "ExecQr&y".
        Tv_jov_idx_query_g win(&main);
        win.FormCreate();
        const char* author = "an";
        const char* issue = "between 2000 and 6000";
        std::size_t rows = 0;
        auto [press, pressRaw] = race(
            [&] {
                win.Btn_EntQryClick();
                win.E_author_name->setText(author);
                win.E_issue->setText(issue);
                auto t0 = Clock::now();
                win.Btn_ExecQryClick();
                double s = secondsSince(t0);
                rows = static_cast<std::size_t>(win.Sqlite3DS_v_jov_idx.recordCount());
                return s;
            },
            [&] {
                auto t0 = Clock::now();
                rawRead(db, {win.Sqlite3DS_v_jov_idx_count.sql(), win.Sqlite3DS_v_jov_idx.sql()});
                return secondsSince(t0);
            });
        std::printf("statement: %s\n", win.Sqlite3DS_v_jov_idx.sql().c_str());
        std::printf("1. ExecQry press (%zu rows, count %s): %.1f ms, raw sqlite3 %.1f ms, ratio %.2f (goal <= 1.2)\n",
                    rows, win.DBE_records_found->text().toUtf8().constData(), press * 1e3, pressRaw * 1e3,
                    press / pressRaw);

        // 2. The window's creation.
        int total = 0;
        auto [create, createRaw] = race(
            [&] {
                auto t0 = Clock::now();
                Tv_jov_idx_query_g w(&main);
                w.FormCreate();
                double s = secondsSince(t0);
                total = w.Sqlite3DS_v_jov_idx.recordCount();
                return s;
            },
            [&] {
                auto t0 = Clock::now();
                rawRead(db, {"select * from v_jov_idx order by line", "select count(*) as linhas from v_jov_idx"});
                return secondsSince(t0);
            });
        std::printf("2. window creation (%d rows): %.1f ms, raw sqlite3 %.1f ms, ratio %.2f (goal <= 1.5)\n", total,
                    create * 1e3, createRaw * 1e3, create / createRaw);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    jov::setMainWindow(nullptr);
    return 0;
}
