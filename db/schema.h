#pragma once
// The schema of a new, empty index database (db/schema.sql, built into the library).

#include <filesystem>
#include <string_view>

namespace jov {

// The statements of db/schema.sql.
std::string_view schemaSql();

// Makes a new index database at path with the tables, indexes and view of the schema, in a new
// file or in an existing empty (zero-byte) one. Throws std::runtime_error, leaving things as they
// were, when a file that is not empty exists there or the schema cannot be written.
void createIndexDatabase(const std::filesystem::path& path);

} // namespace jov
