#pragma once
// One statement on a connection that the program opens for a task of its own (the import's
// prediction and record, the merge of duplicate names): its parameters bound in order, stepped
// row by row, and a failure thrown as the datasets throw it, naming the task, the file and the
// statement.

#include "db/sqlite_statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jov {

class Query {
public:
    // what: how a failure names the task ("Duplicate authors").
    Query(sqlite3* db, const std::string& text, std::string what);

    // Each bind takes the next parameter, from ?1 on.
    Query& bind(std::int64_t v);
    Query& bind(std::string_view v);
    Query& bind(const std::string& v) { return bind(std::string_view(v)); }
    Query& bind(const char* v) { return bind(std::string_view(v)); }
    Query& bind(const std::optional<std::string>& v); // NULL when empty

    // True for a row; false at the end, where the statement is reset to run again.
    bool step();
    // Steps to the end.
    void run();

    sqlite3_stmt* get() const { return st_.p; }
    bool isInteger(int col) const;
    std::int64_t integer(int col) const;
    // A column's text; empty for NULL.
    std::optional<std::string> text(int col) const;

private:
    sqlite3* db_;
    std::string text_;
    std::string what_;
    Statement st_;
    int n_ = 0;
};

} // namespace jov
