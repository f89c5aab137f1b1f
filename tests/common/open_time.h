#pragma once
// How long a window takes to open over a long value: from its construction to its first paint.
// A window that lays out a value it cannot show makes the user wait; these tests name the wait.

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

namespace jov::test {

// Seconds from open() to the moment shown() has been painted once.
inline double secondsToOpen(const std::function<void()>& open, const std::function<QWidget*()>& shown) {
    QElapsedTimer timer;
    timer.start();
    open();
    QApplication::processEvents();
    shown()->grab();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A bound in seconds as the program must keep it; the sanitizers' build runs several times slower.
inline double openBound(double seconds) {
#if defined(__SANITIZE_ADDRESS__)
    return seconds * 8;
#else
    return seconds;
#endif
}

} // namespace jov::test
