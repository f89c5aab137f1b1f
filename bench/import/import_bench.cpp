// On a generated 50,000-row workbook of new issues only: the menu's "&Import from Excel file" to the log's
// end line, the new names marked by the rules of duplicates as start-up wires them (goal: at most 1.4 times the
// yardstick below, on either file, and on our schema holding 20,000 authors and 2,000 subjects of which a tenth are
// alike with a new name); "Start &Import" pressed in the window, from
// the press to the log's end line, against the yardstick, the same work with the plain libraries
// (the workbook read with FreeXL, its rows inserted in one transaction with one prepared statement,
// and the three set-based statements), each on our schema and on a file made by hand with no index
// beyond its keys, as a user's file is (goal: at most 1.2 times the yardstick on either), and both again with the word
// index in place, beside the yardstick on the same file (whose statements fire the index's triggers) and the press
// without it (goal: at most 1.25 times that on our schema, 1.3 on the file made by hand), with the word index's own
// share of it (the new lines indexed by one statement, raw SQLite), and the undo with it; the whole import
// through the program's pieces and the preview's memory against the bytes of its values; the time to show the import
// window with that preview; the prediction of the summary (goal: within 0.5 s) and the undo of the import (goal: within
// 1 s). Each figure is the median of 3 repetitions. Run by hand: build/bench/import/import_bench [Google Benchmark's
// flags] [WORKBOOK.xls] (without a workbook, make_big_workbook.py writes one into a temporary folder).
#include "app/import_name_rules.h"
#include "bench/common/yardstick.h"
#include "db/schema.h"
#include "db/word_index.h"
#include "import/delimited_text_dataset.h"
#include "import/frm_jov_import_dbf.h"
#include "import/import_prediction.h"
#include "import/import_run.h"
#include "import/import_statements.h"
#include "import/xls/excel2csv.h"
#include "import/xls/workbook.h"
#include "shell/task_window.h"
#include "tests/common/recording_desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <freexl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace imp = jov::import;

