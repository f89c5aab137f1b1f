#pragma once
// The Close button of the maintenance windows: 104 x 33 at the design font, centred, its top 50
// pixels above the bottom of the client area.

#include "shell/control_layout.h"
#include "shell/task_window.h"

#include <QPushButton>
#include <QSize>

namespace jov {

inline void placeCloseButton(QPushButton& button, QSize client) {
    const Scale scale = Scale::of(button);
    const QSize size = scale(QSize(104, 33));
    button.setGeometry(half(client.width()) - half(size.width()), client.height() - scale(50), size.width(),
                       size.height());
}

} // namespace jov
