#pragma once
// Every window declares its controls as data: a table of their names, kinds, design places,
// captions, hints and tab positions. One layout function places them for the font in use.
//
// The places are designed for the application's default font, the one in use when there is no
// settings file. At that font and below it every control is exactly where its table puts it. At a
// larger font every place grows by the ratio of the font's height to the design font's height; a
// label or button whose text still does not fit then grows to its text, the controls to its right
// move with it, and the window widens to hold them. A one-line edit or memo is always tall enough
// for one whole line of its font.

#include <QFont>
#include <QRect>
#include <QSize>

#include <vector>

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
// that it had before.
QSize fitToText(QWidget& content, QSize clientSize);

} // namespace jov
