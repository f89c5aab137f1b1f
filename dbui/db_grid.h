#pragma once
// The data grid: a table view over a model that reads the dataset's rows where they are, so a
// grid over 200,000 rows costs no more to show than one over ten. The grid and the other controls
// of its data source share the current row: selecting a row in the grid makes it the dataset's
// current row, and moving the dataset moves the grid's selection.

#include "dbui/data_source.h"
#include "dbui/row_sort.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

namespace jov {

struct DBGridColumn {
    QString fieldName; // matched without regard to case
    QString title;     // the column's heading; the field name when empty
    int width = 64;    // pixels; below 0, wide enough for the title
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The heading's alignment; the header's own (centred) when not set.
    std::optional<Qt::Alignment> titleAlignment = std::nullopt;
};

// The beginning of a stored text as a control shows it: at most limit characters (UTF-16 units) of
// it, never half of a character that takes two, with "…" when the text goes on. The grid's cells
// and every window that quotes a long text cut it so.
QString shownPrefix(const std::string& text, qsizetype limit);

// How a row is shown apart from the others: its text's colour (none: the view's), its background
// (none: the view's; set with a colour of the text, never alone), italics, and a hint that the
// row's cells show in place of their text.
struct DBGridRowMark {
    QColor color;
    QColor background;
    bool italic = false;
    QString hint;
};

// One row per dataset row, one column per grid column. Nothing of the rows is copied: every cell
// is read from the dataset when the view asks for it.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(QObject* parent = nullptr);

    DataSource* dataSource() const { return subscription_.source(); }
    void setDataSource(DataSource* source);

    // No columns: one column per field of the dataset, titled with its name and as wide as the title.
    void setColumns(std::vector<DBGridColumn> columns);
    const std::vector<DBGridColumn>& columns() const { return columns_; }
    // The columns shown now (the set columns, or one per field).
    const std::vector<DBGridColumn>& shownColumns() const { return shown_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    // The dataset field of a shown column; -1 when the dataset has no such field.
    int fieldOf(int column) const { return column >= 0 && column < int(fieldOf_.size()) ? fieldOf_[column] : -1; }

    // The marks of the rows, asked for each row when it is shown; none by default. Setting them
    // shows every row again.
    void setRowMarks(std::function<DBGridRowMark(int row)> marks);
    // Shows every row again after the marks have changed.
    void marksChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // A cell shows at most this many characters of its text, a tooltip at most toolTipLimit; the
    // editor of a cell (EditRole) gets the whole text.
    static constexpr qsizetype cellTextLimit = 1000;
    static constexpr qsizetype toolTipLimit = 4000;

signals:
    // After every reset, so that the view can give the columns their widths again.
    void columnsReset();

private:
    Dataset* dataset() const;
    void onDatasetChanged(DatasetEvent event, int field);
    void resetAll();

    SourceSubscription subscription_;
    std::vector<DBGridColumn> columns_;
    std::vector<DBGridColumn> shown_;
    std::vector<int> fieldOf_; // dataset field index of each shown column, -1 when absent
    int rows_ = 0;             // the row count the views were last told of
    bool readOnly_ = false;
    std::function<DBGridRowMark(int row)> marks_;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    DataSource* dataSource() const { return model_->dataSource(); }
    void setDataSource(DataSource* source);

    void setColumns(std::vector<DBGridColumn> columns) { model_->setColumns(std::move(columns)); }
    const std::vector<DBGridColumn>& columns() const { return model_->columns(); }

    // A read-only grid does not edit, and is one stop of the Tab chain (Tab leaves it).
    bool isReadOnly() const { return model_->isReadOnly(); }
    void setReadOnly(bool on);

    DBGridModel* gridModel() const { return model_; }

    // A sortable grid sorts its rows by a column when its title is clicked: ascending, then
    // descending at the next click, with the header's sort indicator. Off by default.
    void setSortable(bool on);
    bool isSortable() const { return sortable_; }
    // Sorts by column as a click on its title does; a column that shows no field does nothing.
    void sortRowsBy(int column, Qt::SortOrder order);
    // Asked at a click on a title, before the rows are sorted: false when the dataset does not hold
    // every row yet, so that the owner reads the rest first and then sorts them with sortRowsBy.
    // Without it a click sorts at once.
    void setSortGate(std::function<bool(int column, Qt::SortOrder order)> gate) { sortGate_ = std::move(gate); }

    // Whether several rows can be selected, with Shift and Ctrl as in every table; off by default.
    void setMultiRowSelection(bool on);

    // What the grid keeps for its sorts, for the benchmarks.
    const RowSorter& sorter() const { return sorter_; }

    // What Ctrl+C puts on the clipboard: a title line and the selected rows in the order shown, or
    // the current row when none is selected, tab-separated; empty over no rows.
    QString selectedRowsText() const;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fitRowsToFont();
    bool selectsOnly(int row) const;
    void applyColumnWidths();
    void followDataset();
    void onCurrentRowChanged(const QModelIndex& current);
    void onTitleClicked(int column);
    void showSortIndicator();

    DBGridModel* model_;
    SourceSubscription subscription_; // the current row, which the model does not follow
    bool following_ = false;
    bool sortable_ = false;
    bool multiRow_ = false;
    int sortColumn_ = -1; // the column the rows are sorted by, -1 while in the statement's order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    RowSorter sorter_;
    std::function<bool(int column, Qt::SortOrder order)> sortGate_;
};

} // namespace jov
