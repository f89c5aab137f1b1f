#pragma once
// A turn of the mouse wheel as the window system delivers it: to the widget under the pointer
// first, and on to its parents while none takes it. QTest has no wheel of its own here.

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace jov::test {

// One notch down over the middle of w. notify() delivers it as the window system's own (sendEvent
// would make it the program's, which Qt does not pass on to the parents).
inline void turnWheelOver(QWidget& w) {
    const QPointF at = QRectF(w.rect()).center();
    QWheelEvent event(at, w.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&w, &event);
}

} // namespace jov::test
