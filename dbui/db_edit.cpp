#include "dbui/db_edit.h"

#include "shell/desktop.h"

#include <QKeyEvent>
#include <limits>

namespace jov {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), FieldBinding(this, [this] { refresh(); }) {
    // QLineEdit cuts its text at 32,767 characters unless told otherwise.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, guarded([this](const QString& text) { link_.writeFromUser(text); }));
    refresh();
}

void DBEdit::refresh() {
    setReadOnly(link_.readOnly());
    QString t = link_.text();
    if (t != text()) {
        setText(t);
        // Show a long value from its beginning.
        setCursorPosition(0);
    }
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (!link_.undoOnEscape(event))
        QLineEdit::keyPressEvent(event);
}

} // namespace jov
