// The whole import against a raw loop on a generated 50,000-row workbook of new issues only; the
// preview's memory against the bytes of its values; the time to show the import window with that
// preview; and "Start &Import" pressed in the window, from the press to the log's end line, on our
// schema and on a file made by hand with no index beyond its keys, as a user's file is.
// Run by hand: build/bench/import/import_bench [WORKBOOK.xls] [ROUNDS]
// (without a workbook, make_big_workbook.py writes one into a temporary folder).
#include "db/schema.h"
#include "import/delimited_text_dataset.h"
#include "import/frm_jov_import_dbf.h"
#include "import/import_run.h"
#include "import/import_statements.h"
#include "import/xls/excel2csv.h"
#include "import/xls/workbook.h"
#include "shell/task_window.h"
#include "tests/common/recording_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace imp = jov::import;

namespace {

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void exec(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sqlite3_errmsg(db), sql.substr(0, 200).c_str());
        std::exit(1);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
}

long long count(const fs::path& db, const char* sql) {
    sqlite3* c = nullptr;
    sqlite3_open(db.c_str(), &c);
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(c);
    return n;
}

// The program's import: conversion, preview, run, as the window does them.
double wholeImport(const std::string& workbook, const fs::path& dir, std::size_t* memory, std::size_t* values) {
    const auto start = std::chrono::steady_clock::now();
    jov::excelToCsv(workbook, dir / "fromExcel_JOV2CSV.csv");
    jov::DelimitedTextDataset preview("SdfDS_import");
    preview.setDeclaredFields({imp::previewFieldNames.begin(), imp::previewFieldNames.end()});
    preview.setFileName(dir / "fromExcel_JOV2CSV.csv");
    preview.open();
    jov::TableDataset staging("Sqlite3DS_csv_index");
    staging.setFileName(dir / "JOV_idx.db");
    staging.setTableName("csv_index");
    staging.open();
    imp::ImportRunSettings settings;
    settings.log = dir / "ins_xls_JOV_idx.log";
    settings.threshold = "0";
    settings.now = [] { return std::string("now"); };
    imp::runImport(staging, preview, settings);
    const double t = seconds(start);
    if (memory) {
        *memory = preview.memoryUsage();
        *values = preview.valueBytes();
    }
    return t;
}

// The yardstick: our reader, the same statements in one transaction, the three statements.
double rawLoop(const std::string& workbook, const fs::path& db) {
    const auto start = std::chrono::steady_clock::now();
    const jov::xls::Workbook wb = jov::xls::Workbook::open(workbook, {.firstWorksheetOnly = true});
    const jov::xls::Sheet& s = wb.firstWorksheet();
    sqlite3* c = nullptr;
    sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    exec(c, imp::dropStagingTable);
    exec(c, imp::createStagingTable);
    exec(c, "begin;");
    std::array<std::string, imp::PreviewFieldCount> texts;
    for (std::uint32_t r = 1; r <= s.lastRow(); ++r) {
        imp::PreviewRow row;
        for (int f = 0; f < imp::PreviewFieldCount; ++f) {
            texts[f] = s.cellText(r, static_cast<std::uint32_t>(f));
            row[f] = texts[f];
        }
        exec(c, imp::stagingStatement(row, "."));
    }
    exec(c, "commit;");
    exec(c, imp::newAuthorsStatement);
    exec(c, imp::newSubjectsStatement);
    exec(c, imp::newIndexLinesStatement);
    sqlite3_close(c);
    return seconds(start);
}

