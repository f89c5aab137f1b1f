#pragma once
// Rows of a window written to a workbook or a CSV file, or printed, as the query window's result is:
// the save dialog, a progress dialog for a long one, the message naming the rows that a workbook cut,
// an error naming the file, the print dialog and the printed table. The writers live in the query
// window's layer; start-up hands them in here, so that a window of another layer (the check of the
// index) reaches them as the window links reach another window.

#include "db/dataset.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace jov {

struct OutputColumn {
    std::string field; // the dataset's field, matched without regard to case
    std::string title;
    int width = 64;   // pixels, as the grid shows it: the workbook's column width
    double share = 0; // of the printed page's width
};

struct RowsOutput {
    QWidget* parent = nullptr;
    const Dataset* rows = nullptr;
    // The columns exported and printed; for a print, none stands for the query result's own.
    std::vector<OutputColumn> columns;
    QString title;            // the progress dialog's
    QString fileName;         // that the save dialog offers, in the working folder
    QString docName;          // the print job's, which "Print to PDF" offers as the file's name too
    std::string heading;      // printed under the program's name
    std::string one, many;    // the printed count: "1 article", "12 articles"
    QString what = "results"; // how the messages name them: "The results could not be exported …"
};

// What was written or printed, and to where, for the window's message: «27 rows exported to »,
// «/home/ann/r.xlsx».
struct OutputDone {
    QString what;
    QString where;
};

// Each shows its dialogs through the desktop and tells a failure by its error report. nullopt when
// the user cancelled, or it failed.
using RowsOutputWay = std::function<std::optional<OutputDone>(const RowsOutput&)>;

// Set by start-up.
void setRowsOutput(RowsOutputWay exportRows, RowsOutputWay printRows);

// Throw std::runtime_error with the reason when start-up set no way.
std::optional<OutputDone> exportRows(const RowsOutput& output);
std::optional<OutputDone> printRows(const RowsOutput& output);

} // namespace jov
