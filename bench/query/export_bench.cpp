// The query result written out, each figure beside the same work done with the plain library on the
// same values, in one run:
//   1. every row to a workbook, against libxlsxwriter writing the values alone (goal: at most 1.2x);
//   2. every row to a CSV file, against fwrite of the values' texts (goal: at most 1.2x);
//   3. the first 300 rows in line order printed to a PDF file as "Print to PDF" prints them, against
//      QPainter and QTextLayout drawing the same texts wrapped in their columns under a bold title row
//      on every page (goal: at most 1.3x); and, without a goal, against the lighter work of drawing
//      the texts one line each in a grid of equal columns.
// On the benchmark index our schema makes and on one made by hand with its keys only (loose declared
// types, an inner-join view, no index beyond the keys: bench/common/plain_sqlite.h), at 200,000 lines
// and at 1,000,000. Each benchmark's name ends in its file and size: --benchmark_filter=/200000 runs
// the smaller alone. Each time is the best of several repetitions.
// Run by hand: export_bench [Google Benchmark's flags] [FOLDER] (the index is made there when it is
// missing; without a folder, in a temporary one).

#include "bench/common/plain_sqlite.h"
#include "bench/common/yardstick.h"
#include "db/table_dataset.h"
#include "db/tools/demo_index.h"
#include "query/result_export.h"
#include "query/result_print.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kRuns = 5;
std::filesystem::path folder;

// The results of one file, read as the query window reads them: every row, and the first 300 for the
// print, with every row's values in the exported columns for the yardsticks. One file's are held at a
// time, the benchmarks of a file running one after the other.
struct Results {
    std::filesystem::path file;
    jov::TableDataset everyRow{"Sqlite3DS_v_jov_idx"};
    jov::TableDataset threeHundred{"Sqlite3DS_v_jov_idx"};
    std::vector<std::vector<jov::Value>> plainValues;
};
std::unique_ptr<Results> held;
Results& results(int lines, const std::string& shape);

// The query window's export columns: the line, then the grid's columns.
const std::vector<jov::query::ExportColumn> columns = {
    {"line", "line", 45},        {"issue", "issue", 45},        {"year", "year", 45},
    {"month", "month", 120},     {"page", "page", 45},          {"author_name", "author_name", 200},
    {"subject", "subject", 200}, {"key_word", "key_word", 200}, {"article_title", "article_title", 200},
    {"notes", "notes", 200},
};

void exportTo(benchmark::State& state, jov::query::ExportFormat format, const char* name, int lines,
              const std::string& shape) {
    const Results& r = results(lines, shape);
    for (auto _ : state) {
        const auto outcome = jov::query::exportResult(r.everyRow, columns, folder / name, format);
        if (outcome.status != jov::query::ExportOutcome::Status::Written)
            throw std::runtime_error(outcome.failure);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(folder / name) / 1000000) + " MB");
}

void BM_Xlsx_Export(benchmark::State& state, int lines, std::string shape) {
    exportTo(state, jov::query::ExportFormat::Xlsx, "export.xlsx", lines, shape);
}

void BM_Xlsx_Libxlsxwriter(benchmark::State& state, int lines, std::string shape) {
    const std::vector<std::vector<jov::Value>>& plainValues = results(lines, shape).plainValues;
    const std::string path = (folder / "plain.xlsx").string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c].title.c_str(), nullptr);
        for (std::size_t r = 0; r < plainValues.size(); ++r)
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const jov::Value& v = plainValues[r][c];
                const auto row = static_cast<lxw_row_t>(r + 1);
                const auto col = static_cast<lxw_col_t>(c);
                if (const auto* i = std::get_if<std::int64_t>(&v))
                    worksheet_write_number(sheet, row, col, static_cast<double>(*i), nullptr);
                else if (const auto* d = std::get_if<double>(&v))
                    worksheet_write_number(sheet, row, col, *d, nullptr);
                else if (const auto* s = std::get_if<std::string>(&v))
                    worksheet_write_string(sheet, row, col, s->c_str(), nullptr);
            }
        workbook_close(book);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1000000) + " MB");
}

void BM_Csv_Export(benchmark::State& state, int lines, std::string shape) {
    exportTo(state, jov::query::ExportFormat::Csv, "export.csv", lines, shape);
}

void BM_Csv_Fwrite(benchmark::State& state, int lines, std::string shape) {
    const std::vector<std::vector<jov::Value>>& plainValues = results(lines, shape).plainValues;
    const std::string path = (folder / "plain.csv").string();
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        for (const auto& row : plainValues) {
            for (std::size_t c = 0; c < row.size(); ++c) {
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
        std::fclose(out);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1000000) + " MB");
}

