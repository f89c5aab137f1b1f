#pragma once
// A multi-line edit bound to one field of the current row of a data source; it behaves as DBEdit
// does (full text, auto edit, empty and read-only over a closed dataset).

#include "dbui/data_source.h"
#include "dbui/plain_text.h"

#include <QPlainTextEdit>

namespace jov {

class DBMemo : public QPlainTextEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    // The text as the field would hold it: every character, and each line break as the field
    // had it (toPlainText() shows them, but turns no-break spaces into blanks and every break
    // into a LF).
    QString text() const { return text_.stored(); }
    // Read-only also over an open dataset: the field is shown and can be copied, never changed.
    void setDataReadOnly(bool on) {
        link_.setReadOnly(on);
        refresh();
    }
    void refresh();

protected:
    // Escape puts back this control's field as it was before the user typed into it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextChanged();

    bool loading_ = false;
    EditorText text_;
};

} // namespace jov
