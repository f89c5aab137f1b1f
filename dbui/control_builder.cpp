/*
 * Turns a control table into child widgets: buildControls settles the order of creation, make
 * picks the widget class by kind, and the loop then adds name, hint and place. The order of
 * creation matters because Qt builds the focus chain from it.
 */
#include "dbui/control_builder.h"

#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_lookup_combo_box.h"
#include "dbui/db_memo.h"
#include "dbui/db_navigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace jov {

namespace {

// The class made here must agree with the one asked of control<T>(), which searches by type as
// well as by name. The parent owns the result.
QWidget* make(QWidget& parent, const ControlSpec& c) {
    const QString caption = QString::fromUtf8(c.caption);
    switch (c.kind) {
    case ControlKind::Label:
        return new QLabel(caption, &parent);
    case ControlKind::Image:
        return new QLabel(&parent);
    case ControlKind::Button:
        return new QPushButton(caption, &parent);
    case ControlKind::SpeedButton: {
        auto* b = new QToolButton(&parent);
        b->setText(caption);
        return b;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(caption, &parent);
    case ControlKind::ComboBox:
        return new ComboBox(&parent);
    case ControlKind::Edit:
        return new QLineEdit(caption, &parent);
    case ControlKind::Memo: {
        auto* m = new QPlainTextEdit(caption, &parent);
        // Tab moves on to the next control instead of putting a tab character into the text.
        m->setTabChangesFocus(true);
        return m;
    }
    case ControlKind::DBEdit:
        return new DBEdit(&parent);
    case ControlKind::DBMemo: {
        auto* m = new DBMemo(&parent);
        m->setTabChangesFocus(true);
        return m;
    }
    case ControlKind::DBLookup:
        return new DBLookupComboBox(&parent);
    case ControlKind::DBNavigator:
        return new DBNavigator(&parent);
    case ControlKind::DBGrid:
        return new DBGrid(&parent);
    case ControlKind::List: {
        auto* t = new QTableView(&parent);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        return t;
    }
    }
    // The switch has no default, so a kind without a case ends here rather than as a null widget.
    throw std::logic_error("unknown control kind");
}

} // namespace

void buildControls(QWidget& parent, const ControlTable& table) {
    std::vector<const ControlSpec*> order;
    for (const ControlSpec& c : table)
        order.push_back(&c);
    // A negative tab counts as INT_MAX and goes last: tabs -1, 2, 0 are made as 0, 2, -1. The sort
    // must be stable, or controls without a tab position would lose their table order.
    std::stable_sort(order.begin(), order.end(), [](const ControlSpec* a, const ControlSpec* b) {
        return (a->tab < 0 ? INT_MAX : a->tab) < (b->tab < 0 ? INT_MAX : b->tab);
    });
    for (const ControlSpec* c : order) {
        QWidget* w = make(parent, *c);
        w->setObjectName(QString::fromLatin1(c->name));
        // The hint is read through its pointer, so a table entry without one needs an empty
        // string, not null.
        if (*c->hint)
            w->setToolTip(QString::fromUtf8(c->hint));
        // A null rectangle, of width and height 0, leaves the geometry to be set later.
        if (!c->place.isNull())
            w->setGeometry(c->place);
    }
}

} // namespace jov
