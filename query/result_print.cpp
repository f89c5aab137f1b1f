#include "query/result_print.h"

#include "shell/paths.h"
#include "shell/replace_file.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QIODevice>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QString>
#include <QTextLayout>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace jov::query {

namespace {

// The short columns hold their widest values on one line at the print's font: a line 200000, an
// issue 188.5, the year "Issued", "September" and a page 1234.
const std::vector<OutputColumn>& articleColumns() {
    static const std::vector<OutputColumn> columns = {
        {"line", "Line", 0, 0.07},       {"issue", "Issue", 0, 0.055},        {"year", "Year", 0, 0.06},
        {"month", "Month", 0, 0.1},      {"page", "Page", 0, 0.045},          {"author_name", "Author(s)", 0, 0.17},
        {"subject", "Subject", 0, 0.17}, {"article_title", "Title", 0, 0.33},
    };
    return columns;
}

PrintedTable articleTable(const std::string& heading) {
    return {heading, articleColumns(), "article", "articles"};
}

// A cell shows the beginning of a long value, in at most this many lines.
constexpr qsizetype cellTextLimit = 400;
// This limit also bounds a row's height, so that one long value cannot fill a page.
constexpr int cellLineLimit = 6;

// Used for measuring and for drawing alike: with different flags the lines would break differently
// and the heights would no longer fit.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// A cell's text from the value where it is, without a copy of the value.
QString cellText(const ValueView& v) {
    NumberText number;
    const std::string_view shown = displayText(v, number);
    QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    return text.size() > cellTextLimit ? text.left(cellTextLimit) + QChar(0x2026) : text;
}

// Rows whose cells keep their layouts from their measuring to their painting; the cells of later rows
// are laid out again to be painted, so that a print of many thousand rows holds only their texts.
constexpr int keptRows = 2000;

// Whether the layout shows the text as drawText does: it holds no control character, which drawText
// turns into a break or a space, or tabs out, and nothing written from right to left, which drawText
// places by its own direction.
bool layoutShowsText(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDF:
        case QChar::DirPDI:
            return true;
        default:
            return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        }
    });
}

// Lays the text out in lines of width, one below the other with the font's leading above each, as
// drawText lays out a text wrapped at words. Returns the height of the lines, or a negative height
// when a line is wider than width (a word that cannot be wrapped), which drawText shows otherwise.
double layOutLines(QTextLayout& layout, double width, const QFontMetricsF& metrics) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const double leading = metrics.leading();
    double top = 0;
    double bottom = 0;
    bool fits = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        top += leading;
        line.setPosition(QPointF(0, top));
        // Each line stands a whole number of pixels below the one before; the text ends at the last
        // line's own bottom.
        bottom = top + line.ascent() + line.descent();
        top += line.height();
        fits = fits && line.naturalTextWidth() <= width;
    }
    layout.endLayout();
    return fits ? bottom : -1;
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

// A row's cells, each shared with the rows that show the same text in that column.
using PrintedRow = std::vector<std::shared_ptr<const PrintedCell>>;

// The cells of each column that are kept laid out, by their texts: a month, a year or an author
// repeats down the rows, and is laid out once.
class CellCache {
public:
    // The font is taken at the device's resolution once, so that each cell's layout and metrics find
    // its font engine at once instead of looking it up again.
    CellCache(std::size_t columns, const QFont& font, const QPaintDevice* device, const Grid& grid, double limit)
        : seen_(columns), font_(font, device), device_(device), grid_(grid), limit_(limit) {}

    // The cell of the text in the column. kept: it stays laid out, for every row that shows the text;
    // otherwise one laid out before is given, or one made for this row alone, to paint when paint.
    std::shared_ptr<const PrintedCell> cell(std::size_t column, const QString& text, bool kept, bool paint = false) {
        auto& seen = seen_[column];
        if (const auto at = seen.constFind(text); at != seen.constEnd())
            return at.value();
        auto made = std::make_shared<const PrintedCell>(text, font_, device_, grid_.width[column] - 2 * grid_.padding,
                                                        limit_, kept || paint);
        if (kept)
            seen.insert(text, made);
        return made;
    }

private:
    std::vector<QHash<QString, std::shared_ptr<const PrintedCell>>> seen_;
    QFont font_;
    const QPaintDevice* device_;
    const Grid& grid_;
    double limit_;
};

