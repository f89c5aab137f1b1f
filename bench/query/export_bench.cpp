// The query result written out, on the 200,000-line benchmark index, each figure beside the same
// work done with the plain library on the same values:
//   1. every row to a workbook, against libxlsxwriter writing the values alone (goal: under 3 s);
//   2. every row to a CSV file, against fwrite of the values' texts (goal: under 1 s);
//   3. a 300-row result printed to a PDF file, against QPainter drawing the same texts one line
//      each in a fixed grid (goal: under 2 s).
// Each time is the best of several repetitions.
// Run by hand: export_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/yardstick.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"
#include "query/result_export.h"
#include "query/result_print.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kRuns = 5;
// Set once by main before a benchmark runs. The outputs go here under fixed names, so each
// repetition overwrites the file of the one before.
std::filesystem::path folder;
// Borrowed from a dataset local to main's try block, so it is valid only while that block runs,
// which covers runBenchmarks.
jov::TableDataset* everyRow = nullptr;
jov::TableDataset* threeHundred = nullptr;
// Filled before timing starts, so the plain-library loops pay nothing for reading the dataset. The
// outer index is the row, the inner one follows the order of columns.
std::vector<std::vector<jov::Value>> plainValues; // everyRow's values in the exported columns

// The query window's export columns: the line, then the grid's columns.
const std::vector<jov::query::ExportColumn> columns = {
    {"line", "line", 45},        {"issue", "issue", 45},        {"year", "year", 45},
    {"month", "month", 120},     {"page", "page", 45},          {"author_name", "author_name", 200},
    {"subject", "subject", 200}, {"key_word", "key_word", 200}, {"article_title", "article_title", 200},
    {"notes", "notes", 200},
};

// Shared body of the workbook and CSV benchmarks. An outcome other than Written throws, so that a
// failed export never passes for a fast one.
void exportTo(benchmark::State& state, jov::query::ExportFormat format, const char* name) {
    for (auto _ : state) {
        const auto outcome = jov::query::exportResult(*everyRow, columns, folder / name, format);
        if (outcome.status != jov::query::ExportOutcome::Status::Written)
            throw std::runtime_error(outcome.failure);
    }
    // The division is between integers and drops the fraction: 12,900,000 bytes show as "12 MB",
    // and less than a million as "0 MB".
    state.SetLabel(std::to_string(std::filesystem::file_size(folder / name) / 1000000) + " MB");
}

void BM_Xlsx_Export(benchmark::State& state) {
    exportTo(state, jov::query::ExportFormat::Xlsx, "export.xlsx");
}

void BM_Xlsx_Libxlsxwriter(benchmark::State& state) {
    const std::string path = (folder / "plain.xlsx").string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory and flushes it when a
        // later one starts. Cells must therefore be written row by row, which is why the row loop
        // below is the outer one.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c].title.c_str(), nullptr);
        // Sheet row 0 holds the titles, so the value at r = 0 goes to sheet row 1.
        for (std::size_t r = 0; r < plainValues.size(); ++r)
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const jov::Value& v = plainValues[r][c];
                const auto row = static_cast<lxw_row_t>(r + 1);
                const auto col = static_cast<lxw_col_t>(c);
                // Worksheet numbers are doubles, hence the cast of integers. A value that is none
                // of the three types, such as a null, writes no cell.
                if (const auto* i = std::get_if<std::int64_t>(&v))
                    worksheet_write_number(sheet, row, col, static_cast<double>(*i), nullptr);
                else if (const auto* d = std::get_if<double>(&v))
                    worksheet_write_number(sheet, row, col, *d, nullptr);
                else if (const auto* s = std::get_if<std::string>(&v))
                    worksheet_write_string(sheet, row, col, s->c_str(), nullptr);
            }
        // Closing assembles the file on disk and frees the workbook, so it belongs inside the
        // timed loop, and book must not be used after it.
        workbook_close(book);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1000000) + " MB");
}

void BM_Csv_Export(benchmark::State& state) {
    exportTo(state, jov::query::ExportFormat::Csv, "export.csv");
}

// The texts go out as they are, with no title row and no quoting: this measures the bare cost of
// writing the bytes.
void BM_Csv_Fwrite(benchmark::State& state) {
    const std::string path = (folder / "plain.csv").string();
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        for (const auto& row : plainValues) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                // The comma comes before every field but the first, whatever the field holds, so
                // an empty value keeps its place: 1, null, 3 gives "1,,3".
                if (c > 0)
                    std::fputc(',', out);
                if (const auto* s = std::get_if<std::string>(&row[c]))
                    std::fwrite(s->data(), 1, s->size(), out);
                else if (const auto* i = std::get_if<std::int64_t>(&row[c]))
                    std::fprintf(out, "%lld", static_cast<long long>(*i));
                else if (const auto* d = std::get_if<double>(&row[c]))
                    std::fprintf(out, "%.17g", *d);
            }
            std::fwrite("\r\n", 1, 2, out);
        }
        // Closing flushes what stdio still buffers, so it is timed with the writes.
        std::fclose(out);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1000000) + " MB");
}

