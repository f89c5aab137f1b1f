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

DatabaseError::DatabaseError(std::string dataset, int code, std::string message, std::string statement)
    : std::runtime_error(describe(dataset, code, message, statement)), dataset_(std::move(dataset)), code_(code),
      message_(std::move(message)), statement_(std::move(statement)) {}

RowsGoneError::RowsGoneError(std::string dataset, std::size_t count, const std::string& file)
    : std::runtime_error(dataset + ": " + std::to_string(count) +
                         " change(s) were not written: their rows are no longer in " + file),
      dataset_(std::move(dataset)), count_(count) {}

} // namespace jov
