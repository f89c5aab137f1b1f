#pragma once
// The query result printed as a table: a heading with the query's criteria, then line, issue,
// year, month, page, author, subject and title of every row in the dataset's order, the title row
// repeated on every page and the pages numbered; or the rows of another window (the findings of the
// checks) in columns of its own. It paints on any paged device: the printer the print dialog set up,
// or a PDF file.

#include "db/dataset.h"
#include "query/query_criteria.h"
#include "query/query_operator.h"
#include "shell/rows_output.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFontMetricsF;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;
class QRectF;
class QTextLayout;

namespace jov::query {

// Told now and then how far the print has come, in steps of a total; returns false to cancel it.
using PrintProgress = std::function<bool(int done, int total)>;

// Each criterion that is not empty as its label and its text ("Author(s): Pike"), in the order of
// the criteria, joined by the operator ("AND" or "OR"); the words looked for in quotes. The Issue
// text is shown as the caller gives it: as the user typed it. No criterion at all reads
// "Every article (no criteria)".
std::string criteriaHeading(const Criteria& criteria, const QueryOperator& op);

// What a print shows: the heading under the program's name, the count of rows ("12 articles"), and
// the columns, each with its share of the page's width.
struct PrintedTable {
    std::string heading;
    std::vector<OutputColumn> columns;
    std::string one, many;
};

// Paints the dataset's rows on device, which must be ready to paint (a printer set up, or a PDF
// writer). Returns the number of pages, or 0 when progress cancelled the print; what was painted
// until then is ended there.
int printResult(QPagedPaintDevice& device, const Dataset& dataset, const std::string& heading,
                const PrintProgress& progress = {});
// The same for rows of any columns, as table gives them.
int printTable(QPagedPaintDevice& device, const Dataset& dataset, const PrintedTable& table,
               const PrintProgress& progress = {});

// The width of each printed column on a page of pageWidth: its share of the page, and never less
// than its title needs in the bold font of the title row, with padding on both sides.
std::vector<double> printedColumnWidths(double pageWidth, const QFontMetricsF& bold, double padding);
std::vector<double> printedColumnWidths(const std::vector<OutputColumn>& columns, double pageWidth,
                                        const QFontMetricsF& bold, double padding);

// One cell of the print: its text laid out once, at its column's width on the device, left and top
// aligned and wrapped at words as QPainter::drawText lays out a text in a rectangle; the layout
// measures the cell's row and then paints it, its text shaped once. A text that the layout would not
// show as drawText does (a control character, a word wider than the column, more lines than the
// limit, a text written from right to left) is measured and painted by drawText itself, clipped to
// its cell.
class PrintedCell {
public:
    // keep: the layout is kept to be painted; otherwise only its height, and paint lays it out again.
    PrintedCell(const QString& text, const QFont& font, const QPaintDevice* device, double width, double limit,
                bool keep = true);
    PrintedCell(PrintedCell&&) noexcept;
    PrintedCell& operator=(PrintedCell&&) noexcept;
    ~PrintedCell();

    // The height of its lines, at most limit.
    double height() const { return height_; }
    // Paints the text at the cell's top left, as drawText(cell, Qt::AlignLeft | Qt::AlignTop |
    // Qt::TextWordWrap, text) paints it in the cell's font.
    void paint(QPainter& painter, const QRectF& cell) const;

private:
    QString text_;
    QFont font_;
    const QPaintDevice* device_ = nullptr;
    double width_ = 0;
    double height_ = 0;
    bool laidOut_ = false;                // painted by its layout (kept, or made again)
    std::unique_ptr<QTextLayout> layout_; // the kept layout
};

struct PrintOutcome {
    enum class Status { Printed, Cancelled, Failed };
    Status status = Status::Printed;
    int pages = 0;
    std::string failure; // why it failed, for the user
};

// Prints the rows on the printer as its dialog set it up. "Print to PDF" writes the file under a
// temporary name beside it (shell/replace_file.h), which takes the file's name only once it is
// whole: a cancel or a failure (a full disk) leaves an earlier file at that name as it was, and no
// partial file. A name that something other than a file holds is refused, as an export refuses it.
PrintOutcome printResults(QPrinter& printer, const Dataset& dataset, const std::string& heading,
                          const PrintProgress& progress = {});
PrintOutcome printResults(QPrinter& printer, const Dataset& dataset, const PrintedTable& table,
                          const PrintProgress& progress = {});

} // namespace jov::query
