/*
 * Builds the text of two exceptions when they are constructed, and keeps the parts beside it so
 * that a handler can use them without parsing what(). One reports a failed statement; the other
 * lists changes that were not written, and can derive narrower or annotated copies of itself,
 * leaving the original as it was.
 */
#include "db/database_error.h"

namespace jov {

namespace {
std::string describe(const std::string& dataset, int code, const std::string& message, const std::string& statement) {
    std::string s = dataset + ": " + message + " (SQLite result code " + std::to_string(code) + ")";
    if (!statement.empty())
        s += "\nStatement: " + statement;
    return s;
}
} // namespace

// The base is initialized before the members, so describe reads the strings before they are moved
// from. message_ stays without the dataset and result code, which lets the change writer add the
// code to a reason once.
DatabaseError::DatabaseError(std::string dataset, int code, std::string message, std::string statement)
    : std::runtime_error(describe(dataset, code, message, statement)), dataset_(std::move(dataset)), code_(code),
      message_(std::move(message)), statement_(std::move(statement)) {}

namespace {
std::string describe(const ChangesNotWrittenError::Change& c) {
    // A vanished row has its own wording; reason is ignored here.
    if (c.gone)
        return c.row + ": another program has removed it from the file, so the edit could not be kept";
    return c.row + ": " + c.reason;
}

std::string describe(const std::string& dataset, const std::string& file,
                     const std::vector<ChangesNotWrittenError::Change>& changes, std::size_t written) {
    const std::size_t n = changes.size();
    std::string s = dataset + ": " + std::to_string(n) + (n == 1 ? " change was" : " changes were") +
                    " not written to " + file + ":";
    for (const auto& c : changes)
        s += "\n- " + describe(c) + ".";
    if (written > 0)
        s +=
            "\n" + std::to_string(written) + (written == 1 ? " other change was" : " other changes were") + " written.";
    return s;
}
} // namespace

// The note goes into what() alone and is not stored, so copies made by only or withNote start
// without it.
ChangesNotWrittenError::ChangesNotWrittenError(std::string dataset, std::string file, std::vector<Change> changes,
                                               std::size_t written, std::string note)
    : std::runtime_error(describe(dataset, file, changes, written) + note), dataset_(std::move(dataset)),
      file_(std::move(file)), changes_(std::move(changes)), written_(written) {}

std::size_t ChangesNotWrittenError::gone() const {
    std::size_t n = 0;
    for (const Change& c : changes_)
        n += c.gone;
    // Adds 1 for true and 0 for false.
    return n;
}

ChangesNotWrittenError ChangesNotWrittenError::only(bool gone) const {
    std::vector<Change> some;
    for (const Change& c : changes_)
        if (c.gone == gone)
            some.push_back(c);
    // written_ still counts the whole write, not the selected part.
    return ChangesNotWrittenError(dataset_, file_, std::move(some), written_);
}

ChangesNotWrittenError ChangesNotWrittenError::withNote(std::string note) const {
    return ChangesNotWrittenError(dataset_, file_, changes_, written_, std::move(note));
}

std::string ChangesNotWrittenError::summary() const {
    std::string s;
    for (const Change& c : changes_)
        s += (s.empty() ? "" : "; ") + describe(c);
    return s;
}

} // namespace jov