// The height of a row of cells: the tallest cell's, at least a line and at most the cell's line limit,
// with the padding on both sides.
double rowHeight(const PrintedRow& row, const QFontMetricsF& metrics, const Grid& grid) {
    const double limit = metrics.lineSpacing() * cellLineLimit;
    double height = metrics.lineSpacing();
    for (const auto& cell : row)
        height = std::max(height, cell->height());
    return std::min(height, limit) + 2 * grid.padding;
}

// The cells of one row's texts.
PrintedRow cellsOf(const std::vector<QString>& texts, CellCache& cache, bool kept, bool paint = false) {
    PrintedRow row;
    row.reserve(texts.size());
    for (std::size_t c = 0; c < texts.size(); ++c)
        row.push_back(cache.cell(c, texts[c], kept, paint));
    return row;
}

// Rows between two calls of the progress callback, while measuring and while painting.
constexpr int progressStep = 200;

// A PDF's bytes to a file by the system's calls, so that a write that fails (a full disk) is known,
// with the system's reason, which the PDF writer itself does not tell. The writer hands its bytes over
// in many small pieces: they are gathered and written a large block at a time.
class FileSink final : public QIODevice {
public:
    explicit FileSink(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0)
            error_ = errno;
        else
            QIODevice::open(QIODevice::WriteOnly);
        pending_.reserve(blockSize);
    }
    ~FileSink() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Writes what is gathered and closes the file; the first failure of a write or of the close, as
    // errno, or 0.
    int finish() {
        QIODevice::close();
        writePending();
        if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0)
            error_ = errno;
        fd_ = -1;
        return error_;
    }
    int error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (error_ != 0)
            return -1;
        pending_.append(data, static_cast<std::size_t>(size));
        if (pending_.size() >= blockSize && !writePending())
            return -1;
        return size;
    }

private:
    static constexpr std::size_t blockSize = 64 * 1024;

    bool writePending() {
        std::size_t done = 0;
        while (error_ == 0 && done < pending_.size()) {
            const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                error_ = n < 0 ? errno : ENOSPC;
            else
                done += static_cast<std::size_t>(n);
        }
        pending_.clear();
        return error_ == 0;
    }

    int fd_ = -1;
    int error_ = 0;
    std::string pending_;
};

void paintRow(QPainter& painter, const Grid& grid, double top, double height, const PrintedRow& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        cells[c]->paint(painter, QRectF(grid.left[c] + grid.padding, top + grid.padding,
                                        grid.width[c] - 2 * grid.padding, height - 2 * grid.padding));
}

} // namespace

PrintedCell::PrintedCell(const QString& text, const QFont& font, const QPaintDevice* device, double width, double limit,
                         bool keep)
    : text_(text), font_(font), device_(device), width_(width) {
    if (text_.isEmpty())
        return;
    const QFontMetricsF metrics(font_, device_);
    if (layoutShowsText(text_)) {
        auto layout = std::make_unique<QTextLayout>(text_, font_, device_);
        if (const double height = layOutLines(*layout, width_, metrics); height >= 0 && height <= limit) {
            height_ = height;
            laidOut_ = true;
            if (keep)
                layout_ = std::move(layout);
            return;
        }
    }
    height_ = std::min(metrics.boundingRect(QRectF(0, 0, width_, limit), textFlags, text_).height(), limit);
}

PrintedCell::PrintedCell(PrintedCell&&) noexcept = default;
PrintedCell& PrintedCell::operator=(PrintedCell&&) noexcept = default;
PrintedCell::~PrintedCell() = default;

void PrintedCell::paint(QPainter& painter, const QRectF& cell) const {
    if (text_.isEmpty())
        return;
    if (layout_) {
        layout_->draw(&painter, cell.topLeft());
        return;
    }
    if (laidOut_) {
        QTextLayout layout(text_, font_, device_);
        layOutLines(layout, width_, QFontMetricsF(font_, device_));
        layout.draw(&painter, cell.topLeft());
        return;
    }
    // What drawText paints beyond the cell (the lines past the limit, a word too wide) is cut at its edges.
    painter.save();
    painter.setFont(font_);
    painter.setClipRect(cell);
    painter.drawText(cell, textFlags, text_);
    painter.restore();
}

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

