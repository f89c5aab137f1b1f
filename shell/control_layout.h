#pragma once
// Every window declares its controls as data: a table of their names, kinds, design places,
// captions, hints and tab positions. One layout function places them for the font in use.
//
// The places are designed for the application's default font, the one in use when there is no
// settings file. At that font and below it every control is exactly where its table puts it. At a
// larger font every place grows by the ratio of the font's height to the design font's height; a
// label or button whose text still does not fit then grows to its text, the controls to its right
// move with it, and the window widens to hold them. A one-line edit or memo is always tall enough
// for one whole line of its font, and scaled rows keep a pixel between them where the design puts
// them a pixel over each other.
//
// A window that the screen cannot hold at its font is fitted (ScreenFit): its buttons go into a bar
// along its bottom edge, outside the scrolling area, and its fields flow into the width the screen
// leaves, so that only the fields scroll, and only up and down.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;
class QWidget;

namespace jov {

enum class ControlKind {
    Label,       // QLabel
    Image,       // QLabel that shows a picture: never grown to a text
    Button,      // QPushButton
    SpeedButton, // QToolButton
    CheckBox,    // QCheckBox
    ComboBox,    // QComboBox
    Edit,        // QLineEdit
    Memo,        // QPlainTextEdit
    DBEdit,      // the data-aware controls of dbui/
    DBMemo,
    DBLookup,
    DBNavigator,
    DBGrid,
    List, // QTableView over a model of the window's own: rows of text, one selected at a time
};

struct ControlSpec {
    const char* name; // the control's objectName
    ControlKind kind;
    // The design place: left, top, width and height at the design font. A null rectangle leaves
    // the control to the window, which places it at run time (a criteria control takes the place of
    // the control it stands in for).
    QRect place;
    const char* caption = ""; // a label's or button's text
    const char* hint = "";    // the tooltip
    int tab = -1;             // the position in the window's tab order; -1: none
};

using ControlTable = std::vector<ControlSpec>;

// The font that every place is designed for: the application's default font.
QFont designFont();

// How a window's design places grow at its font: the ratio of the font's height to the design
// font's height, and 1 at the design font and below it. Every constant of a window's own
// placement arithmetic (a margin, a size given to a window when it is shown) goes through it too;
// measures read from other windows at run time (the main window's width) do not.
class Scale {
public:
    explicit Scale(double factor = 1.0) : factor_(factor) {}
    static Scale forFont(const QFont& font);
    static Scale of(const QWidget& widget); // at the widget's font

    double factor() const { return factor_; }
    int operator()(int design) const;
    QSize operator()(QSize design) const;
    QRect operator()(const QRect& design) const;

private:
    double factor_;
};

// The least height at which a one-line control shows one whole line of its font: a QLineEdit, a
// QComboBox (from its font and style, never from its entries, which a lookup has by the thousand), or
// a QPlainTextEdit given one line.
int oneLineHeight(const QWidget& control);

// Places every control of the table that has a place: the child of content with that name goes to
// its place scaled for content's font. Then fits the texts (fitToText). Returns the size that the
// content needs: the scaled designClient, widened and heightened to hold the controls that grew.
QSize layOut(QWidget& content, const ControlTable& table, QSize designClient);

// The placing of layOut on its own, without the fitting: for a window that puts controls of its
// own over the placed ones (criteria over the controls they stand in for) before they are fitted
// together, so that a caption that grows moves them too.
void placeControls(QWidget& content, const ControlTable& table);

// The fitting on its own, for a window whose arithmetic moves controls at run time: over the shown
// children of content, from left to right, a label or button whose text does not fit grows to its
// text and moves the controls to its right that share its rows by as much; a one-line edit or memo
// shorter than one line grows to it; a memo placed for one line keeps a thin document margin, so
// that its line shows whole, without scroll arrows, in the design's height. Returns clientSize
// widened and heightened so that every control keeps the margin to the right and bottom edges
// that it had before. Above the design font, a control that reaches a pixel or more into the control
// below it ends a pixel above it, as long as it keeps one whole line (the design puts 28-pixel edits
// on a 27-pixel pitch, which scaling would turn into overlaps of several pixels).
QSize fitToText(QWidget& content, QSize clientSize);

// The last step of fitToText on its own, for a window that shows other controls in the places of
// those it laid out (criteria over their fields): above the design font, each shown control of
// content that reaches into the one below it ends a pixel above it, keeping one whole line.
void keepRowsApart(QWidget& content);

// How a control takes part when its window is fitted into a screen too small for it.
enum class FitRole {
    Field,   // stays among the fields at its width: a label keeps its whole text
    Wide,    // a field that gives up width to the screen, down to about 30 characters of its font
    Grid,    // a wide field that also takes the height the window has left: with the other grids of its
             // view, if any, the only areas that scroll
    Button,  // goes into the bar along the bottom edge
    Message, // the window's message line: a line of its own at the top of the bar while it shows, as
             // many lines as its text needs at the bar's width when it wraps
};
// The role set on a control, or the one its class gives: a push or tool button (a check box aside)
// is a Button, an item view a Grid, an edit, memo, drop-down or word-wrapping label Wide.
FitRole fitRole(const QWidget& control);
void setFitRole(QWidget& control, FitRole role);

// The least width of a wide field: about 30 characters of its font, with its frame.
int readableWidth(const QWidget& control);

// The fitting of one window: made with the window's scroll area, it owns the bar. Each layout of the
// window starts by taking the buttons back among the fields (placeControls does, through of()), and
// ends by fitting (fit). Between layouts, a control of the window that is shown or hidden lays the
// window out again (relayout) just after, so that a change of mode or view is fitted too; so does a
// label that wraps (a summary, a message line) whose new text needs more lines than it has.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    ScreenFit(QWidget& window, QScrollArea& scroll, std::function<void()> relayout);

    // The fitting of the window that holds content, or null.
    static ScreenFit* of(const QWidget& content);

    // The controls of the bar back among the fields, before the window places them.
    void takeBack();

    // The window's controls as laid out need the size needed; the screen leaves room. When needed
    // fits into room, or the window cannot be fitted (it has no buttons, or its bar would take half
    // the room), nothing moves and an invalid size is returned: the content then scrolls as it is.
    // Otherwise the buttons go into the bar, the fields flow into the width, at most room's, first
    // as placed, then one line of their font high, then scrolling up and down; a window with grids
    // gives them the height the rest leaves: the first grid from the top takes what is left over, and
    // what is lacking comes from the tallest first, down to about four lines of the font that a grid
    // keeps alone, shared among the grids of a view. The returned size is the window's client size,
    // and the content has its size.
    QSize fit(QSize needed, QSize room, int scrollBarWidth);
    bool fitted() const { return fitted_; }
    QWidget* bar() const { return bar_; }
    // The scroll area above the bar, both as wide as the window.
    void placeAreas(QSize window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Attempt;
    bool tryFit(Attempt& a, int roomHeight);
    void watch(QWidget* w);
    void postRelayout();

    QWidget& window_;
    QScrollArea& scroll_;
    QWidget* bar_;
    std::function<void()> relayout_;
    bool fitted_ = false;
    bool arranging_ = false;
    bool pending_ = false;
    int barHeight_ = 0;
    // The geometry the bar gives each of its controls, kept when a window moves one of them.
    struct InBar {
        QPointer<QWidget> control;
        QRect place;
    };
    std::map<QWidget*, InBar> inBar_;
};

} // namespace jov