namespace {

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
void wholeImport(const std::string& workbook, const fs::path& dir, std::size_t* memory, std::size_t* values) {
    jov::excelToCsv(workbook, dir / "fromExcel_JOV2CSV.csv");
    jov::DelimitedTextDataset preview("SdfDS_import");
    preview.setDeclaredFields({imp::previewFieldNames.begin(), imp::previewFieldNames.end()});
    preview.setFileName(dir / "fromExcel_JOV2CSV.csv");
    preview.open();
    imp::ImportRunSettings settings;
    settings.log = dir / "ins_xls_JOV_idx.log";
    settings.threshold = "0";
    settings.now = [] { return std::string("now"); };
    imp::runImport(dir / "JOV_idx.db", preview, settings);
    *memory = preview.memoryUsage();
    *values = preview.valueBytes();
}

// A cell as text the way the conversion writes a number in the General format: the shortest form,
// no decimal separator for an integral value.
std::string cellText(const FreeXL_CellValue& v) {
    char buf[64];
    switch (v.type) {
    case FREEXL_CELL_INT:
        return std::to_string(v.value.int_value);
    case FREEXL_CELL_DOUBLE: {
        auto r = std::to_chars(buf, buf + sizeof buf, v.value.double_value);
        return std::string(buf, r.ptr);
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return v.value.text_value;
    default:
        return {};
    }
}

// The yardstick: the workbook read with FreeXL, its rows inserted in one transaction with one
// prepared statement, and the three set-based statements, on the same file.
void freexlYardstick(const std::string& workbook, const fs::path& db) {
    const void* h = nullptr;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_open(workbook.c_str(), &h) != FREEXL_OK || freexl_select_active_worksheet(h, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        std::fprintf(stderr, "FreeXL cannot read %s\n", workbook.c_str());
        std::exit(1);
    }
    sqlite3* c = nullptr;
    sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    exec(c, imp::dropStagingTable);
    exec(c, imp::createStagingTable);
    exec(c, "begin;");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(c, imp::stagingInsert, -1, &insert, nullptr);
    std::array<std::string, imp::PreviewFieldCount> texts;
    for (unsigned int r = 1; r < rows; ++r) {
        for (unsigned short f = 0; f < imp::PreviewFieldCount; ++f) {
            FreeXL_CellValue v;
            texts[f] = freexl_get_cell_value(h, r, f, &v) == FREEXL_OK ? cellText(v) : std::string();
        }
        for (int f = 0; f < imp::PreviewFieldCount; ++f)
            sqlite3_bind_text(insert, f + 1, texts[f].data(), static_cast<int>(texts[f].size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(c, "commit;");
    freexl_close(h);
    exec(c, imp::newAuthorsStatement);
    exec(c, imp::newSubjectsStatement);
    exec(c, imp::newIndexLinesStatement);
    sqlite3_close(c);
}

constexpr int kRounds = 3;
std::string workbook;
fs::path root;

// A folder of its own with a copy of the empty index database, made untimed.
fs::path freshFolder(const char* name) {
    const fs::path dir = root / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(root / "empty.db", dir / "JOV_idx.db");
    return dir;
}

void BM_Import_Program(benchmark::State& state) {
    std::size_t memory = 0, values = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = freshFolder("ours");
        state.ResumeTiming();
        wholeImport(workbook, dir, &memory, &values);
    }
    state.counters["lines_added"] = double(count(root / "ours" / "JOV_idx.db", "select count(*) from jov_idx"));
    state.counters["preview_MB"] = double(memory) / 1e6;
    state.counters["values_MB"] = double(values) / 1e6;
    state.counters["memory_ratio(goal<=2.5)"] = double(memory) / double(values);
}

void freexlOn(benchmark::State& state, const fs::path& file) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = root / "freexl";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(file, dir / "JOV_idx.db");
        state.ResumeTiming();
        freexlYardstick(workbook, dir / "JOV_idx.db");
    }
    state.counters["lines_added"] = double(count(root / "freexl" / "JOV_idx.db", "select count(*) from jov_idx"));
}

void BM_Yardstick_OurSchema(benchmark::State& state) {
    freexlOn(state, root / "empty.db");
}

// Showing the window: the last issue, the dialog, the conversion, the 50,000-row preview, painted
// (goal: under 1 s); and of it, the part after the conversion: the preview read again and painted.
struct ShownWindow {
    jov::test::RecordingDesktop desktop;
    QWidget main;
    std::unique_ptr<Tjov_import_dbf> win;

    explicit ShownWindow(const fs::path& file = root / "empty.db") {
        const fs::path d = root / ("window_" + file.stem().string());
        fs::create_directories(d);
        if (!fs::exists(d / "JOV_idx.db"))
            fs::copy_file(file, d / "JOV_idx.db");
        fs::current_path(d);
        main.setGeometry(0, 0, 1280, 300);
        jov::setMainWindow(&main);
        win = std::make_unique<Tjov_import_dbf>(&main);
        win->FormCreate();
        // The new names marked by the rules of duplicates, as start-up wires them.
        win->setNameMatcher(jov::importNameRules());
    }
    ~ShownWindow() {
        win->closeDatasets();
        win->allowClose();
        win.reset();
        jov::setMainWindow(nullptr);
        fs::current_path(fs::temp_directory_path());
    }
    void check(benchmark::State& state) {
        if (win->SdfDS_import.recordCount() != 50000 || !desktop.errors.isEmpty())
            state.SkipWithError(("preview rows " + std::to_string(win->SdfDS_import.recordCount()) +
                                 ", errors: " + desktop.errors.join("; ").toStdString())
                                    .c_str());
    }
};

void BM_ShowImportWindow(benchmark::State& state) {
    ShownWindow w;
    for (auto _ : state) {
        w.desktop.fileAnswers.push_back(QString::fromStdString(workbook));
        w.win->showWindow();
        QApplication::processEvents();
        w.win->repaint();
        state.PauseTiming();
        w.check(state);
        w.win->hide();
        state.ResumeTiming();
    }
}

void BM_ReadAndPaintPreview(benchmark::State& state) {
    ShownWindow w;
    w.desktop.fileAnswers.push_back(QString::fromStdString(workbook));
    w.win->showWindow();
    QApplication::processEvents();
    for (auto _ : state) {
        w.win->SdfDS_import.close();
        w.win->SdfDS_import.open();
        w.win->repaint();
    }
    w.check(state);
    w.win->hide();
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
    exec(c, "create view v_jov_idx as select j.pk_jov_idx, j.line, j.issue, j.year, j.month, j.page, a.author_name, "
            "s.subject, "
            "j.key_word, j.article_title, j.notes from jov_idx j join authors a on a.pk_authors = j.cod_author "
            "join subjects s on s.pk_subjects = j.cod_subject;");
    exec(c, imp::createStagingTable);
    sqlite3_close(c);
}

// "Start &Import" pressed on a file of the given shape: the window shown with the workbook, untimed,
// then the handler timed from the press to its return, when the log holds its end line.
void pressStartImport(benchmark::State& state, const fs::path& file) {
    ShownWindow w;
    long long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path d = root / "press";
        fs::current_path(root);
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy_file(file, d / "JOV_idx.db");
        fs::current_path(d);
        w.desktop.fileAnswers.push_back(QString::fromStdString(workbook));
        w.win->showWindow();
        state.ResumeTiming();
        w.win->Btn_analyzeClick();
        state.PauseTiming();
        added = count(d / "JOV_idx.db", "select count(*) from jov_idx");
        if (!w.desktop.errors.isEmpty())
            state.SkipWithError(("errors: " + w.desktop.errors.join("; ").toStdString()).c_str());
        w.win->hide();
        w.win->closeDatasets();
        state.ResumeTiming();
    }
    state.counters["lines_added"] = double(added);
}

// "&Import from Excel file" chosen on a file of the given shape, then "Start &Import": the window
// shown with the workbook (the last issue, the conversion, the preview and its summary), then the
// press, timed from the menu's show to the log's end line (goal: at most 1.4 times the yardstick).
void menuToEndLine(benchmark::State& state, const fs::path& file) {
    ShownWindow w;
    long long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path d = root / "menu";
        fs::current_path(root);
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy_file(file, d / "JOV_idx.db");
        fs::current_path(d);
        w.desktop.fileAnswers.push_back(QString::fromStdString(workbook));
        state.ResumeTiming();
        w.win->showWindow();
        QApplication::processEvents();
        w.win->Btn_analyzeClick();
        state.PauseTiming();
        added = count(d / "JOV_idx.db", "select count(*) from jov_idx");
        if (!w.desktop.errors.isEmpty())
            state.SkipWithError(("errors: " + w.desktop.errors.join("; ").toStdString()).c_str());
        state.counters["predictions"] = w.win->predictionRuns();
        w.win->hide();
        w.win->closeDatasets();
        state.ResumeTiming();
    }
    state.counters["lines_added"] = double(added);
}

