#pragma once
// A result written to a file or printed from a window, as every window with a result does it: the
// save dialog (a workbook or a CSV file), a progress dialog for a long export or print, an error
// naming the file or the printer, a message naming the rows a workbook cut, and a word of what was
// done for the window's own message line. The query window's result and the Find window's articles
// both go through here.

#include "db/dataset.h"
#include "query/result_export.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace jov::query {

// What was done and where, for the window to say: «27 rows exported to » and the file's path,
// «2 pages printed to » and the file or the printer.
using TellDone = std::function<void(const QString& what, const QString& where)>;

// The save dialog offers name in the working folder; nothing is written when it is cancelled.
void exportWithDialog(QWidget* parent, const Dataset& rows, const std::vector<ExportColumn>& columns,
                      const QString& progressTitle, const TellDone& tell,
                      const QString& name = QStringLiteral("JOV_results.xlsx"));

// docName is also the name "Print to PDF" offers for the file.
void printWithDialog(QWidget* parent, const Dataset& rows, const std::string& heading, const QString& docName,
                     const QString& progressTitle, const TellDone& tell);

} // namespace jov::query
