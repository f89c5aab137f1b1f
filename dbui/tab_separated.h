#pragma once
// Rows as tab-separated text, as the grid copies them: what a spreadsheet, a word processor or a
// mail program takes from the clipboard as a table.

#include <QString>
#include <QStringList>
#include <vector>

namespace jov {

// The line end of the platform's own text, which pasting programs expect.
#ifdef Q_OS_WIN
inline constexpr char platformLineEnd[] = "\r\n";
#else
inline constexpr char platformLineEnd[] = "\n";
#endif

// One line for each of lines, its cells joined by tabs and ended by lineEnd. A cell holding a tab,
// CR or LF is enclosed in double quotes with its own quotes doubled, so that a spreadsheet reads it
// as one cell; any other cell is as it is.
QString tabSeparated(const std::vector<QStringList>& lines, const QString& lineEnd = QString(platformLineEnd));

} // namespace jov