void BM_MenuToEndLine_OurSchema(benchmark::State& state) {
    menuToEndLine(state, root / "empty.db");
}

void BM_MenuToEndLine_KeysOnly(benchmark::State& state) {
    menuToEndLine(state, root / "hand_made.db");
}

void BM_StartImport_OurSchema(benchmark::State& state) {
    pressStartImport(state, root / "empty.db");
}

void BM_StartImport_KeysOnly(benchmark::State& state) {
    pressStartImport(state, root / "hand_made.db");
}

void BM_Yardstick_KeysOnly(benchmark::State& state) {
    freexlOn(state, root / "hand_made.db");
}

// The summary under the grid for the 50,000-row preview on a file of the given shape: the
// prediction with its new names and their marks, by rules that meet the file's names for the first
// time (goal: within 0.5 s).
void predictOn(benchmark::State& state, const fs::path& file) {
    ShownWindow w(file);
    w.desktop.fileAnswers.push_back(QString::fromStdString(workbook));
    w.win->showWindow();
    w.check(state);
    // The prediction itself: the window's summary keeps it for as long as the workbook and the file
    // are as they were.
    long long lines = 0, names = 0, marked = 0;
    for (auto _ : state) {
        const imp::Prediction p =
            imp::predictImport(w.win->Sqlite3DS_csv_index.fileName(), w.win->SdfDS_import,
                               w.win->E_jov_last_issue->text().toStdString(), ".", jov::importNameRules());
        lines = p.lines;
        names = static_cast<long long>(p.newAuthors.size() + p.newSubjects.size());
        marked = 0;
        for (const auto* list : {&p.newAuthors, &p.newSubjects})
            for (const imp::NewName& n : *list)
                marked += n.tier > 0;
    }
    state.counters["lines_predicted"] = double(lines);
    state.counters["new_names"] = double(names);
    state.counters["marked"] = double(marked);
    w.win->hide();
}

