#include "dbui/db_grid.h"

#include "dbui/tab_separated.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

namespace jov {

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

Dataset* DBGridModel::dataset() const {
    return dataSource() && dataSource()->active() ? dataSource()->dataset() : nullptr;
}

void DBGridModel::setDataSource(DataSource* source) {
    subscription_.bind(source, this, [this](DatasetEvent event, int field) { onDatasetChanged(event, field); });
    resetAll();
}

void DBGridModel::setColumns(std::vector<DBGridColumn> columns) {
    columns_ = std::move(columns);
    resetAll();
}

void DBGridModel::resetAll() {
    beginResetModel();
    Dataset* ds = dataset();
    shown_ = columns_;
    if (shown_.empty() && ds)
        for (int f = 0; f < ds->fieldCount(); ++f)
            shown_.push_back({QString::fromStdString(ds->field(f).name), {}, -1, Qt::AlignLeft | Qt::AlignVCenter});
    fieldOf_.clear();
    for (auto& c : shown_)
        fieldOf_.push_back(ds ? ds->fieldIndex(c.fieldName.toStdString()) : -1);
    rows_ = ds ? ds->recordCount() : 0;
    endResetModel();
    emit columnsReset();
}

void DBGridModel::onDatasetChanged(DatasetEvent event, int field) {
    Dataset* ds = dataset();
    if (event == DatasetEvent::RowsAdded && ds && ds->recordCount() > rows_) {
        // The rows on view stay where they are, and so do the columns' widths and the scrolling.
        beginInsertRows({}, rows_, ds->recordCount() - 1);
        rows_ = ds->recordCount();
        endInsertRows();
        return;
    }
    bool whole = event == DatasetEvent::Opened || event == DatasetEvent::Closed || event == DatasetEvent::RowsChanged;
    if (whole || (ds ? ds->recordCount() : 0) != rows_) {
        resetAll();
        return;
    }
    int row = ds ? ds->recNo() : -1;
    if (row < 0 || shown_.empty())
        return;
    if (event == DatasetEvent::ValueChanged) {
        for (int c = 0; c < int(fieldOf_.size()); ++c)
            if (fieldOf_[c] == field)
                emit dataChanged(index(row, c), index(row, c));
    } else if (event == DatasetEvent::StateChanged) {
        emit dataChanged(index(row, 0), index(row, int(shown_.size()) - 1));
    }
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

// A view lays out all it is given, so a cell of ten million characters is given a line's worth.
QString shownPrefix(const std::string& text, qsizetype limit) {
    // Four bytes of UTF-8 at most make one character: a longer text is cut before it is converted.
    std::size_t bytes = std::min(text.size(), std::size_t(limit) * 4 + 4);
    QString s = QString::fromUtf8(text.data(), qsizetype(bytes));
    if (s.size() <= limit && bytes == text.size())
        return s;
    s.truncate(s.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
    return s + QChar(0x2026);
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= int(shown_.size()))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(shown_[index.column()].alignment);
    if (marks_ &&
        (role == Qt::ForegroundRole || role == Qt::BackgroundRole || role == Qt::FontRole || role == Qt::ToolTipRole)) {
        const DBGridRowMark mark = marks_(index.row());
        if (role == Qt::ForegroundRole)
            return mark.color.isValid() ? QVariant(mark.color) : QVariant();
        if (role == Qt::BackgroundRole)
            return mark.background.isValid() ? QVariant(mark.background) : QVariant();
        if (role == Qt::FontRole) {
            if (!mark.italic)
                return {};
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        if (!mark.hint.isEmpty())
            return mark.hint;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    Dataset* ds = dataset();
    int f = fieldOf_[index.column()];
    if (!ds || f < 0 || index.row() >= ds->recordCount())
        return {};
    const std::string text = displayText(ds->value(index.row(), f));
    if (role == Qt::DisplayRole)
        return shownPrefix(text, cellTextLimit);
    if (role == Qt::ToolTipRole)
        return text.empty() ? QVariant() : QVariant(shownPrefix(text, toolTipLimit));
    return QString::fromStdString(text);
}

void DBGridModel::setRowMarks(std::function<DBGridRowMark(int row)> marks) {
    marks_ = std::move(marks);
    marksChanged();
}

void DBGridModel::marksChanged() {
    if (rows_ > 0 && !shown_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < int(shown_.size())) {
        if (role == Qt::DisplayRole) {
            const auto& c = shown_[section];
            return c.title.isEmpty() ? c.fieldName : c.title;
        }
        if (role == Qt::TextAlignmentRole && shown_[section].titleAlignment)
            return QVariant(int(*shown_[section].titleAlignment));
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    auto f = QAbstractTableModel::flags(index);
    if (index.isValid() && !readOnly_ && dataset() && fieldOf_[index.column()] >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // An editor closed without a change leaves the row as it was, not in edit mode.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    // Called from inside the view's editor machinery: nothing may escape into Qt.
    bool done = false;
    guarded([&] {
        Dataset* ds = dataset();
        // Moving posts or cancels the edit in progress; the dataset does both, and counts the
        // rows as the grid showed them when an unmodified insert goes.
        if (index.row() != ds->recNo())
            ds->setRecNo(index.row());
        if (!dataSource()->beginUserEdit())
            return;
        ds->setText(fieldOf_[index.column()], value.toString().toStdString());
        done = true;
    })();
    return done;
}

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new DBGridModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // Every row is one line high: the view never has to measure 200,000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToFont();
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setReadOnly(false);
    connect(model_, &DBGridModel::columnsReset, this, [this] {
        applyColumnWidths();
        followDataset();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex& current, const QModelIndex&) { onCurrentRowChanged(current); }));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int column) { onTitleClicked(column); }));
}

void DBGrid::setDataSource(DataSource* source) {
    model_->setDataSource(source);
    subscription_.bind(source, this, [this](DatasetEvent event, int) {
        if (event == DatasetEvent::Scrolled || event == DatasetEvent::StateChanged)
            followDataset();
        // A new statement (or the same one read afresh) brings its own order.
        if (sortColumn_ >= 0 && !(dataSource()->active() && dataSource()->dataset()->ordered())) {
            sortColumn_ = -1;
            showSortIndicator();
        }
    });
}

void DBGrid::setSortable(bool on) {
    sortable_ = on;
    horizontalHeader()->setSortIndicatorShown(on);
    showSortIndicator();
}

void DBGrid::showSortIndicator() {
    // Section -1 shows no indicator.
    horizontalHeader()->setSortIndicator(sortable_ ? sortColumn_ : -1, sortOrder_);
}

void DBGrid::onTitleClicked(int column) {
    if (!sortable_)
        return;
    const Qt::SortOrder order =
        column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (sortGate_ && !sortGate_(column, order)) {
        showSortIndicator();
        return;
    }
    try {
        sortRowsBy(column, order);
    } catch (...) {
        // The header turned its indicator at the click; the rows stand as they stood.
        showSortIndicator();
        throw;
    }
}

void DBGrid::sortRowsBy(int column, Qt::SortOrder order) {
    DataSource* src = dataSource();
    const int field = model_->fieldOf(column);
    if (!src || !src->active() || field < 0 || !src->dataset()->canOrder())
        return;
    sorter_.sortRows(*src->dataset(), field, order);
    sortColumn_ = column;
    sortOrder_ = order;
    showSortIndicator();
}

void DBGrid::setMultiRowSelection(bool on) {
    multiRow_ = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QString DBGrid::selectedRowsText() const {
    DataSource* src = dataSource();
    Dataset* ds = src && src->active() ? src->dataset() : nullptr;
    if (!ds || ds->recordCount() == 0)
        return {};
    const int count = ds->recordCount();
    const int columns = model_->columnCount();
    // The rows selected whole, in the order shown: those of each range over every column, and of a
    // range over some of them, the rows that other ranges select in full.
    std::vector<bool> picked(static_cast<std::size_t>(count));
    bool any = false;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        const bool whole = range.left() == 0 && range.right() == columns - 1;
        for (int row = range.top(); row <= range.bottom() && row < count; ++row)
            if (whole || selectionModel()->isRowSelected(row, {})) {
                picked[static_cast<std::size_t>(row)] = true;
                any = true;
            }
    }
    if (!any && ds->recNo() >= 0)
        picked[static_cast<std::size_t>(ds->recNo())] = true;
    // Every value is written where it lies into one text, put on the clipboard whole.
    TabSeparatedWriter out;
    for (int c = 0; c < columns; ++c)
        out.cell(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    out.endLine();
    NumberText number;
    for (int row = 0; row < count; ++row) {
        if (!picked[static_cast<std::size_t>(row)])
            continue;
        for (int c = 0; c < columns; ++c) {
            const int f = model_->fieldOf(c);
            out.cell(f >= 0 ? displayText(ds->valueView(row, f), number) : std::string_view());
        }
        out.endLine();
    }
    return out.text();
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedRowsText();
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::setReadOnly(bool on) {
    model_->setReadOnly(on);
    // Tab goes from cell to cell where there is something to type into; a grid only looked at is
    // one stop of the window's Tab chain, its arrows moving within it.
    setTabKeyNavigation(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void DBGrid::applyColumnWidths() {
    const auto& cols = model_->shownColumns();
    auto* header = horizontalHeader();
    // A column's width is its design width, grown with the font as every place of the window.
    const Scale scale = Scale::of(*this);
    for (int c = 0; c < int(cols.size()); ++c)
        header->resizeSection(
            c, cols[c].width >= 0
                   ? scale(cols[c].width)
                   : std::max(64, header->fontMetrics().horizontalAdvance(
                                      model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                                      16));
}

void DBGrid::followDataset() {
    DataSource* src = model_->dataSource();
    int row = src && src->active() ? src->dataset()->recNo() : -1;
    following_ = true;
    // With several rows selectable, the rows the user selected around the current row stay
    // selected; a move to another row selects that row alone.
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clear();
    } else if (currentIndex().row() != row || (!multiRow_ && !selectsOnly(row))) {
        int col = currentIndex().isValid() ? currentIndex().column() : 0;
        QModelIndex idx = model_->index(row, col);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    following_ = false;
}

void DBGrid::fitRowsToFont() {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void DBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A window applies the user's font when it is shown, after its grid was made.
    if (event->type() == QEvent::FontChange) {
        fitRowsToFont();
        applyColumnWidths();
    }
}

bool DBGrid::selectsOnly(int row) const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.size() == 1 && rows.front().row() == row;
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    // A click that took away an unmodified insert moved the rows below it up by one, after the
    // view had taken the row under the mouse; the view then selects what is under the mouse now,
    // one row further down than the row that became current.
    followDataset();
}

void DBGrid::onCurrentRowChanged(const QModelIndex& current) {
    if (following_ || !current.isValid())
        return;
    DataSource* src = model_->dataSource();
    if (!src || !src->active() || src->dataset()->recNo() == current.row())
        return;
    try {
        src->dataset()->setRecNo(current.row());
    } catch (...) {
        // The row the dataset stayed on is the row the grid shows.
        followDataset();
        throw;
    }
}

} // namespace jov
