/*
 * Prints a query result as a table in two passes. printResult first turns every row into cell
 * texts, measures the heights and fixes where each page starts; then it paints page by page with
 * those same heights. rowHeight and paintRow share one Grid and one set of text flags, so that
 * what was measured is what is drawn. A printer that does not start or refuses a page ends the
 * printing with an exception. criteriaHeading puts the criteria into words for the heading.
 */
#include "query/result_print.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace jov::query {

namespace {

// The shares add up to 1.00, and the columns are laid side by side from them. Widening one means
// narrowing another, or the table runs past the page's edge.
struct PrintedColumn {
    const char* field;
    const char* title;
    double share; // of the page's width
};
// The short columns hold their widest values on one line at the print's font: a line 200000, an
// issue 188.5, the year "Issued", "September" and a page 1234.
constexpr PrintedColumn printedColumns[] = {
    {"line", "Line", 0.07},       {"issue", "Issue", 0.055},        {"year", "Year", 0.06},
    {"month", "Month", 0.1},      {"page", "Page", 0.045},          {"author_name", "Author(s)", 0.17},
    {"subject", "Subject", 0.17}, {"article_title", "Title", 0.33},
};

// A cell shows the beginning of a long value, in at most this many lines.
constexpr qsizetype cellTextLimit = 400;
// This limit also bounds a row's height, so that one long value cannot fill a page.
constexpr int cellLineLimit = 6;

// Used for measuring and for drawing alike: with different flags the lines would break differently
// and the heights would no longer fit.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The ellipsis marks a cut value. A text of exactly 400 stays whole; one of 401 becomes 400 and
// the ellipsis.
QString cellText(const Value& v) {
    QString text = QString::fromStdString(displayText(v));
    return text.size() > cellTextLimit ? text.left(cellTextLimit) + QChar(0x2026) : text;
}

// The size is in points, so the print has the same size on paper whatever the device's resolution.
QFont fontOf(double points, bool bold) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One row of cells: where each column starts and how wide it is, in device units.
struct Grid {
    std::vector<double> left;
    std::vector<double> width;
    // Kept free on all four sides of a cell, so the text's width is the column's width less twice
    // this.
    double padding = 0;
};

// The tallest cell decides. Starting from one line keeps a row of empty cells visible. With a line
// spacing of 10 and a padding of 2, three lines give 34, and ten lines are held to six and give
// 64.
double rowHeight(const QFontMetricsF& metrics, const Grid& grid, const std::vector<QString>& cells) {
    double height = metrics.lineSpacing();
    const double limit = metrics.lineSpacing() * cellLineLimit;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const QRectF room(0, 0, grid.width[c] - 2 * grid.padding, limit);
        // The rectangle returned can be taller than room, which is why the limit is applied again
        // at the end.
        height = std::max(height, metrics.boundingRect(room, textFlags, cells[c]).height());
    }
    return std::min(height, limit) + 2 * grid.padding;
}

void paintRow(QPainter& painter, const Grid& grid, double top, double height, const std::vector<QString>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const QRectF cell(grid.left[c] + grid.padding, top + grid.padding, grid.width[c] - 2 * grid.padding,
                          height - 2 * grid.padding);
        painter.save();
        // Without the clip, lines beyond the limit, or a word too long to break, would run into
        // the neighbouring cells. restore() lifts it before the next cell.
        painter.setClipRect(cell);
        painter.drawText(cell, textFlags, cells[c]);
        painter.restore();
    }
}

} // namespace

// Takes the operator's name and not its joining word, so the case is the same however the state
// was reached: Issue: 188 OR Words: "wing".
std::string criteriaHeading(const Criteria& criteria, const QueryOperator& op) {
    // Pointers to the criteria's own strings, so that the loop can tell which criterion it has by
    // its address.
    const std::pair<const char*, const std::string*> labelled[] = {
        {"Line:", &criteria.line},       {"Issue:", &criteria.issue},       {"Year:", &criteria.year},
        {"Month:", &criteria.month},     {"Page:", &criteria.page},         {"Author(s):", &criteria.author_name},
        {"Subject:", &criteria.subject}, {"Key word:", &criteria.key_word}, {"Article title:", &criteria.article_title},
        {"Notes:", &criteria.notes},     {"Words:", &criteria.words},
    };
    std::string heading;
    for (const auto& [label, text] : labelled) {
        if (text->empty())
            continue;
        if (!heading.empty())
            heading += ' ' + std::string(op.name()) + ' ';
        // A memo's lines read as one line in the heading.
        std::string shown = QString::fromStdString(*text).simplified().toStdString();
        // The address is compared, not the text: the same word entered in Notes stays without
        // quotes.
        if (text == &criteria.words)
            shown = '"' + shown + '"';
        heading += std::string(label) + ' ' + shown;
    }
    return heading.empty() ? "Every article (no criteria)" : heading;
}

