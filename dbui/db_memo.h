#pragma once
// A multi-line edit bound to one field of the current row of a data source; it behaves as DBEdit
// does (full text, auto edit, empty and read-only over a closed dataset).

#include "dbui/data_source.h"

#include <QPlainTextEdit>

namespace jov {

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    DataSource* dataSource() const { return link_.source(); }
    void setDataSource(DataSource* source) { link_.setSource(source); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }

    QString text() const { return toPlainText(); }
    // Read-only also over an open dataset: the field is shown and can be copied, never changed.
    void setDataReadOnly(bool on) {
        link_.setReadOnly(on);
        refresh();
    }
    void refresh();

protected:
    // Escape cancels the dataset's edit in progress, as the navigator's cancel does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextChanged();

    FieldLink link_;
    bool loading_ = false;
    // The field's text breaks its lines with CR LF; the editor holds LF only, so what the user
    // types is written back with the field's own line breaks.
    bool crlf_ = false;
};

} // namespace jov
