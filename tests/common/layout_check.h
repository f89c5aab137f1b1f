#pragma once
// Whether a window reads whole at its font, judged from its real widgets: what a user would find cut,
// hidden or out of reach. Each problem is one line that names the control and the measures.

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
// - two visible sibling controls that overlap, unless their names are a pair of allowedOverlaps
//   (in either order);
// - a control that reaches outside what its container shows: beyond a plain container's edges, or
//   beyond what a scroll area can scroll to;
// - the window's frame outside the desktop's available area (shell/desktop.h), when it has one.
std::vector<std::string> layoutProblems(QWidget& window,
                                        const std::vector<std::pair<QString, QString>>& allowedOverlaps = {});

} // namespace jov::test
