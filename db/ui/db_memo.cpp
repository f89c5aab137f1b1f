#include "db/ui/db_memo.h"

#include "db/ui/desktop.h"

namespace jov {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, guarded([this] { onTextChanged(); }));
    refresh();
}

void DBMemo::setDataSource(DataSource* source) {
    if (source == link_.source())
        return;
    disconnect(connection_);
    link_.setSource(source);
    if (source)
        connection_ = connect(source, &DataSource::datasetChanged, this,
                              [this](DatasetEvent event, int field) { onDatasetChanged(event, field); });
    refresh();
}

void DBMemo::setDataField(const QString& name) {
    link_.setFieldName(name);
    refresh();
}

void DBMemo::refresh() {
    setReadOnly(link_.fieldIndex() < 0);
    QString t = link_.text();
    if (t != toPlainText()) {
        // textChanged fires for a text we load too; only the user's changes go to the dataset.
        loading_ = true;
        setPlainText(t);
        loading_ = false;
    }
}

void DBMemo::onDatasetChanged(DatasetEvent event, int field) {
    if (writing_)
        return;
    if (event == DatasetEvent::ValueChanged && field != link_.fieldIndex())
        return;
    refresh();
}

void DBMemo::onTextChanged() {
    if (loading_)
        return;
    bool written = false;
    writing_ = true;
    try {
        written = link_.write(toPlainText());
    } catch (...) {
        writing_ = false;
        refresh();
        throw;
    }
    writing_ = false;
    if (!written)
        refresh();
}

} // namespace jov
