#pragma once
// How one window shows another's rows without knowing that window: the Find window's "Edit…", the
// duplicates window's "Show the articles…", a check's finding. Start-up gives each link the window
// that does it; a window that asks for it while none is given is told so.

#include <cstdint>
#include <functional>
#include <string>

namespace jov {

// Lines of the index, as the index entry window finds them by a query by example on one column.
struct IndexLines {
    enum class By {
        Key,     // the line with pk_jov_idx = value
        Line,    // the lines numbered value, for a view without pk_jov_idx
        Author,  // the lines with cod_author = value
        Subject, // the lines with cod_subject = value
    };
    By by = By::Key;
    std::int64_t value = 0;

    static IndexLines key(std::int64_t k) { return {By::Key, k}; }
    static IndexLines line(std::int64_t l) { return {By::Line, l}; }
    static IndexLines author(std::int64_t code) { return {By::Author, code}; }
    static IndexLines subject(std::int64_t code) { return {By::Subject, code}; }
};

// The column of jov_idx that lines are found by: "pk_jov_idx", "line", "cod_author", "cod_subject".
const char* columnOf(IndexLines::By by);

// Shows the index entry window on those lines, in browse mode, brought to the front. Throws what
// the window throws (a file it cannot read, pending changes it cannot write), or std::logic_error
// when no window was given.
void showIndexLines(const IndexLines& lines);
// Set by start-up; empty takes it away.
void setIndexLinesWindow(std::function<void(const IndexLines&)> show);

} // namespace jov
