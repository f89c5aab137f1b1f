#pragma once
// What every statement of the table dataset goes through on its way to the engine: preparing it
// with all of its bytes, and the text of a failure, said once for the whole dataset layer; and the
// quoting of a name or a text that every statement built as text shares.

#include "db/database_error.h"

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace jov {

// A prepared statement, finalized when it goes.
struct Statement {
    sqlite3_stmt* p = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();
};

// The engine's message for a failed call on db (or for the code alone without a connection). When
// another connection holds the file, it says so and names the file, for that is what the user can
// act on.
std::string engineMessage(sqlite3* db, int code, const std::filesystem::path& file);

[[noreturn]] void throwEngineError(const std::string& dataset, sqlite3* db, int code, const std::filesystem::path& file,
                                   const std::string& statement);

// Prepares the first statement of text, giving the engine its whole length. A text that holds a
// NUL is refused before it reaches the engine, which would take the NUL for the end of the
// statement and run what comes before it. Throws DatabaseError naming the dataset and the
// statement; st.p stays null for a text that holds no statement (blanks or comments only).
void prepareStatement(sqlite3* db, const std::string& text, Statement& st, const std::string& dataset,
                      const std::filesystem::path& file);

// A table or column name as an SQL identifier: in double quotes, a double quote inside it doubled,
// so that any name reads as the one name it is.
std::string quoteId(const std::string& name);

// The text as an SQL string literal: enclosed in apostrophes, every apostrophe inside doubled, so
// that no text can end the literal.
std::string sqlLiteral(std::string_view text);

// The literal for a substring match, as every criterion that looks for a text writes it: the
// literal of '%' + text + '%'.
std::string containsLiteral(std::string_view text);

} // namespace jov