void BM_Print300_Print(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        // Made anew in each iteration, so the printer's setup counts in the time.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((folder / "print.pdf").string()));
        // The criteria text is only handed over to be printed. It selects nothing here: the 300
        // rows come from the limit in main's statement.
        pages = jov::query::printResult(printer, *threeHundred, "Author(s): an OR Issue: between 2000 and 6000");
    }
    state.SetLabel(std::to_string(pages) + " pages");
}

void BM_Print300_QPainter(benchmark::State& state) {
    const char* const fields[] = {"line", "issue", "year", "month", "page", "author_name", "subject", "article_title"};
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString((folder / "plain.pdf").string()));
        // Set before the painter and the measures below, because the font metrics and
        // writer.width() are in dots of this resolution.
        writer.setResolution(1200);
        // Declared after the writer, so it is destroyed first and ends the painting while its
        // device still exists.
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSizeF(9);
        painter.setFont(font);
        const double line = painter.fontMetrics().lineSpacing() * 1.4;
        const double cell = writer.width() / 8.0;
        // drawText takes y as the text's baseline, so the first row starts one line down; at 0 it
        // would stand above the page.
        double y = line;
        for (int r = 0; r < threeHundred->recordCount(); ++r) {
            // With a height of 1000 and a line of 300, rows are drawn at 300 and 600; at 900 the
            // sum is 1200, so a new page starts and y returns to 300.
            if (y + line > writer.height()) {
                writer.newPage();
                y = line;
            }
            // The count of 8 matches both the fields array and the divisor of cell; change the
            // three together.
            for (int c = 0; c < 8; ++c)
                painter.drawText(QPointF(c * cell, y), QString::fromStdString(jov::displayText(threeHundred->value(
                                                           r, threeHundred->fieldIndex(fields[c])))));
            y += line;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already in
    // the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Removes the flags it recognises from argv, so that argv[1] below can be the folder.
    benchmark::Initialize(&argc, argv);
    folder = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "jov_export_bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path indexFile = folder / "JOV_idx.db";
    // Only existence is tested: an index already in the folder is used as it stands, and must be
    // deleted to be made again.
    if (!std::filesystem::exists(indexFile)) {
        std::printf("making the benchmark index at %s ...\n", indexFile.c_str());
        jov::makeDemoIndex(indexFile, jov::kBenchIndex);
    }
    try {
        jov::TableDataset all("Sqlite3DS_v_jov_idx");
        all.setFileName(indexFile);
        all.setSql("select * from v_jov_idx order by line");
        all.open();
        everyRow = &all;
        jov::TableDataset some("Sqlite3DS_v_jov_idx");
        some.setFileName(indexFile);
        some.setSql("select * from v_jov_idx order by line limit 300");
        some.open();
        threeHundred = &some;
        // Looks up each field by name, so plainValues follows columns even if the view orders its
        // fields differently.
        for (int r = 0; r < all.recordCount(); ++r) {
            std::vector<jov::Value>& row = plainValues.emplace_back();
            for (const auto& c : columns)
                row.push_back(all.value(r, all.fieldIndex(c.field)));
        }
        std::printf("%d rows; %d rows to print\n", all.recordCount(), some.recordCount());

        // Registering runs nothing yet; runBenchmarks does. The names are repeated in its pairs
        // below, so a renamed benchmark must be renamed there too.
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_Xlsx_Export", BM_Xlsx_Export), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_Xlsx_Libxlsxwriter", BM_Xlsx_Libxlsxwriter), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_Csv_Export", BM_Csv_Export), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_Csv_Fwrite", BM_Csv_Fwrite), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_Print300_Print", BM_Print300_Print), kRuns);
        jov::bench::bestOf(benchmark::RegisterBenchmark("BM_Print300_QPainter", BM_Print300_QPainter), kRuns);
        // The goals are times (3 s, 1 s, 2 s), read from the table; the ratios show what our work
        // adds to the library's.
        jov::bench::runBenchmarks({{"BM_Xlsx_Export", "BM_Xlsx_Libxlsxwriter", 0},
                                   {"BM_Csv_Export", "BM_Csv_Fwrite", 0},
                                   {"BM_Print300_Print", "BM_Print300_QPainter", 0}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
