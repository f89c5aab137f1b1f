#include "db/ui/db_edit.h"

#include "db/ui/desktop.h"

#include <QKeyEvent>
#include <limits>

namespace jov {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    // QLineEdit cuts its text at 32,767 characters unless told otherwise.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, guarded([this](const QString& text) { onTextEdited(text); }));
    refresh();
}

void DBEdit::setDataSource(DataSource* source) {
    if (source == link_.source())
        return;
    disconnect(connection_);
    link_.setSource(source);
    if (source)
        connection_ = connect(source, &DataSource::datasetChanged, this,
                              [this](DatasetEvent event, int field) { onDatasetChanged(event, field); });
    refresh();
}

void DBEdit::setDataField(const QString& name) {
    link_.setFieldName(name);
    refresh();
}

void DBEdit::refresh() {
    setReadOnly(link_.fieldIndex() < 0);
    QString t = link_.text();
    if (t != text()) {
        setText(t);
        // Show a long value from its beginning.
        setCursorPosition(0);
    }
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && link_.source() &&
        link_.source()->editing()) {
        guarded([this] { link_.source()->cancelUserEdit(); })();
        refresh();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::onDatasetChanged(DatasetEvent event, int field) {
    // While our own typing reaches the dataset, the widget already shows what the buffer takes;
    // redisplaying it would move the cursor or undo a keystroke.
    if (writing_)
        return;
    if (event == DatasetEvent::ValueChanged && field != link_.fieldIndex())
        return;
    refresh();
}

void DBEdit::onTextEdited(const QString& text) {
    bool written = false;
    writing_ = true;
    try {
        written = link_.write(text);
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