int printResult(QPagedPaintDevice& device, const Dataset& dataset, const std::string& heading) {
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The printer could not be started.");
    const QFont body = fontOf(9, false);
    const QFont bold = fontOf(9, true);
    const QFont title = fontOf(13, true);
    // Measured for the device: the screen's metrics would give wrong heights at a printer's
    // resolution.
    const QFontMetricsF bodyMetrics(body, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    const QFontMetricsF titleMetrics(title, &device);
    const double pageWidth = device.width();
    const double pageHeight = device.height();

    Grid grid;
    grid.padding = bodyMetrics.height() * 0.2;
    double x = 0;
    std::vector<QString> titles;
    std::vector<int> fields;
    for (const PrintedColumn& c : printedColumns) {
        grid.left.push_back(x);
        grid.width.push_back(pageWidth * c.share);
        x += pageWidth * c.share;
        titles.push_back(QString::fromUtf8(c.title));
        // A field that the dataset lacks has a negative index; its column is printed with its
        // title and empty cells.
        fields.push_back(dataset.fieldIndex(c.field));
    }

    const QString headingText = QString::fromStdString(heading);
    const int rows = dataset.recordCount();
    const QString countText = QStringLiteral("%1 %2").arg(rows).arg(rows == 1 ? "article" : "articles");
    const double titleHeight = titleMetrics.lineSpacing();
    const double headingHeight =
        bodyMetrics.boundingRect(QRectF(0, 0, pageWidth, pageHeight / 3), textFlags, headingText).height();
    // Below the title and the heading come two lines: the count of articles and a blank one.
    const double firstTop = titleHeight + headingHeight + bodyMetrics.lineSpacing() * 2;
    const double headerHeight = rowHeight(boldMetrics, grid, titles);
    const double footerHeight = bodyMetrics.lineSpacing() * 2;
    // Two lines are kept free at the foot: the page number stands in the lower, the upper parts it
    // from the table.
    const double bottom = pageHeight - footerHeight;

    // The rows' cells and heights first, so that every page can say how many pages there are.
    std::vector<std::vector<QString>> cells(static_cast<std::size_t>(rows));
    std::vector<double> heights(static_cast<std::size_t>(rows));
    std::vector<int> pageStarts{0};
    // The first page loses the room of the heading; the later ones start with the column titles
    // alone.
    double y = firstTop + headerHeight;
    for (int row = 0; row < rows; ++row) {
        auto& rowCells = cells[static_cast<std::size_t>(row)];
        for (int field : fields)
            rowCells.push_back(field < 0 ? QString() : cellText(dataset.value(row, field)));
        const double h = rowHeight(bodyMetrics, grid, rowCells);
        heights[static_cast<std::size_t>(row)] = h;
        // A row that does not fit moves whole to the next page. The second test concerns row 0: if
        // a long heading left no room for it, 0 would be listed twice and the first page would
        // hold no rows.
        if (y + h > bottom && row > pageStarts.back()) {
            pageStarts.push_back(row);
            y = headerHeight;
        }
        y += h;
    }
    // At least 1: a result without rows still prints its heading and column titles.
    const int pages = static_cast<int>(pageStarts.size());

    // A line of 1/150 inch, but at least one device unit: 4 at 600 dpi, and 1 at 96 dpi, where the
    // division gives 0.64.
    const QPen rule(Qt::black, std::max(1.0, device.logicalDpiY() / 150.0));
    for (int page = 0; page < pages; ++page) {
        // begin() has already opened the first page; asking for one there would leave a blank
        // sheet in front.
        if (page > 0 && !device.newPage())
            throw std::runtime_error("The printer refused a new page.");
        double top = 0;
        if (page == 0) {
            painter.setFont(title);
            painter.drawText(QRectF(0, 0, pageWidth, titleHeight), textFlags, QStringLiteral("Jovabench index"));
            painter.setFont(body);
            painter.drawText(QRectF(0, titleHeight, pageWidth, headingHeight), textFlags, headingText);
            painter.drawText(QRectF(0, titleHeight + headingHeight, pageWidth, bodyMetrics.lineSpacing()), textFlags,
                             countText);
            top = firstTop;
        }
        painter.setFont(bold);
        paintRow(painter, grid, top, headerHeight, titles);
        top += headerHeight;
        painter.setPen(rule);
        painter.drawLine(QPointF(0, top), QPointF(pageWidth, top));
        painter.setFont(body);
        // A page ends where the next one starts. With starts 0, 40 and 85 and 120 rows, the second
        // page paints rows 40 to 84 and the last one rows 85 to 119.
        const int end = page + 1 < pages ? pageStarts[static_cast<std::size_t>(page) + 1] : rows;
        for (int row = pageStarts[static_cast<std::size_t>(page)]; row < end; ++row) {
            const double h = heights[static_cast<std::size_t>(row)];
            paintRow(painter, grid, top, h, cells[static_cast<std::size_t>(row)]);
            top += h;
        }
        // Placed from the page's foot and not from top, so that it stands at the same height on a
        // page that is not full.
        painter.drawText(QRectF(0, pageHeight - bodyMetrics.lineSpacing(), pageWidth, bodyMetrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    // Finishes the document before the count is returned; when an exception leaves earlier, the
    // painter's destructor does it.
    painter.end();
    return pages;
}

} // namespace jov::query
