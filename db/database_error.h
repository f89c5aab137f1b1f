#pragma once
// The error of a failed database operation. Its text is what the user reads: the dataset, the
// engine's result code and message, and the statement that failed when there is one.

#include <cstddef>
#include <stdexcept>
#include <string>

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

// Updates and deletes that apply wrote and that changed no row, since their rows are no longer in
// the file (another program deleted them). They can never be written, so the dataset drops them.
class RowsGoneError : public std::runtime_error {
public:
    RowsGoneError(std::string dataset, std::size_t count, const std::string& file);

    const std::string& dataset() const { return dataset_; }
    std::size_t count() const { return count_; }

private:
    std::string dataset_;
    std::size_t count_;
};

} // namespace jov