void BM_PredictImport(benchmark::State& state) {
    predictOn(state, root / "empty.db");
}

void BM_PredictImport_KeysOnly(benchmark::State& state) {
    predictOn(state, root / "hand_made.db");
}

void BM_PredictImport_KeysOnly_WordIndex(benchmark::State& state) {
    predictOn(state, root / "hand_made_words.db");
}

void BM_PredictImport_OurSchema_WordIndex(benchmark::State& state) {
    predictOn(state, root / "empty_words.db");
}

// The undo of the 50,000-row import into a file of the given shape (goal: within 1 s).
void undoOn(benchmark::State& state, const fs::path& file) {
    ShownWindow w;
    long long left = -1;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path d = root / "undo";
        fs::current_path(root);
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy_file(file, d / "JOV_idx.db");
        fs::current_path(d);
        w.desktop.fileAnswers.push_back(QString::fromStdString(workbook));
        w.win->showWindow();
        w.win->Btn_analyzeClick();
        state.ResumeTiming();
        w.win->Btn_undo_importClick();
        state.PauseTiming();
        left = count(d / "JOV_idx.db", "select count(*) from jov_idx");
        if (!w.desktop.errors.isEmpty())
            state.SkipWithError(("errors: " + w.desktop.errors.join("; ").toStdString()).c_str());
        w.win->hide();
        w.win->closeDatasets();
        state.ResumeTiming();
    }
    state.counters["lines_left"] = double(left);
}

void BM_UndoImport(benchmark::State& state) {
    undoOn(state, root / "empty.db");
}

void BM_UndoImport_KeysOnly(benchmark::State& state) {
    undoOn(state, root / "hand_made.db");
}

void BM_UndoImport_OurSchema_WordIndex(benchmark::State& state) {
    undoOn(state, root / "empty_words.db");
}

void BM_UndoImport_KeysOnly_WordIndex(benchmark::State& state) {
    undoOn(state, root / "hand_made_words.db");
}

void BM_StartImport_OurSchema_WordIndex(benchmark::State& state) {
    pressStartImport(state, root / "empty_words.db");
}

void BM_StartImport_KeysOnly_WordIndex(benchmark::State& state) {
    pressStartImport(state, root / "hand_made_words.db");
}

// The yardstick on the same files, the word index's triggers included.
void BM_Yardstick_OurSchema_WordIndex(benchmark::State& state) {
    freexlOn(state, root / "empty_words.db");
}

void BM_Yardstick_KeysOnly_WordIndex(benchmark::State& state) {
    freexlOn(state, root / "hand_made_words.db");
}

// The word index's own share of an import, with raw SQLite: the file with the word index, its insert
// triggers dropped, takes the yardstick's run untimed; then the lines it added are indexed by one
// statement through the index's view, their words gathered in memory whole, timed: about the least
// that keeping this index in step can add to an import of these lines.
void indexNewLinesOn(benchmark::State& state, const fs::path& file) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = root / "index_new_lines";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(file, dir / "JOV_idx.db");
        sqlite3* c = nullptr;
        sqlite3_open_v2((dir / "JOV_idx.db").c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        for (const char* trigger : {"jovapp_words_bi", "jovapp_words_ai", "jovapp_words_author_bi",
                                    "jovapp_words_author_ai", "jovapp_words_subject_bi", "jovapp_words_subject_ai"})
            exec(c, std::string("drop trigger ") + trigger + ";");
        sqlite3_close(c);
        freexlYardstick(workbook, dir / "JOV_idx.db");
        sqlite3_open_v2((dir / "JOV_idx.db").c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        state.ResumeTiming();
        exec(c, "begin;");
        exec(c, "insert into jovapp_words (jovapp_words, rank) values ('hashsize', 67108864);");
        exec(c, "insert into jovapp_words (rowid, article_title, key_word, notes, author_name, subject) "
                "select pk_jov_idx, article_title, key_word, notes, author_name, subject from jovapp_words_src;");
        exec(c, "insert into jovapp_words (jovapp_words, rank) values ('hashsize', 1048576);");
        exec(c, "commit;");
        state.PauseTiming();
        sqlite3_close(c);
        state.ResumeTiming();
    }
    state.counters["lines_indexed"] =
        double(count(root / "index_new_lines" / "JOV_idx.db", "select count(*) from jov_idx"));
}