// As the query window prints to the file that "Print to PDF" names.
void BM_Print300_Print(benchmark::State& state, int lines, std::string shape) {
    const jov::TableDataset& threeHundred = results(lines, shape).threeHundred;
    int pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((folder / "print.pdf").string()));
        const jov::query::PrintOutcome outcome =
            jov::query::printResults(printer, threeHundred, "Author(s): an OR Issue: between 2000 and 6000");
        if (outcome.status != jov::query::PrintOutcome::Status::Printed)
            throw std::runtime_error(outcome.failure);
        pages = outcome.pages;
    }
    state.SetLabel(std::to_string(pages) + " pages");
}

// The same list drawn with QPainter and QTextLayout alone: each cell's text wrapped at words in its
// column (the columns take the printed list's shares of the page), laid out once to measure its row
// and then drawn; the title row in bold at the top of every page, a rule under it, and the page's
// number at its foot.
void BM_Print300_QPainter(benchmark::State& state, int lines, std::string shape) {
    const jov::TableDataset* threeHundred = &results(lines, shape).threeHundred;
    constexpr int kColumns = 8;
    const char* const fields[kColumns] = {"line", "issue",       "year",    "month",
                                          "page", "author_name", "subject", "article_title"};
    const char* const titles[kColumns] = {"Line", "Issue", "Year", "Month", "Page", "Author(s)", "Subject", "Title"};
    const double shares[kColumns] = {0.07, 0.055, 0.06, 0.1, 0.045, 0.17, 0.17, 0.33};
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString((folder / "plain.pdf").string()));
        writer.setResolution(1200);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSizeF(9);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetricsF metrics(font, &writer);
        const double pad = metrics.height() * 0.2;
        const double tallest = metrics.lineSpacing() * 6;
        const double bottom = writer.height() - metrics.lineSpacing() * 2;
        double left[kColumns], width[kColumns];
        for (int c = 0; c < kColumns; ++c) {
            left[c] = c == 0 ? 0 : left[c - 1] + width[c - 1];
            width[c] = writer.width() * shares[c];
        }
        pages = 0;
        double y = 0;
        auto startPage = [&] {
            if (pages++ > 0)
                writer.newPage();
            painter.setFont(bold);
            double h = metrics.lineSpacing();
            for (int c = 0; c < kColumns; ++c) {
                QRectF drawn;
                painter.drawText(QRectF(left[c] + pad, pad, width[c] - 2 * pad, tallest), flags, titles[c], &drawn);
                h = std::max(h, drawn.height());
            }
            y = h + 2 * pad;
            painter.drawLine(QPointF(0, y), QPointF(writer.width(), y));
            painter.setFont(font);
            painter.drawText(QRectF(0, writer.height() - metrics.lineSpacing(), writer.width(), metrics.lineSpacing()),
                             Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Page %1").arg(pages));
        };
        startPage();
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        for (int r = 0; r < threeHundred->recordCount(); ++r) {
            std::optional<QTextLayout> cells[kColumns];
            double h = metrics.lineSpacing();
            for (int c = 0; c < kColumns; ++c) {
                QTextLayout& cell = cells[c].emplace(QString::fromStdString(jov::displayText(
                                                         threeHundred->value(r, threeHundred->fieldIndex(fields[c])))),
                                                     font, &writer);
                cell.setTextOption(wrap);
                cell.setCacheEnabled(true); // shaped once, for the measure and the drawing
                cell.beginLayout();
                double top = 0;
                for (QTextLine line = cell.createLine(); line.isValid(); line = cell.createLine()) {
                    line.setLineWidth(width[c] - 2 * pad);
                    line.setPosition(QPointF(0, top));
                    top += line.height();
                }
                cell.endLayout();
                h = std::max(h, top);
            }
            h = std::min(h, tallest) + 2 * pad;
            if (y + h > bottom)
                startPage();
            for (int c = 0; c < kColumns; ++c)
                cells[c]->draw(&painter, QPointF(left[c] + pad, y + pad));
            y += h;
        }
    }
    state.SetLabel(std::to_string(pages) + " pages");
}

