#pragma once
// A result written to a file or printed from a window, as every window with a result does it: the
// save dialog (a workbook or a CSV file), a progress dialog for a long export, a message naming the
// rows a workbook cut and an error naming the file; the print dialog and the printed table. The
// query window's result and the Find window's articles both go through here.

#include "db/dataset.h"
#include "query/result_export.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace jov::query {

// The save dialog offers name in the working folder; nothing is written when it is cancelled.
void exportWithDialog(QWidget* parent, const Dataset& rows, const std::vector<ExportColumn>& columns,
                      const QString& progressTitle, const QString& name = QStringLiteral("JOV_results.xlsx"));

// docName is also the name "Print to PDF" offers for the file.
void printWithDialog(QWidget* parent, const Dataset& rows, const std::string& heading, const QString& docName);

} // namespace jov::query