void BM_IndexNewLines_OurSchema_RawSqlite(benchmark::State& state) {
    indexNewLinesOn(state, root / "empty_words.db");
}

void BM_IndexNewLines_KeysOnly_RawSqlite(benchmark::State& state) {
    indexNewLinesOn(state, root / "hand_made_words.db");
}

// Our schema holding names as a user's file does beside a workbook of new issues: 20,000 authors and
// 2,000 subjects, of which one in ten is another spelling of a name of the workbook, so that the new
// names are compared with many names and some of them are marked.
void makeNamesDatabase(const fs::path& path) {
    jov::createIndexDatabase(path);
    const void* h = nullptr;
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_open(workbook.c_str(), &h);
    freexl_select_active_worksheet(h, 0);
    freexl_worksheet_dimensions(h, &rows, &cols);
    std::vector<std::string> authors, subjects;
    for (unsigned int r = 1; r < rows && (authors.size() < 20000 || subjects.size() < 2000); ++r) {
        FreeXL_CellValue v;
        if (authors.size() < 20000 && freexl_get_cell_value(h, r, imp::Author, &v) == FREEXL_OK)
            authors.push_back(cellText(v));
        if (subjects.size() < 2000 && freexl_get_cell_value(h, r, imp::Subject, &v) == FREEXL_OK)
            subjects.push_back(cellText(v));
    }
    freexl_close(h);
    sqlite3* c = nullptr;
    sqlite3_open(path.c_str(), &c);
    exec(c, "begin;");
    // The file's spelling of one name in ten: an author's first word one letter short ("Spindl K. 311" for
    // "Spindle K. 311"), a subject's first word a plural ("Steams Engine …" for "Steam Engine …").
    auto insert = [&](const char* sql, const std::vector<std::string>& names, bool plural) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(c, sql, -1, &st, nullptr);
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string name = "Other " + names[i];
            const std::size_t blank = names[i].find(' ');
            if (i % 10 == 0 && blank != std::string::npos && blank > 1) {
                name = names[i];
                if (plural)
                    name.insert(blank, "s");
                else
                    name.erase(blank - 1, 1);
            }
            sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    };
    insert("insert into authors (author_name) values (?)", authors, false);
    insert("insert into subjects (subject) values (?)", subjects, true);
    exec(c, "commit;");
    sqlite3_close(c);
}

void BM_MenuToEndLine_Names(benchmark::State& state) {
    menuToEndLine(state, root / "names.db");
}

void BM_Yardstick_Names(benchmark::State& state) {
    freexlOn(state, root / "names.db");
}

void BM_StartImport_Names(benchmark::State& state) {
    pressStartImport(state, root / "names.db");
}

void BM_PredictImport_Names(benchmark::State& state) {
    predictOn(state, root / "names.db");
}

