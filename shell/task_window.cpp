#include "shell/task_window.h"

#include "db/table_dataset.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"
#include "shell/pending_writes.h"
#include "shell/settings.h"
#include "shell/window_font.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include <stdexcept>
#include <string>
#include <utility>

namespace jov {
namespace {
QWidget* theMainWindow = nullptr;
std::vector<TaskWindow*>& windows() {
    static std::vector<TaskWindow*> all;
    return all;
}
std::function<void()>& helpHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void setHelpHandler(std::function<void()> handler) {
    helpHandler() = std::move(handler);
}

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

QMargins TaskWindow::frameMargins() const {
    // The window system's own answer is the first to know it: the widget learns of the frame only
    // when the window next moves. A window shown again keeps the frame it had, which a hidden window
    // no longer tells.
    if (QWindow* handle = windowHandle(); handle && isVisible()) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull())
            lastFrame_ = margins;
        else if (!lastFrame_.isNull())
            return lastFrame_;
        return margins;
    }
    if (!lastFrame_.isNull())
        return lastFrame_;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

void TaskWindow::placeAt(int left, int top) {
    const QRect client(left, top, width(), height());
    // The frame is known only once the window has been on screen; before, it counts as none.
    const QMargins margins = frameMargins();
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
    // The keys of every window, wherever the focus is in it: F1 the help page, Ctrl+Q the end of the
    // program as Exit, Ctrl+W the window's Close.
    auto key = [this](QKeySequence sequence, std::function<void()> action) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, guarded(std::move(action)));
    };
    key(QKeySequence(Qt::Key_F1), [] {
        if (helpHandler())
            helpHandler()();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_Q), [] {
        if (theMainWindow)
            theMainWindow->close();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        if (this != theMainWindow)
            closeAsItsCloseButtonDoes();
    });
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

void TaskWindow::fileChanged() {
    if (isVisible()) {
        fileChangedWhileHidden_ = false;
        reopenDatasets();
    } else {
        fileChangedWhileHidden_ = true;
    }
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
        // Tab goes round the window's controls, not through the area that holds them.
        scroll_->setFocusPolicy(Qt::NoFocus);
        content_ = new QWidget;
        content_->setObjectName(QStringLiteral("content"));
        scroll_->setWidget(content_);
        fit_ = new ScreenFit(*this, *scroll_, [this] { guarded([this] { applyLayout(); })(); });
        fit_->placeAreas(size());
    }
    return content_;
}

QSize TaskWindow::fittedClientSize(QSize clientSize) const {
    const QMargins margins = frameMargins();
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize available = Desktop::current().availableGeometry().size() - frameExtra;
    return available.isEmpty() ? clientSize : clientSize.boundedTo(available);
}

void TaskWindow::setClientSize(QSize clientSize, bool fixed) {
    QWidget* area = content();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const QSize fitted = fit_->fit(clientSize, fittedClientSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)), bar);
    QSize size = fitted;
    if (!fitted.isValid()) {
        area->setMinimumSize(clientSize);
        // The scroll bar of a direction that does not fit takes room from the other: the window grows
        // by it where the area has the room, so that the other direction needs no bar.
        const QSize bounded = fittedClientSize(clientSize);
        QSize wanted = clientSize;
        if (bounded.width() < clientSize.width())
            wanted.rheight() += bar;
        if (bounded.height() < clientSize.height())
            wanted.rwidth() += bar;
        size = fittedClientSize(wanted);
    }
    if (fixed)
        setFixedSize(size);
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(size);
    }
    fit_->placeAreas(this->size());
    if (!fitted.isValid()) {
        const QSize viewport(width() - (clientSize.height() > height() ? bar : 0),
                             height() - (clientSize.width() > width() ? bar : 0));
        content_->resize(clientSize.expandedTo(viewport));
    }
}

void TaskWindow::takeBackFromBar() {
    content();
    fit_->takeBack();
}

void TaskWindow::fitIntoWindow(QSize needed) {
    QWidget* area = content();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    if (!fit_->fit(needed, size(), bar).isValid())
        area->setMinimumSize(needed);
    fit_->placeAreas(size());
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
    if (fit_)
        fit_->placeAreas(size());
    // The window system may answer a size that the window asked for before it knew the frame only
    // after it has told the frame: a window that grows is looked at again.
    const QSize old = event->oldSize();
    if (old.isValid() && (event->size().width() > old.width() || event->size().height() > old.height()))
        frameSeen_ = false;
    keepFrameOnScreen();
}

bool TaskWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        keepFrameOnScreen();
    return QWidget::eventFilter(watched, event);
}

void TaskWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    keepFrameOnScreen();
}

void TaskWindow::keepFrameOnScreen() {
    // A window in the middle of its layout is looked at once the layout is done.
    if (frameSeen_ || layingOut_ || !isVisible() || frameMargins().isNull())
        return;
    frameSeen_ = true;
    const QRect available = Desktop::current().availableGeometry();
    if (available.isEmpty() || available.contains(geometry().marginsAdded(frameMargins())))
        return;
    layingOut_ = true;
    guarded([this] { applyLayout(); })();
    layingOut_ = false;
    placeAt(geometry().x(), geometry().y());
}

void TaskWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A layout that sets a font of its own must not run itself again.
    if (event->type() == QEvent::FontChange && !layingOut_) {
        layingOut_ = true;
        guarded([this] { applyLayout(); })();
        layingOut_ = false;
        // Grown at its new font, the window may reach past the screen.
        keepFrameOnScreen();
    }
}

QPushButton* TaskWindow::makeCloseButton(int width, int height, std::function<void()> onClick) {
    auto* button = new QPushButton(QString::fromLatin1(closeCaption), content_ ? content_ : this);
    button->setObjectName(QStringLiteral("Btn_Close"));
    button->setToolTip(QString::fromLatin1(closeHint));
    button->resize(width, height);
    connect(button, &QPushButton::clicked, this, guarded(std::move(onClick)));
    return button;
}

std::exception_ptr TaskWindow::loadDefaultValuesFirst() {
    try {
        LoadDefaultValues();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void TaskWindow::showEvent(QShowEvent* event) {
    // Before the window system maps the window, which is when it reads the transient parent. Qt sets
    // it for a window with a parent whose native window existed when this one was made; About has no
    // parent, and the main window may have come on screen later.
    QWidget* main = mainWindow();
    if (windowType() == Qt::Dialog && main && main != this && main->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(main->windowHandle());
    QWidget::showEvent(event);
    // The window system gives the frame when it maps the window, which the window's handle is
    // told of by its first exposure.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    // Only a show that the program asked for runs the show behaviour; the window system's own
    // (restoring from minimised) does not. A window that the file changed behind reads it first.
    if (!event->spontaneous()) {
        if (std::exchange(fileChangedWhileHidden_, false) && !showReadsTheFile())
            guarded([this] { reopenDatasets(); })();
        guarded([this] { FormShow(); })();
    }
}

void TaskWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    closeAsItsCloseButtonDoes();
}

void TaskWindow::closeAsItsCloseButtonDoes() {
    // The button's own click, so that the close box does exactly what Close does.
    if (auto* close = findChild<QPushButton*>(QStringLiteral("Btn_Close")); close && close->isEnabled())
        close->click();
    else if (closeBoxHides_)
        hide();
}

} // namespace jov
