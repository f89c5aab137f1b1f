#include "db/ui/db_memo.h"

#include "db/ui/desktop.h"

#include <QKeyEvent>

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
    crlf_ = t.contains(QLatin1String("\r\n"));
    // The editor turns CR LF into LF; compared so, a field with CR LF line breaks is not loaded
    // again at every event (which would move the cursor while the user types).
    if (crlf_)
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (t != toPlainText()) {
        // textChanged fires for a text we load too; only the user's changes go to the dataset.
        loading_ = true;
        setPlainText(t);
        loading_ = false;
    }
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && link_.source() &&
        link_.source()->editing()) {
        guarded([this] { link_.source()->cancelUserEdit(); })();
        refresh();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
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
        QString t = toPlainText();
        if (crlf_)
            t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        written = link_.write(t);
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