std::vector<double> printedColumnWidths(double pageWidth, const QFontMetricsF& bold, double padding) {
    return printedColumnWidths(articleColumns(), pageWidth, bold, padding);
}

std::vector<double> printedColumnWidths(const std::vector<OutputColumn>& columns, double pageWidth,
                                        const QFontMetricsF& bold, double padding) {
    std::vector<double> widths, needs;
    for (const OutputColumn& c : columns) {
        // A pixel more than the title's advance, which a cell's clip would otherwise cut at its edge.
        needs.push_back(bold.horizontalAdvance(QString::fromStdString(c.title)) + 2 * padding + 1);
        widths.push_back(std::max(pageWidth * c.share, needs.back()));
    }
    // What the titles took beyond their shares comes off the columns that have room to spare.
    const double over = std::accumulate(widths.begin(), widths.end(), 0.0) - pageWidth;
    double room = 0;
    for (std::size_t c = 0; c < widths.size(); ++c)
        room += widths[c] - needs[c];
    if (over > 0 && room > 0)
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] -= (widths[c] - needs[c]) * std::min(1.0, over / room);
    return widths;
}

int printResult(QPagedPaintDevice& device, const Dataset& dataset, const std::string& heading,
                const PrintProgress& progress) {
    return printTable(device, dataset, articleTable(heading), progress);
}

