#pragma once
// A one-line edit bound to one field of the current row of a data source. It shows the field's
// display text in full (no length limit), and what the user types goes into the dataset's edit
// buffer at once, putting the dataset into edit mode first (auto edit). With the dataset closed,
// or the field absent, it is empty and read-only.

#include "dbui/data_source.h"

#include <QLineEdit>

namespace jov {

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    DataSource* dataSource() const { return link_.source(); }
    void setDataSource(DataSource* source) { link_.setSource(source); }
    QString dataField() const { return link_.fieldName(); }
    // Field names are matched without regard to case.
    void setDataField(const QString& name) { link_.setFieldName(name); }

    // Read-only also over an open dataset: the field is shown and can be copied, never changed.
    void setDataReadOnly(bool on) {
        link_.setReadOnly(on);
        refresh();
    }

    // Shows the current row's field afresh.
    void refresh();

protected:
    // Escape cancels the dataset's edit in progress, as the navigator's cancel does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    FieldLink link_;
};

} // namespace jov
