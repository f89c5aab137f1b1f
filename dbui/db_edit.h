#pragma once
// A one-line edit bound to one field of the current row of a data source. It shows the field's
// display text in full (no length limit), and what the user types goes into the dataset's edit
// buffer at once, putting the dataset into edit mode first (auto edit). With the dataset closed,
// or the field absent, it is empty and read-only.

#include "dbui/data_source.h"

#include <QLineEdit>

namespace jov {

class DBEdit : public QLineEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    // Read-only also over an open dataset: the field is shown and can be copied, never changed.
    void setDataReadOnly(bool on) {
        link_.setReadOnly(on);
        refresh();
    }

    // Shows the current row's field afresh.
    void refresh();

protected:
    // Escape puts back this control's field as it was before the user typed into it.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace jov