// A copy of a file with the word index made in it: its triggers then index every line an import adds.
void copyWithWordIndex(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to);
    sqlite3* c = nullptr;
    sqlite3_open(to.c_str(), &c);
    jov::buildWordIndex(c);
    sqlite3_close(c);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    workbook = argc > 1 ? argv[1] : "";

    root = fs::temp_directory_path() / ("import_bench_" + std::to_string(getpid()));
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
    std::printf("workbook: %s, %.1f MB\n", workbook.c_str(), double(fs::file_size(workbook)) / 1e6);
    jov::createIndexDatabase(root / "empty.db");
    makeHandMadeDatabase(root / "hand_made.db");
    copyWithWordIndex(root / "empty.db", root / "empty_words.db");
    makeNamesDatabase(root / "names.db");
    copyWithWordIndex(root / "hand_made.db", root / "hand_made_words.db");

    const std::pair<const char*, void (*)(benchmark::State&)> figures[] = {
        {"BM_Import_Program", BM_Import_Program},
        {"BM_ShowImportWindow", BM_ShowImportWindow},
        {"BM_ReadAndPaintPreview", BM_ReadAndPaintPreview},
        {"BM_MenuToEndLine_OurSchema", BM_MenuToEndLine_OurSchema},
        {"BM_MenuToEndLine_KeysOnly", BM_MenuToEndLine_KeysOnly},
        {"BM_MenuToEndLine_Names", BM_MenuToEndLine_Names},
        {"BM_Yardstick_Names", BM_Yardstick_Names},
        {"BM_StartImport_Names", BM_StartImport_Names},
        {"BM_StartImport_OurSchema", BM_StartImport_OurSchema},
        {"BM_Yardstick_OurSchema", BM_Yardstick_OurSchema},
        {"BM_StartImport_KeysOnly", BM_StartImport_KeysOnly},
        {"BM_Yardstick_KeysOnly", BM_Yardstick_KeysOnly},
        {"BM_PredictImport", BM_PredictImport},
        {"BM_PredictImport_KeysOnly", BM_PredictImport_KeysOnly},
        {"BM_PredictImport_Names", BM_PredictImport_Names},
        {"BM_PredictImport_OurSchema_WordIndex", BM_PredictImport_OurSchema_WordIndex},
        {"BM_PredictImport_KeysOnly_WordIndex", BM_PredictImport_KeysOnly_WordIndex},
        {"BM_UndoImport", BM_UndoImport},
        {"BM_UndoImport_KeysOnly", BM_UndoImport_KeysOnly},
        {"BM_UndoImport_OurSchema_WordIndex", BM_UndoImport_OurSchema_WordIndex},
        {"BM_UndoImport_KeysOnly_WordIndex", BM_UndoImport_KeysOnly_WordIndex},
        {"BM_StartImport_OurSchema_WordIndex", BM_StartImport_OurSchema_WordIndex},
        {"BM_StartImport_KeysOnly_WordIndex", BM_StartImport_KeysOnly_WordIndex},
        {"BM_Yardstick_OurSchema_WordIndex", BM_Yardstick_OurSchema_WordIndex},
        {"BM_Yardstick_KeysOnly_WordIndex", BM_Yardstick_KeysOnly_WordIndex},
        {"BM_IndexNewLines_OurSchema_RawSqlite", BM_IndexNewLines_OurSchema_RawSqlite},
        {"BM_IndexNewLines_KeysOnly_RawSqlite", BM_IndexNewLines_KeysOnly_RawSqlite},
    };
    for (auto [name, run] : figures)
        benchmark::RegisterBenchmark(name, run)
            ->Iterations(1)
            ->Repetitions(kRounds)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    jov::bench::runBenchmarks({{"BM_MenuToEndLine_OurSchema", "BM_Yardstick_OurSchema", 1.4},
                               {"BM_MenuToEndLine_KeysOnly", "BM_Yardstick_KeysOnly", 1.4},
                               {"BM_MenuToEndLine_Names", "BM_Yardstick_Names", 1.4},
                               {"BM_StartImport_Names", "BM_Yardstick_Names", 1.2},
                               {"BM_StartImport_OurSchema", "BM_Yardstick_OurSchema", 1.2},
                               {"BM_StartImport_KeysOnly", "BM_Yardstick_KeysOnly", 1.2},
                               {"BM_StartImport_OurSchema_WordIndex", "BM_Yardstick_OurSchema_WordIndex", 1.2},
                               {"BM_StartImport_KeysOnly_WordIndex", "BM_Yardstick_KeysOnly_WordIndex", 1.2},
                               {"BM_StartImport_OurSchema_WordIndex", "BM_StartImport_OurSchema", 1.25},
                               {"BM_StartImport_KeysOnly_WordIndex", "BM_StartImport_KeysOnly", 1.3},
                               {"BM_UndoImport_OurSchema_WordIndex", "BM_UndoImport", 0},
                               {"BM_UndoImport_KeysOnly_WordIndex", "BM_UndoImport_KeysOnly", 0},
                               // The share above, beside the press without the triggers: over 0.25, no
                               // way of indexing the new lines meets the goal of the two lines above.
                               {"BM_IndexNewLines_OurSchema_RawSqlite", "BM_StartImport_OurSchema", 0.25},
                               {"BM_IndexNewLines_KeysOnly_RawSqlite", "BM_StartImport_KeysOnly", 0.25}},
                              "median");
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
    return 0;
}
