#pragma once
// Makes a window's controls from its control table (shell/control_layout.h): each control of its
// kind, with its name, caption and hint, as a child of the window's content. The window then
// looks its controls up by name and wires them; the layout function places them.

#include "shell/control_layout.h"

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace jov {

// Makes the table's controls as children of parent. The controls with a tab position are made
// first, in that order, which the focus chain follows as made (reordering the chain afterwards
// splits the inner widgets of the multi-line edits); the others follow in the table's order.
void buildControls(QWidget& parent, const ControlTable& table);

// The control of parent with that name, of the class that its kind makes. A name missing from the
// table is a fault of the program, not of the user's file.
template <class T> T* control(const QWidget& parent, const char* name) {
    if (auto* w = parent.findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
        return w;
    throw std::logic_error(std::string("no control ") + name + " in " + parent.objectName().toStdString());
}

} // namespace jov
