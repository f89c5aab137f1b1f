/*
 * Takes a window's rows through a dialog to a file or a printer and reports how it went. Both
 * functions run in the same order: ask where the output goes, do the work while a progress dialog
 * can cancel it, close that dialog, then tell the user. A failure is shown here as an error; a
 * dismissed dialog or a cancel stays silent. The caller gets a value only when the output is
 * complete, in two parts: the sentence's beginning and the name of the place.
 */
#include "query/result_output.h"

#include "query/result_export.h"
#include "query/result_print.h"
#include "shell/desktop.h"
#include "shell/paths.h"

#include <QDir>
#include <QPrinter>

#include <filesystem>

namespace jov::query {

std::optional<OutputDone> exportWithDialog(const RowsOutput& output) {
    const QString xlsx = QString::fromUtf8(xlsxFilter.data(), xlsxFilter.size());
    const QString csv = QString::fromUtf8(csvFilter.data(), csvFilter.size());
    // Set before the dialog, which gets its address; exportTarget falls back on it when the chosen
    // name has no known extension, so "result" under the CSV filter becomes result.csv.
    QString filter = xlsx;
    // The folder goes to the dialog by its bytes, and comes back so, whatever its name's encoding.
    const std::filesystem::path folder = std::filesystem::current_path();
    const QString chosen = Desktop::current().saveFileName(output.parent, QStringLiteral("Export ") + output.what,
                                                           toQString(folder / toPath(output.fileName)),
                                                           xlsx + QStringLiteral(";;") + csv, &filter);
    if (chosen.isEmpty())
        return std::nullopt;
    const ExportTarget target = exportTarget(dialogPath(chosen, folder), filter.toStdString());

    std::vector<ExportColumn> columns;
    // The share of the page width is left out, since only printing uses it.
    for (const OutputColumn& c : output.columns)
        columns.push_back({c.field, c.title, c.width});
    // Shown only when the export takes longer than half a second.
    auto progress = Desktop::current().progress(output.parent, {output.title, false, 500});
    const ExportOutcome outcome =
        exportResult(*output.rows, columns, target.path, target.format, [&](int done, int rows) {
            return progress->tell(QStringLiteral("Exporting the %1\u2026").arg(output.what), done, rows);
        });
    // Closed before an error or a message can appear.
    progress.reset();
    const QString name = QDir::toNativeSeparators(toQString(target.path));
    if (outcome.status == ExportOutcome::Status::Failed)
        Desktop::current().error(QStringLiteral("The %1 could not be exported to \"%2\": %3.")
                                     .arg(output.what, name, QString::fromStdString(outcome.failure)));
    if (outcome.status != ExportOutcome::Status::Written)
        return std::nullopt;
    const int rows = output.rows->recordCount();
    OutputDone done{QStringLiteral("%1 %2 exported to ").arg(rows).arg(rows == 1 ? "row" : "rows"), name};
    // The file is complete even so; the numbers count the title row, so the first data row is 2.
    if (!outcome.cutRows.empty())
        Desktop::current().message(QString::fromStdString(cutRowsMessage(outcome.cutRows)));
    return done;
}

std::optional<OutputDone> printWithDialog(const RowsOutput& output) {
    QPrinter printer(QPrinter::HighResolution);
    // Also the name "Print to PDF" offers for the file.
    printer.setDocName(output.docName);
    if (!Desktop::current().setUpPrinter(output.parent, printer))
        return std::nullopt;
    auto progress = Desktop::current().progress(output.parent, {output.title, false, 500});
    // Steps, not rows: each row is measured and then painted, so 300 rows are told out of 600.
    auto tell = [&](int done, int steps) {
        return progress->tell(QStringLiteral("Printing the %1\u2026").arg(output.what), done, steps);
    };
    // Without columns of its own the output prints as the article table, which brings its own
    // titles and shares.
    const PrintOutcome outcome =
        output.columns.empty()
            ? printResults(printer, *output.rows, output.heading, tell)
            : printResults(printer, *output.rows, PrintedTable{output.heading, output.columns, output.one, output.many},
                           tell);
    progress.reset();
    // The same test by which printResults chooses between a PDF file and a printer's job, so the
    // name told is where the pages went.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const QString where = toFile ? toQString(dialogPath(printer.outputFileName(), std::filesystem::current_path()))
                                 : printer.printerName();
    if (outcome.status == PrintOutcome::Status::Failed)
        Desktop::current().error(QStringLiteral("The %1 could not be printed to \"%2\": %3.")
                                     .arg(output.what, where, QString::fromStdString(outcome.failure)));
    if (outcome.status != PrintOutcome::Status::Printed)
        return std::nullopt;
    return OutputDone{QStringLiteral("%1 %2 printed to ").arg(outcome.pages).arg(outcome.pages == 1 ? "page" : "pages"),
                      where};
}

} // namespace jov::query
