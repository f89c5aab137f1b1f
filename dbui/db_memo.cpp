#include "dbui/db_memo.h"

#include "shell/desktop.h"

#include <QKeyEvent>

namespace jov {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), link_(this, [this] { refresh(); }) {
    connect(this, &QPlainTextEdit::textChanged, this, guarded([this] { onTextChanged(); }));
    refresh();
}

void DBMemo::refresh() {
    setReadOnly(link_.readOnly());
    // A read-only editor lets only the mouse select; the keyboard may select and copy too.
    if (isReadOnly())
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
    if (!link_.cancelOnEscape(event))
        QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::onTextChanged() {
    if (loading_)
        return;
    QString t = toPlainText();
    if (crlf_)
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    link_.writeFromUser(t);
}

} // namespace jov
