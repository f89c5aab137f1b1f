#pragma once
// Ways for one window to show rows in another that its layer cannot reach: the Find window, the
// check of the index and the duplicates window show index lines in the index entry window, or an
// author or a subject in its window. The window that shows the rows offers the way, and start-up
// wires it; a window that asks before it is wired is told why nothing happens.

#include <cstdint>
#include <functional>

namespace jov {

struct RowsToShow {
    enum class By {
        LineKey,    // the index line whose pk_jov_idx is value
        LineNumber, // the index lines whose line is value (a view without pk_jov_idx)
        Author,     // the index lines whose cod_author is value
        Subject,    // the index lines whose cod_subject is value
        AuthorKey,  // the author whose pk_authors is value, in the authors window
        SubjectKey, // the subject whose pk_subjects is value, in the subjects window
    };
    By by;
    std::int64_t value;
};

using ShowRows = std::function<void(const RowsToShow&)>;

// Set by start-up once the windows exist; a window that offers the way is the one to act.
void setShowRows(ShowRows show);

// Shows the rows in their window, bringing it to the front. Throws std::runtime_error with the
// reason when no window offers the way (a start whose windows failed), or what that window throws.
void showRows(const RowsToShow& rows);

} // namespace jov