// A user's file: the tables, keys and view, and no index beyond the keys.
void makeHandMadeDatabase(const fs::path& path) {
    sqlite3* c = nullptr;
    sqlite3_open(path.c_str(), &c);
    exec(c, "create table authors (pk_authors integer primary key, author_name text, notes text);");
    exec(c, "create table subjects (pk_subjects integer primary key, subject text, notes text);");
    exec(c, "create table jov_idx (pk_jov_idx integer primary key, line integer, issue integer, year integer, "
            "month text, page integer, cod_author integer, cod_subject integer, key_word text, article_title text, "
            "notes text);");
    exec(c, "create view v_jov_idx as select j.line, j.issue, j.year, j.month, j.page, a.author_name, s.subject, "
            "j.key_word, j.article_title, j.notes from jov_idx j join authors a on a.pk_authors = j.cod_author "
            "join subjects s on s.pk_subjects = j.cod_subject;");
    exec(c, imp::createStagingTable);
    sqlite3_close(c);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string workbook = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    const fs::path root = fs::temp_directory_path() / ("import_bench_" + std::to_string(getpid()));
    fs::create_directories(root);
    if (workbook.empty()) {
        workbook = (root / "big.xls").string();
        const std::string cmd = std::string("/usr/bin/python3 ") + JOV_SOURCE_DIR +
                                "/bench/import/make_big_workbook.py " + workbook + " 50000";
        std::printf("generating %s ...\n", workbook.c_str());
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "cannot generate the workbook (python3-xlwt)\n");
            return 1;
        }
    }
    std::printf("workbook: %s, %.1f MB\n", workbook.c_str(), fs::file_size(workbook) / 1e6);
    const fs::path empty = root / "empty.db";
    jov::createIndexDatabase(empty);

    std::vector<double> ours, raw;
    std::size_t memory = 0, values = 0;
    long long oursLines = 0, rawLines = 0;
    for (int i = 0; i < rounds; ++i) {
        const fs::path a = root / "ours";
        const fs::path b = root / "raw";
        fs::remove_all(a);
        fs::remove_all(b);
        fs::create_directories(a);
        fs::create_directories(b);
        fs::copy_file(empty, a / "JOV_idx.db");
        fs::copy_file(empty, b / "JOV_idx.db");
        ours.push_back(wholeImport(workbook, a, &memory, &values));
        raw.push_back(rawLoop(workbook, b / "JOV_idx.db"));
        oursLines = count(a / "JOV_idx.db", "select count(*) from jov_idx");
        rawLines = count(b / "JOV_idx.db", "select count(*) from jov_idx");
    }
    const double to = median(ours), tr = median(raw);
    std::printf("index lines added: ours %lld, raw %lld\n", oursLines, rawLines);
    std::printf("whole import (conversion, preview, run), median of %d: %.3f s\n", rounds, to);
    std::printf("raw loop (reader, same statements in one transaction, three statements): %.3f s\n", tr);
    std::printf("ratio %.2f (at most 1.5)\n", to / tr);
    std::printf("preview memory %.1f MB for %.1f MB of values: ratio %.2f (at most 2.5)\n", memory / 1e6, values / 1e6,
                double(memory) / double(values));

    // Showing the window: the last issue, the dialog, the conversion, the 50,000-row preview, painted.
    fs::current_path(root / "ours");
    jov::test::RecordingDesktop desktop;
    QWidget main;
    main.setGeometry(0, 0, 1280, 300);
    jov::setMainWindow(&main);
    std::vector<double> shows, previews;
    {
        Tjov_import_dbf win(&main);
        win.FormCreate();
        for (int i = 0; i < rounds; ++i) {
            desktop.fileAnswers.push_back(QString::fromStdString(workbook));
            QElapsedTimer t;
            t.start();
            win.showWindow();
            QApplication::processEvents();
            win.repaint();
            shows.push_back(t.nsecsElapsed() / 1e9);
            // The part after the conversion: the preview read again and shown.
            t.restart();
            win.SdfDS_import.close();
            win.SdfDS_import.open();
            win.repaint();
            previews.push_back(t.nsecsElapsed() / 1e9);
            if (win.SdfDS_import.recordCount() != 50000 || !desktop.errors.isEmpty())
                std::printf("preview rows %d, errors: %s\n", win.SdfDS_import.recordCount(),
                            desktop.errors.join("; ").toStdString().c_str());
            win.hide();
        }
        win.closeDatasets();
        win.allowClose();
    }

    // "Start &Import" pressed, on each shape of file: the window shown with the workbook, then the
    // handler timed from the press to its return, when the log holds its end line.
    const fs::path handMade = root / "hand_made.db";
    makeHandMadeDatabase(handMade);
    for (const auto& [shape, file] :
         {std::pair{"our schema (name indexes)", empty}, std::pair{"hand-made, keys only", handMade}}) {
        // The processor time too: on a busy machine the elapsed time says more about the others.
        std::vector<double> presses, cpuTimes;
        long long added = 0;
        Tjov_import_dbf win(&main);
        win.FormCreate();
        for (int i = 0; i < rounds; ++i) {
            const fs::path d = root / "press";
            fs::current_path(root);
            fs::remove_all(d);
            fs::create_directories(d);
            fs::copy_file(file, d / "JOV_idx.db");
            fs::current_path(d);
            desktop.fileAnswers.push_back(QString::fromStdString(workbook));
            win.showWindow();
            QElapsedTimer t;
            t.start();
            const std::clock_t cpu = std::clock();
            win.Btn_analyzeClick();
            presses.push_back(t.nsecsElapsed() / 1e9);
            cpuTimes.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
            added = count(d / "JOV_idx.db", "select count(*) from jov_idx");
            if (!desktop.errors.isEmpty())
                std::printf("errors: %s\n", desktop.errors.join("; ").toStdString().c_str());
            win.hide();
            win.closeDatasets();
        }
        win.allowClose();
        std::printf("Btn_analyzeClick on %s, press to end line, median of %d: %.3f s (under 2 s), processor time "
                    "%.3f s, %lld index lines\n",
                    shape, rounds, median(presses), median(cpuTimes), added);
    }
    jov::setMainWindow(nullptr);
    std::printf("showing the window with the %s-row preview, median of %d: %.3f s (under 1 s); of it, the "
                "preview read and painted: %.3f s\n",
                "50,000", rounds, median(shows), median(previews));
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
    return 0;
}
