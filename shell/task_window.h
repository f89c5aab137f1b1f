#pragma once
// What every window of the program shares: its creation step run apart from its construction,
// its show behaviour run when it goes from hidden to visible, the application font from the
// settings file, and the main window it places itself against.

#include <QRect>
#include <QWidget>
#include <exception>
#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace jov {

class ScreenFit;
class TableDataset;

// Closes a dataset at program end. A dataset that saves on close writes its pending changes now;
// when that fails, the error says how many changes were not written and why.
void closeDatasetAtEnd(TableDataset& dataset);

// The main window that task windows place themselves against; set once at start-up.
QWidget* mainWindow();
void setMainWindow(QWidget* w);

// The main window's left, top, width and height as the placement arithmetic of every window reads
// them (its placementArea). Task windows place their own client areas in the same coordinates
// (placeAt): screen coordinates without the frame that the window system adds, whose size is known
// only once a window is on screen. Empty when there is no main window.
QRect mainWindowBounds();

// A window's rectangle moved back inside the available area where it would fall outside it: its
// size is kept where it fits, and a window larger than the area keeps its left or top edge on it.
// A rectangle that lies inside is returned unchanged.
QRect fitInside(const QRect& r, const QRect& available);

// Half of a size, truncated towards zero, as every placement takes it before subtracting.
constexpr int half(int size) {
    return size / 2;
}

// The caption and hint of every window's Close button.
inline constexpr const char* closeCaption = "&Close";
inline constexpr const char* closeHint = "Hide this form";

class TaskWindow;
// Every task window alive, in the order of creation.
const std::vector<TaskWindow*>& taskWindows();

// What F1 does in every window: open the help page. Set once at start-up by the main window.
void setHelpHandler(std::function<void()> handler);

class TaskWindow : public QWidget {
    Q_OBJECT
public:
    // objectName is the window's instance name ("authors", "jov_idx" ...). parent is the main
    // window for the task windows, or nullptr. A task window is a top-level window that belongs to
    // the main window: it stays in front of it, and is minimised and restored with it.
    TaskWindow(const QString& objectName, QWidget* parent);
    ~TaskWindow() override;

    // Creation handler, run by start-up right after construction, inside its own try.
    virtual void FormCreate() {}
    // Show behaviour: runs when the window goes from hidden to visible.
    virtual void FormShow() {}
    // Applies the font of the settings file to this window (when "JOV_Indexes.ini" exists in the
    // working directory). Throws when FontSize is not a whole number, after the name is applied.
    virtual void LoadDefaultValues();

    // The menu's "show": makes the window visible (running FormShow when it was hidden, with an
    // escaped error shown by the default error report) and brings it to the front.
    void showWindow();

    // Closes the window's datasets at program end, so that a dataset that saves on close writes
    // now, while a failure can still be reported. Throws on a failed write.
    virtual void closeDatasets() {}

    // The datasets whose changes this window writes to the file (a save-on-close dataset, one that
    // writes after every post), in the order they are written. The pass that writes every pending
    // change before the program ends or an import stages its rows goes over these.
    virtual std::vector<TableDataset*> writtenDatasets() { return {}; }

    // After a change to the whole file (shell/file_change.h), once every pending change is
    // written: a window on view reads its datasets again at once (reopenDatasets); a hidden one
    // only marks itself, and reads them when it is next shown, before its show behaviour.
    void fileChanged();
    // Whether the file changed while the window was hidden, so that its next showing reads it.
    bool fileChangedWhileHidden() const { return fileChangedWhileHidden_; }

    // Reads the window's datasets afresh after the file changed behind them: a window in browse mode
    // keeps its current row by key (a row that is gone gives way to the next one by key); a window
    // in criteria mode keeps its criteria.
    virtual void reopenDatasets() {}

    // The left, top, width and height that other windows place themselves against: by default the
    // client area on the screen.
    virtual QRect placementArea() const { return geometry(); }

    // Puts the window's client area at left, top on the screen, keeping its size; a window that
    // would fall outside the screen's available area (its frame too, once the window system has
    // given it one) is moved back inside it. Set the window's size before placing it.
    void placeAt(int left, int top);

    // The widget that holds a window's controls, inside a scroll area that fills the window: a
    // window larger than the screen's available area keeps its frame within that area and its
    // content, at its own size, scrolls. Made at the first call; a window that never asks for it
    // holds its controls itself.
    QWidget* content();
    // Gives the content its size, and the window that size as far as the screen's available area
    // holds it (less the frame, once the window system has given one). A fixed window keeps the
    // size it is given; another may be resized, and its content follows down to clientSize. A
    // content that the area does not hold is fitted into it (shell/control_layout.h ScreenFit):
    // its buttons in a bar along the bottom edge, its fields in the width left. The last step of
    // every layout of the window.
    void setClientSize(QSize clientSize, bool fixed);
    // The client size as far as the screen's available area holds it (less the frame, once the
    // window system has given one): for a window whose controls scroll themselves, so that its
    // content is never larger than the window.
    QSize fittedClientSize(QSize clientSize) const;
    QSize clientSize() const;
    // Scrolls the content, where it is larger than the window, so that a control of it is in view.
    void scrollIntoView(QWidget* control);

    // Lays the window's controls out again for its font: run whenever the font changes (the
    // settings file's font at the show, a font chosen at run time).
    virtual void applyLayout() {}

    // The title bar offers the system menu and minimise only, no maximise (the creation handlers'
    // first step). The window belongs to the main window from then on, as a task window does.
    void offerSystemMenuAndMinimizeOnly();

    // Ctrl+W and the close box of the title bar: a click on the window's "&Close" button, which
    // hides it with its state kept; a window without one (About) is hidden. The main window's close
    // box ends the program instead (its own closeEvent), and Ctrl+W leaves it as it is.
    void closeAsItsCloseButtonDoes();
    // A window without a Close button whose close box hides it (About).
    void setCloseBoxHides(bool hides) { closeBoxHides_ = hides; }
    // At program end the main window lets the windows really close.
    void allowClose() { closing_ = true; }

protected:
    // A window whose show behaviour reads the file afresh at every showing (the import window)
    // needs no reading of its own at the showing after a change.
    virtual bool showReadsTheFile() const { return false; }

    // The window's "&Close" button ("Hide this form"), of the given size, whose click runs onClick
    // through the default error report.
    QPushButton* makeCloseButton(int width, int height, std::function<void()> onClick);

    // For a window whose size the screen or the user gives (the main window): its bar's controls
    // back among the fields before it places them, and its content fitted into the window's size
    // after (shell/control_layout.h ScreenFit).
    void takeBackFromBar();
    void fitIntoWindow(QSize needed);

    // LoadDefaultValues for a show behaviour that sizes and places the window at the settings
    // file's font: the font is applied first, and what LoadDefaultValues threw is returned, to be
    // rethrown once the window stands in its place.
    std::exception_ptr loadDefaultValuesFirst();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first time the window system gives the shown window its frame, and whenever the window
    // grows, a window whose frame then reaches outside the available area is laid out again (its
    // size now less the frame) and moved back inside.
    void keepFrameOnScreen();
    // The frame that the window system adds around the client area; none before it has given one.
    QMargins frameMargins() const;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    ScreenFit* fit_ = nullptr;
    bool layingOut_ = false;
    bool frameSeen_ = false;
    mutable QMargins lastFrame_; // the frame the window system gave when the window was last shown
    bool closeBoxHides_ = false;
    bool closing_ = false;
    bool fileChangedWhileHidden_ = false;
};

} // namespace jov
