#include "shell/task_window.h"

#include "db/table_dataset.h"
#include "shell/desktop.h"
#include "shell/pending_writes.h"
#include "shell/settings.h"
#include "shell/window_font.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QWindow>

#include <stdexcept>
#include <string>

namespace jov {
namespace {
QWidget* theMainWindow = nullptr;
std::vector<TaskWindow*>& windows() {
    static std::vector<TaskWindow*> all;
    return all;
}
} // namespace

const std::vector<TaskWindow*>& taskWindows() {
    return windows();
}

void closeDatasetAtEnd(TableDataset& dataset) {
    try {
        dataset.close();
    } catch (const std::exception& e) {
        const std::size_t left = dataset.pendingCount();
        if (left == 0)
            throw; // nothing is lost: edits whose rows another program removed, and said so
        throw std::runtime_error(lostAtEndMessage(dataset.name(), left, dataset.fileName().string(), e.what()));
    }
}

QRect fitInside(const QRect& r, const QRect& available) {
    if (available.isEmpty())
        return r;
    QRect out = r;
    if (out.right() > available.right())
        out.moveRight(available.right());
    if (out.bottom() > available.bottom())
        out.moveBottom(available.bottom());
    if (out.left() < available.left())
        out.moveLeft(available.left());
    if (out.top() < available.top())
        out.moveTop(available.top());
    return out;
}

namespace {
QMargins frameMarginsOf(const QWidget& w) {
    const QRect frame = w.frameGeometry();
    const QRect inner = w.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}
} // namespace

QMargins TaskWindow::frame() const {
    // The frame is known only once the window has been on screen; before, it counts as none. The
    // window system may report none again for a moment while it frames the window anew (a view
    // changing its size): the frame it had stands for it then.
    if (const QMargins now = frameMarginsOf(*this); !now.isNull())
        knownFrame_ = now;
    return knownFrame_;
}

void TaskWindow::placeAt(int left, int top) {
    const QRect client(left, top, width(), height());
    const QMargins margins = frame();
    const QRect fitted =
        fitInside(client.marginsAdded(margins), Desktop::current().availableGeometry()).marginsRemoved(margins);
    setGeometry(fitted);
}

QWidget* mainWindow() {
    return theMainWindow;
}
void setMainWindow(QWidget* w) {
    theMainWindow = w;
}

QRect mainWindowBounds() {
    if (!theMainWindow)
        return {};
    if (auto* w = qobject_cast<TaskWindow*>(theMainWindow))
        return w->placementArea();
    return theMainWindow->geometry();
}

namespace {
// A window that belongs to the main window is a dialog to the window system: X11 window managers
// keep a window above the window it is transient for (WM_TRANSIENT_FOR) and minimise and restore
// it with that window, and Qt names the transient parent only for dialogs. The title-bar buttons
// are given explicitly, so that the frame stays the one an ordinary window has.
constexpr Qt::WindowFlags ownedWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                        Qt::WindowCloseButtonHint;
} // namespace

TaskWindow::TaskWindow(const QString& objectName, QWidget* parent)
    : QWidget(parent, parent ? ownedWindow : Qt::Widget) {
    setObjectName(objectName);
    windows().push_back(this);
}

TaskWindow::~TaskWindow() {
    std::erase(windows(), this);
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

void TaskWindow::offerSystemMenuAndMinimizeOnly() {
    const bool visible = isVisible();
    // The windows that offer these are the ones that belong to the main window (About as well).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Changing the flags hides a window.
    if (visible)
        show();
}

void TaskWindow::LoadDefaultValues() {
    loadFontSettings(*this);
}

void TaskWindow::showWindow() {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

QWidget* TaskWindow::content() {
    if (!content_) {
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(QStringLiteral("contentScroll"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        content_ = new QWidget;
        content_->setObjectName(QStringLiteral("content"));
        scroll_->setWidget(content_);
        scroll_->setGeometry(rect());
    }
    return content_;
}

void TaskWindow::setClientSize(QSize clientSize, bool fixed) {
    fixedClient_ = fixed;
    content()->setMinimumSize(clientSize);
    const QSize available = availableClientSize();
    QSize size = clientSize;
    if (!available.isEmpty())
        size = size.boundedTo(available);
    if (fixed)
        setFixedSize(size);
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(size);
    }
    content_->resize(std::max(clientSize.width(), width()), std::max(clientSize.height(), height()));
}

QSize TaskWindow::availableClientSize() const {
    const QSize screen = Desktop::current().availableGeometry().size();
    if (screen.isEmpty())
        return {};
    const QMargins margins = frame();
    return screen - QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void TaskWindow::scrollIntoView(QWidget* control) {
    if (scroll_)
        scroll_->ensureWidgetVisible(control);
}

QSize TaskWindow::clientSize() const {
    return content_ ? content_->size() : size();
}

void TaskWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scroll_)
        scroll_->setGeometry(rect());
}

void TaskWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window system tells the frame at the first move on screen: a window given its size and
    // place before, at its first showing, is fitted again so that its frame too lies on the screen.
    if (frameKnown_ || frame().isNull())
        return;
    frameKnown_ = true;
    const QRect available = Desktop::current().availableGeometry();
    if (content_ && !available.isEmpty() && !available.contains(frameGeometry())) {
        setClientSize(content_->minimumSize(), fixedClient_);
        applyLayout();
        placeAt(geometry().x(), geometry().y());
    }
}

void TaskWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A layout that sets a font of its own must not run itself again.
    if (event->type() == QEvent::FontChange && !layingOut_) {
        layingOut_ = true;
        guarded([this] { applyLayout(); })();
        layingOut_ = false;
    }
}

QPushButton* TaskWindow::makeCloseButton(int width, int height, std::function<void()> onClick) {
    auto* button = new QPushButton(QStringLiteral("&Close"), content_ ? content_ : this);
    button->setObjectName(QStringLiteral("Btn_Close"));
    button->setToolTip(QStringLiteral("Hide this form"));
    button->resize(width, height);
    connect(button, &QPushButton::clicked, this, guarded(std::move(onClick)));
    return button;
}

void TaskWindow::showEvent(QShowEvent* event) {
    // Before the window system maps the window, which is when it reads the transient parent. Qt sets
    // it for a window with a parent whose native window existed when this one was made; About has no
    // parent, and the main window may have come on screen later.
    QWidget* main = mainWindow();
    if (windowType() == Qt::Dialog && main && main != this && main->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(main->windowHandle());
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
