#pragma once
// Rows as tab-separated text, as the grid copies them: what a spreadsheet, a word processor or a
// mail program takes from the clipboard as a table.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace jov {

// The line end of the platform's own text, which pasting programs expect.
#ifdef Q_OS_WIN
inline constexpr char platformLineEnd[] = "\r\n";
#else
inline constexpr char platformLineEnd[] = "\n";
#endif

// Lines written a cell at a time into one buffer of UTF-8, each line's cells joined by tabs and
// ended by the line end. A cell holding a tab, CR or LF is enclosed in double quotes with its own
// quotes doubled, so that a spreadsheet reads it as one cell; any other cell is as it is.
class TabSeparatedWriter {
public:
    explicit TabSeparatedWriter(std::string_view lineEnd = platformLineEnd) : lineEnd_(lineEnd) {}
    void cell(std::string_view text);
    void endLine();
    // The whole text, converted once.
    QString text() const;

private:
    std::string text_;
    std::string lineEnd_;
    bool inLine_ = false;
};

// One line for each of lines, written as above.
QString tabSeparated(const std::vector<QStringList>& lines, const QString& lineEnd = QString(platformLineEnd));

} // namespace jov
