#include "db/ui/task_window.h"

#include "db/ui/desktop.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace jov {
namespace {
QWidget* theMainWindow = nullptr;
}

QWidget* mainWindow() { return theMainWindow; }
void setMainWindow(QWidget* w) { theMainWindow = w; }

TaskWindow::TaskWindow(const QString& objectName, QWidget* parent) : QWidget(parent, parent ? Qt::Window : Qt::Widget) {
    setObjectName(objectName);
}

TaskWindow::~TaskWindow() = default;

void TaskWindow::LoadDefaultValues() {}

void TaskWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

void TaskWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show that the program asked for runs the show behaviour; the window system's own
    // (restoring from minimised) does not.
    if (!event->spontaneous())
        guarded([this] { FormShow(); })();
}

void TaskWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeBoxHides_)
        hide();
}

} // namespace jov
