/*
 * One callback serves the whole program: setShowRows replaces it, and showRows runs it before
 * returning or throws while it is empty.
 */
#include "shell/window_links.h"

#include <stdexcept>
#include <utility>

namespace jov {

namespace {
ShowRows& current() {
    // Built on first use, so even a call during static initialization finds it empty and not
    // unconstructed.
    static ShowRows show;
    return show;
}
} // namespace

// Passing nullptr empties the callback, and showRows throws again.
void setShowRows(ShowRows show) {
    current() = std::move(show);
}

void showRows(const RowsToShow& rows) {
    if (!current())
        throw std::runtime_error("The window that shows these rows could not be made at the start of the program, "
                                 "so they cannot be shown.");
    current()(rows);
}

} // namespace jov
