#pragma once
// A multi-line edit bound to one field of the current row of a data source; it behaves as DBEdit
// does (full text, auto edit, empty and read-only over a closed dataset).

#include "db/ui/data_source.h"

#include <QPlainTextEdit>

namespace jov {

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    DataSource* dataSource() const { return link_.source(); }
    void setDataSource(DataSource* source);
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name);

    QString text() const { return toPlainText(); }
    void refresh();

private:
    void onDatasetChanged(DatasetEvent event, int field);
    void onTextChanged();

    FieldLink link_;
    QMetaObject::Connection connection_;
    bool writing_ = false;
    bool loading_ = false;
};

} // namespace jov
