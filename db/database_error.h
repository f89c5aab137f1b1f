#pragma once
// The error of a failed database operation. Its text is what the user reads: the dataset, the
// engine's result code and message, and the statement that failed when there is one.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace jov {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(std::string dataset, int code, std::string message, std::string statement = {});

    const std::string& dataset() const { return dataset_; }
    int code() const { return code_; } // the SQLite result code
    const std::string& message() const { return message_; }
    const std::string& statement() const { return statement_; }

private:
    std::string dataset_;
    int code_;
    std::string message_;
    std::string statement_;
};

// Changes that apply could not write, each with its reason, while the others were written. An edit
// whose row another program removed from the file can never be written, so the dataset drops it
// ("gone"); every other change that failed stays pending, to be tried again.
class ChangesNotWrittenError : public std::runtime_error {
public:
    struct Change {
        std::string row;    // "the row with pk_authors = 5", "the new row with pk_authors = 9"
        std::string reason; // the engine's message and result code; empty when gone
        bool gone = false;
    };

    // note ends the text: what the window that wrote does with the changes kept.
    ChangesNotWrittenError(std::string dataset, std::string file, std::vector<Change> changes, std::size_t written,
                           std::string note = {});

    const std::string& dataset() const { return dataset_; }
    const std::vector<Change>& changes() const { return changes_; }
    std::size_t gone() const;
    std::size_t kept() const { return changes_.size() - gone(); }
    // The same error over the gone changes alone, or over the kept ones alone, without the note.
    ChangesNotWrittenError only(bool gone) const;
    ChangesNotWrittenError withNote(std::string note) const;
    // Each change and its reason, on one line.
    std::string summary() const;

private:
    std::string dataset_;
    std::string file_;
    std::vector<Change> changes_;
    std::size_t written_;
};

} // namespace jov
