#include "query/result_actions.h"

#include "query/result_print.h"
#include "shell/desktop.h"
#include "shell/paths.h"

#include <QDir>
#include <QPrinter>

namespace jov::query {

void exportWithDialog(QWidget* parent, const Dataset& rows, const std::vector<ExportColumn>& columns,
                      const QString& progressTitle, const QString& name) {
    const QString xlsx = QString::fromUtf8(xlsxFilter.data(), xlsxFilter.size());
    const QString csv = QString::fromUtf8(csvFilter.data(), csvFilter.size());
    QString filter = xlsx;
    const QString chosen =
        Desktop::current().saveFileName(parent, QStringLiteral("Export results"), QDir::current().filePath(name),
                                        xlsx + QStringLiteral(";;") + csv, &filter);
    if (chosen.isEmpty())
        return;
    const ExportTarget target = exportTarget(toPath(chosen), filter.toStdString());

    // Shown only when the export takes longer than half a second.
    auto progress = Desktop::current().progress(parent, {progressTitle, false, 500});
    const ExportOutcome outcome = exportResult(rows, columns, target.path, target.format, [&](int done, int count) {
        return progress->tell(QStringLiteral("Exporting the results\u2026"), done, count);
    });
    progress.reset();
    const QString file = QDir::toNativeSeparators(toQString(target.path));
    if (outcome.status == ExportOutcome::Status::Failed)
        Desktop::current().error(QStringLiteral("The results could not be exported to \"%1\": %2.")
                                     .arg(file, QString::fromStdString(outcome.failure)));
    else if (!outcome.cutRows.empty())
        Desktop::current().message(QString::fromStdString(cutRowsMessage(outcome.cutRows)));
}

void printWithDialog(QWidget* parent, const Dataset& rows, const std::string& heading, const QString& docName) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(docName);
    if (!Desktop::current().setUpPrinter(parent, printer))
        return;
    printResult(printer, rows, heading);
}

} // namespace jov::query
