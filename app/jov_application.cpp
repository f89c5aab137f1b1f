/*
 * Turns an exception that escapes event delivery into an error report and returns false for that
 * event, so the loop continues.
 */
#include "app/jov_application.h"

#include "shell/desktop.h"

namespace jov {

JovApplication::JovApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool JovApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        reportUnknownError();
    }
    return false;
}

} // namespace jov
