#pragma once
// Message boxes that fit on the screen. An error's text can hold a whole statement, and a
// statement a criterion of any length: the box shows the start of the text, and the whole of it
// in its details.

#include <QMessageBox>
#include <QString>

#include <memory>

namespace jov {

// The most a box shows: lines, characters in one line, characters in all.
inline constexpr int boxMaxLines = 12;
inline constexpr int boxMaxLineLength = 200;
inline constexpr int boxMaxLength = 1000;

struct BoxText {
    QString shown;   // the start of the text, within the limits above
    QString details; // the whole text when something was left out of shown; empty otherwise
};

// Whole lines from the start while they fit; a line too long is cut at a blank near its limit
// where there is one. What is cut off ends with "..." and the note that the rest is in the details.
BoxText fitForBox(const QString& text);

// The box the real desktop shows: the text fitted, the whole text as its details, in the application
// font of the settings file (shell/window_font.h: dialogFont).
std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent);

// Stands the box's buttons one under another when side by side they would be wider than a box on a
// screen of that width can be (long answers at a large font), so that none is cut. Call it once the
// buttons are added.
void fitButtonsOnScreen(QMessageBox& box, int availableWidth);

} // namespace jov