// Lighter work than the print's, shown beside it without a goal: the same texts drawn one line each in
// a grid of equal columns, never wrapped, without a title row.
void BM_Print300_QPainterLines(benchmark::State& state, int lines, std::string shape) {
    const jov::TableDataset* threeHundred = &results(lines, shape).threeHundred;
    const char* const fields[] = {"line", "issue", "year", "month", "page", "author_name", "subject", "article_title"};
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString((folder / "plain_lines.pdf").string()));
        writer.setResolution(1200);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSizeF(9);
        painter.setFont(font);
        const double line = painter.fontMetrics().lineSpacing() * 1.4;
        const double cell = writer.width() / 8.0;
        double y = line;
        for (int r = 0; r < threeHundred->recordCount(); ++r) {
            if (y + line > writer.height()) {
                writer.newPage();
                y = line;
            }
            for (int c = 0; c < 8; ++c)
                painter.drawText(QPointF(c * cell, y), QString::fromStdString(jov::displayText(threeHundred->value(
                                                           r, threeHundred->fieldIndex(fields[c])))));
            y += line;
        }
    }
}

Results& results(int lines, const std::string& shape) {
    const std::filesystem::path dir =
        lines == jov::kBenchIndex.lines ? folder : folder / ("lines-" + std::to_string(lines));
    const std::filesystem::path schemaFile = dir / "JOV_idx.db";
    const std::filesystem::path file = shape == "Schema" ? schemaFile : dir / "keys_only" / "JOV_idx.db";
    if (held && held->file == file)
        return *held;
    held.reset();
    if (!std::filesystem::exists(schemaFile)) {
        std::printf("making the benchmark index at %s ...\n", schemaFile.c_str());
        std::filesystem::create_directories(dir);
        jov::makeDemoIndex(schemaFile, jov::benchIndex(lines));
    }
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(file.parent_path());
        jov::bench::makeKeysOnlyFile(schemaFile, file);
    }
    auto r = std::make_unique<Results>();
    r->file = file;
    for (jov::TableDataset* ds : {&r->everyRow, &r->threeHundred}) {
        ds->setFileName(file);
        ds->setTableName("v_jov_idx");
    }
    r->everyRow.setSql("select * from v_jov_idx order by line");
    r->everyRow.open();
    r->threeHundred.setSql("select * from v_jov_idx order by line limit 300");
    r->threeHundred.open();
    for (int row = 0; row < r->everyRow.recordCount(); ++row) {
        std::vector<jov::Value>& values = r->plainValues.emplace_back();
        for (const auto& c : columns)
            values.push_back(r->everyRow.value(row, r->everyRow.fieldIndex(c.field)));
    }
    if (r->everyRow.recordCount() < lines * 99 / 100 || r->threeHundred.recordCount() != 300)
        throw std::runtime_error(file.string() + ": only " + std::to_string(r->everyRow.recordCount()) + " rows");
    held = std::move(r);
    return *held;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    folder = std::filesystem::absolute(argc > 1 ? std::filesystem::path(argv[1])
                                                : std::filesystem::temp_directory_path() / "jov_export_bench");
    std::filesystem::create_directories(folder);
    try {
        std::vector<jov::bench::Figure> figures;
        for (int lines : jov::kBenchLines)
            for (const std::string shape : {"Schema", "KeysOnly"}) {
                const std::string tag = "_" + shape + "/" + std::to_string(lines);
                auto add = [&](const std::string& name, auto... args) {
                    jov::bench::bestOf(benchmark::RegisterBenchmark((name + tag).c_str(), args..., lines, shape),
                                       kRuns);
                };
                add("BM_Xlsx_Export", BM_Xlsx_Export);
                add("BM_Xlsx_Libxlsxwriter", BM_Xlsx_Libxlsxwriter);
                add("BM_Csv_Export", BM_Csv_Export);
                add("BM_Csv_Fwrite", BM_Csv_Fwrite);
                add("BM_Print300_Print", BM_Print300_Print);
                add("BM_Print300_QPainter", BM_Print300_QPainter);
                add("BM_Print300_QPainterLines", BM_Print300_QPainterLines);
                figures.push_back({"BM_Xlsx_Export" + tag, "BM_Xlsx_Libxlsxwriter" + tag, 1.2});
                figures.push_back({"BM_Csv_Export" + tag, "BM_Csv_Fwrite" + tag, 1.2});
                figures.push_back({"BM_Print300_Print" + tag, "BM_Print300_QPainter" + tag, 1.3});
                figures.push_back({"BM_Print300_Print" + tag, "BM_Print300_QPainterLines" + tag, 0});
            }
        jov::bench::runBenchmarks(figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    held.reset();
    return 0;
}
