#pragma once
// Every colour the program sets, as a pair: a background with the colour of the text on it, for the
// desktop's palette. Under a light palette the program's own colours stay (the criteria's pale yellow
// with black text); under a dark one the pair changes with it, so that the text keeps a contrast of
// at least 4.5 : 1 against its background either way. One owner for all of them: a control that sets
// a colour takes its pair from here.

#include <QColor>

class QPalette;

namespace jov {

enum class ColourRole {
    Criteria,          // the pale background of the query window's criteria, with their text
    Placeholder,       // the grey free text of a lookup ("Select an author") on the edit's background
    PreviewSkipped,    // the import preview's grey rows: skipped, of an issue in the index, not reached
    PreviewStops,      // its red row, where a run stops
    PreviewItalic,     // its italic rows, in the grid's own text colour
    PreviewRepeat,     // the amber background of a preview row that repeats another line, with its text
    PreviewRepeatGrey, // the same background under the grey text of a row that is also skipped
    FoundWords,        // the bold words a Words search found, in the text colour of their cell or memo
};

struct ColourPair {
    QColor background;
    QColor text;
};

// The pair of a role against the palette's edit and list background (QPalette::Base) and text.
ColourPair colourPair(ColourRole role, const QPalette& palette);

// Whether the palette is a dark one: its background darker than its text.
bool isDarkPalette(const QPalette& palette);

// The contrast of two colours as the web's accessibility guidelines measure it, from 1 (none) to 21
// (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The least contrast every pair keeps.
inline constexpr double leastContrast = 4.5;

} // namespace jov
