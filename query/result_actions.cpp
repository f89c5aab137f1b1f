/*
 * Takes a window's result through its dialogs to a file or a printer. Both functions follow one
 * path: ask for the target and return if the user cancels, run the work under a progress dialog
 * whose answer decides whether it goes on, take that dialog down, then report. A failure goes to
 * an error box and a success to the caller's tell; a cancelled run says nothing.
 */
#include "query/result_actions.h"

#include "query/result_print.h"
#include "shell/desktop.h"
#include "shell/paths.h"

#include <QDir>
#include <QPrinter>

#include <filesystem>

namespace jov::query {

void exportWithDialog(QWidget* parent, const Dataset& rows, const std::vector<ExportColumn>& columns,
                      const QString& progressTitle, const TellDone& tell, const QString& name) {
    const QString xlsx = QString::fromUtf8(xlsxFilter.data(), xlsxFilter.size());
    const QString csv = QString::fromUtf8(csvFilter.data(), csvFilter.size());
    // Starts as the workbook filter. The dialog gets its address, and the value left there decides
    // the format when the chosen name ends in neither .xlsx nor .csv.
    QString filter = xlsx;
    // The folder goes to the dialog by its bytes, and comes back so, whatever its name's encoding.
    const std::filesystem::path folder = std::filesystem::current_path();
    const QString chosen =
        Desktop::current().saveFileName(parent, QStringLiteral("Export results"), toQString(folder / toPath(name)),
                                        xlsx + QStringLiteral(";;") + csv, &filter);
    if (chosen.isEmpty())
        return;
    const ExportTarget target = exportTarget(dialogPath(chosen, folder), filter.toStdString());

    // Shown only when the export takes longer than half a second.
    auto progress = Desktop::current().progress(parent, {progressTitle, false, 500});
    const ExportOutcome outcome = exportResult(rows, columns, target.path, target.format, [&](int done, int count) {
        return progress->tell(QStringLiteral("Exporting the results\u2026"), done, count);
    });
    // The progress dialog goes before any error or message comes up, so that it does not stand
    // beside them.
    progress.reset();
    const QString file = QDir::toNativeSeparators(toQString(target.path));
    if (outcome.status == ExportOutcome::Status::Failed)
        Desktop::current().error(QStringLiteral("The results could not be exported to \"%1\": %2.")
                                     .arg(file, QString::fromStdString(outcome.failure)));
    if (outcome.status != ExportOutcome::Status::Written)
        return;
    // Only a written export gets here: a cancelled one has returned silently, a failed one after
    // its error box.
    const int count = rows.recordCount();
    tell(QStringLiteral("%1 %2 exported to ").arg(count).arg(count == 1 ? "row" : "rows"), file);
    if (!outcome.cutRows.empty())
        Desktop::current().message(QString::fromStdString(cutRowsMessage(outcome.cutRows)));
}

void printWithDialog(QWidget* parent, const Dataset& rows, const std::string& heading, const QString& docName,
                     const QString& progressTitle, const TellDone& tell) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(docName);
    if (!Desktop::current().setUpPrinter(parent, printer))
        return;
    auto progress = Desktop::current().progress(parent, {progressTitle, false, 500});
    const PrintOutcome outcome = printResults(printer, rows, heading, [&](int done, int steps) {
        return progress->tell(QStringLiteral("Printing the results\u2026"), done, steps);
    });
    progress.reset();
    // A PDF printer with a file name is reported by that file's path, any other by the printer's
    // name.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const QString where = toFile ? toQString(dialogPath(printer.outputFileName(), std::filesystem::current_path()))
                                 : printer.printerName();
    if (outcome.status == PrintOutcome::Status::Failed)
        Desktop::current().error(QStringLiteral("The results could not be printed to \"%1\": %2.")
                                     .arg(where, QString::fromStdString(outcome.failure)));
    else if (outcome.status == PrintOutcome::Status::Printed)
        tell(QStringLiteral("%1 %2 printed to ").arg(outcome.pages).arg(outcome.pages == 1 ? "page" : "pages"), where);
}

} // namespace jov::query
