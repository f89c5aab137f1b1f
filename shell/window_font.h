#pragma once
// The application font on a window: the settings file's font applied at the window's show, and the
// size of a font in points.

#include <QFont>

class QWidget;

namespace jov {

// A window's font, its popup menus' and the tooltips': a popup is a window of its own, to which Qt
// passes no font.
void setWindowFont(QWidget& window, const QFont& font);

// Applies the settings file's font (shell/settings.h) to a window: first the name, as read (even
// when empty), then the size in points. Returns false when there is no settings file to read, and
// when it cannot be read, which the default error report shows. "FontSize" is read by
// parseFontSize (shell/font_size.h). Throws when it is not a whole number, after the name has been
// applied; throws when it is a whole number outside minFontSize to maxFontSize, however large,
// before anything is applied. Both errors name the file, the key and the value.
bool loadFontSettings(QWidget& window);

// The application font of the settings file for a dialog (a message box, a question, the first
// start's dialogs): the toolkit's font with the file's name and size, as far as they can be read,
// and the toolkit's font without a file. Reports nothing: a window's own load does.
QFont dialogFont();

// A size in pixels as points at a screen resolution: 15 pixels are 11 points at 96 dots per inch.
int pixelsToPoints(int pixels, double dotsPerInch);

// A font's size in points; a font set in pixels is converted at the screen's resolution.
int pointSizeOf(const QFont& font);

} // namespace jov