int printTable(QPagedPaintDevice& device, const Dataset& dataset, const PrintedTable& table,
               const PrintProgress& progress) {
    const std::string& heading = table.heading;
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The printer could not be started.");
    const int rows = dataset.recordCount();
    // Each row is measured, then painted: two steps a row.
    const int steps = 2 * rows;
    auto goOn = [&](int done) { return !progress || progress(done, steps); };
    const QFont body = fontOf(9, false);
    const QFont bold = fontOf(9, true);
    const QFont title = fontOf(13, true);
    const QFontMetricsF bodyMetrics(body, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    const QFontMetricsF titleMetrics(title, &device);
    const double pageWidth = device.width();
    const double pageHeight = device.height();

    Grid grid;
    grid.padding = bodyMetrics.height() * 0.2;
    grid.width = printedColumnWidths(table.columns, pageWidth, boldMetrics, grid.padding);
    double x = 0;
    std::vector<QString> titleTexts;
    std::vector<int> fields;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        grid.left.push_back(x);
        x += grid.width[c];
        titleTexts.push_back(QString::fromStdString(table.columns[c].title));
        fields.push_back(dataset.fieldIndex(table.columns[c].field));
    }

    const QString headingText = QString::fromStdString(heading);
    const QString countText =
        QStringLiteral("%1 %2").arg(rows).arg(QString::fromStdString(rows == 1 ? table.one : table.many));
    const double titleHeight = titleMetrics.lineSpacing();
    const double headingHeight =
        bodyMetrics.boundingRect(QRectF(0, 0, pageWidth, pageHeight / 3), textFlags, headingText).height();
    const double firstTop = titleHeight + headingHeight + bodyMetrics.lineSpacing() * 2;
    CellCache titleCells(titleTexts.size(), bold, &device, grid, boldMetrics.lineSpacing() * cellLineLimit);
    const PrintedRow titles = cellsOf(titleTexts, titleCells, true);
    const double headerHeight = rowHeight(titles, boldMetrics, grid);
    const double footerHeight = bodyMetrics.lineSpacing() * 2;
    const double bottom = pageHeight - footerHeight;

    // The rows' heights first, so that every page can say how many pages there are: the first rows'
    // cells are kept laid out to be painted, the later ones' texts alone.
    std::vector<std::vector<QString>> texts(static_cast<std::size_t>(rows));
    std::vector<PrintedRow> cells(static_cast<std::size_t>(std::min(rows, keptRows)));
    CellCache bodyCells(fields.size(), body, &device, grid, bodyMetrics.lineSpacing() * cellLineLimit);
    std::vector<double> heights(static_cast<std::size_t>(rows));
    std::vector<int> pageStarts{0};
    double y = firstTop + headerHeight;
    for (int row = 0; row < rows; ++row) {
        if (row % progressStep == 0 && !goOn(row)) {
            painter.end();
            return 0;
        }
        auto& rowTexts = texts[static_cast<std::size_t>(row)];
        rowTexts.reserve(fields.size());
        for (int field : fields)
            rowTexts.push_back(field < 0 ? QString() : cellText(dataset.valueView(row, field)));
        const bool kept = row < keptRows;
        PrintedRow rowCells = cellsOf(rowTexts, bodyCells, kept);
        const double h = rowHeight(rowCells, bodyMetrics, grid);
        if (kept)
            cells[static_cast<std::size_t>(row)] = std::move(rowCells);
        heights[static_cast<std::size_t>(row)] = h;
        if (y + h > bottom && row > pageStarts.back()) {
            pageStarts.push_back(row);
            y = headerHeight;
        }
        y += h;
    }
    const int pages = static_cast<int>(pageStarts.size());

    const QPen rule(Qt::black, std::max(1.0, device.logicalDpiY() / 150.0));
    for (int page = 0; page < pages; ++page) {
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
        const int end = page + 1 < pages ? pageStarts[static_cast<std::size_t>(page) + 1] : rows;
        for (int row = pageStarts[static_cast<std::size_t>(page)]; row < end; ++row) {
            if (row % progressStep == 0 && !goOn(rows + row)) {
                painter.end();
                return 0;
            }
            const double h = heights[static_cast<std::size_t>(row)];
            const auto r = static_cast<std::size_t>(row);
            paintRow(painter, grid, top, h, row < keptRows ? cells[r] : cellsOf(texts[r], bodyCells, false, true));
            top += h;
        }
        painter.drawText(QRectF(0, pageHeight - bodyMetrics.lineSpacing(), pageWidth, bodyMetrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    painter.end();
    if (!goOn(steps))
        return 0;
    return pages;
}

PrintOutcome printResults(QPrinter& printer, const Dataset& dataset, const std::string& heading,
                          const PrintProgress& progress) {
    return printResults(printer, dataset, articleTable(heading), progress);
}

PrintOutcome printResults(QPrinter& printer, const Dataset& dataset, const PrintedTable& table,
                          const PrintProgress& progress) {
    using Status = PrintOutcome::Status;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (!toFile) {
        // A printer's job: a cancel takes back what was sent of it.
        bool cancelled = false;
        const int pages = printTable(printer, dataset, table, [&](int done, int total) {
            if (!progress || progress(done, total))
                return true;
            cancelled = printer.abort();
            return false;
        });
        if (pages == 0)
            return {Status::Cancelled, 0, cancelled ? std::string() : "the print could not be cancelled"};
        return {Status::Printed, pages, {}};
    }

    std::error_code ec;
    const std::filesystem::path path = dialogPath(printer.outputFileName(), std::filesystem::current_path(ec));
    removeLeftoverTemporaries(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    ReplacementFile file(path);
    auto failed = [&](const std::string& reason) {
        return PrintOutcome{Status::Failed, 0, reason + (file.nameInTheWay() ? "; choose another name" : "")};
    };
    if (!file.problem().empty())
        return failed(file.problem());
    int pages = 0;
    {
        FileSink sink(file.temporaryPath());
        if (sink.error() != 0)
            return failed(std::string("the file could not be made: ") + std::strerror(sink.error()));
        // The page and resolution that the dialog set, for the PDF that the printer would have made.
        QPdfWriter pdf(&sink);
        pdf.setPageLayout(printer.pageLayout());
        pdf.setResolution(printer.resolution());
        pdf.setTitle(printer.docName());
        pdf.setCreator(printer.creator());
        try {
            pages = printTable(pdf, dataset, table, progress);
        } catch (const std::exception&) {
            // A writer that could not write refuses its next page: the file's reason is the one to tell.
            if (sink.error() == 0)
                throw;
        }
        if (const int error = sink.finish(); error != 0)
            return failed(std::string("the file could not be written: ") + std::strerror(error));
    }
    if (pages == 0)
        return {Status::Cancelled, 0, {}};
    if (std::string reason = file.commit(); !reason.empty())
        return failed(reason);
    return {Status::Printed, pages, {}};
}

} // namespace jov::query
