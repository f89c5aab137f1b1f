#include "dbui/db_memo.h"

#include "shell/desktop.h"

#include <QKeyEvent>
#include <QTextDocument>

namespace jov {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), FieldBinding(this, [this] { refresh(); }) {
    // A word longer than the memo is wide goes on over as many lines as it takes.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(this, &QPlainTextEdit::textChanged, this, guarded([this] { onTextChanged(); }));
    refresh();
}

void DBMemo::refresh() {
    setReadOnly(link_.readOnly());
    // A read-only editor lets only the mouse select; the keyboard may select and copy too.
    if (isReadOnly())
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Loading the editor moves its cursor: only a field that differs from what the editor holds
    // is loaded, not the one the user is typing into.
    QString t = link_.text();
    if (t != text_.stored()) {
        // textChanged fires for a text we load too; only the user's changes go to the dataset.
        loading_ = true;
        setPlainText(text_.load(t));
        loading_ = false;
    }
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (!link_.undoOnEscape(event))
        QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::onTextChanged() {
    if (loading_)
        return;
    link_.writeFromUser(text_.update(document()->toRawText(), textCursor().position()));
}

} // namespace jov
