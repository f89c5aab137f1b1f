#pragma once
// Whether a window reads whole at its font, judged from its real widgets: what a user would find cut,
// hidden or out of reach. Each problem is one line that names the control and the measures.

#include <QRect>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace jov::test {

// The problems of the window's visible controls, searched through its containers (a plain widget, a
// frame, a group box, a scroll area's widget) but not into the insides of a compound control (a
// grid's viewport, a combo's editor, a memo's scroll bars); a navigator's buttons are judged as its
// own controls:
// - a label, button or edit whose text is wider than its content area;
// - a one-line control (an edit, a combo, a memo placed for one line) shorter than one line of its
//   font (shell/control_layout.h oneLineHeight);
// - two visible sibling controls that overlap by more than overlapTolerance pixels either way,
//   unless their names are a pair of allowedOverlaps (in either order);
// - a control that reaches outside what its container shows: beyond a plain container's edges, or
//   beyond what a scroll area can scroll to;
// - the window's frame outside the desktop's available area (shell/desktop.h), when it has one.
std::vector<std::string> layoutProblems(QWidget& window,
                                        const std::vector<std::pair<QString, QString>>& allowedOverlaps = {},
                                        int overlapTolerance = 0);

// What keeps a window from fitting its screen, on top of layoutProblems:
// - a scroll area of the window that scrolls sideways;
// - a button (a navigator's too) not wholly in view without scrolling: cut by a scroll area's view
//   or by the window's edge, or outside the desktop's available area;
// - a grid or list inside a scroll area that scrolls: a scroller inside a scroller.
std::vector<std::string> fitProblems(QWidget& window);

// The part of a control that its containers up to its window show, in its own coordinates: its
// whole rect when nothing cuts it off (a scroll area's view, the window's edge).
QRect shownPart(const QWidget& control);

// Whether a control stands at its design place scaled: left, top and width scaled, and its height
// scaled too, or less where it ends a pixel above a shown control below it, still a line high (scaled
// rows keep a pixel between them). Empty when it does; else what differs.
std::string differsFromScaledPlace(const QWidget& control, const QRect& design, double factor);

} // namespace jov::test
