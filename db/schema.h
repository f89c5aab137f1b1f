#pragma once
// The schema of a new, empty index database (db/schema.sql, built into the library).

#include <filesystem>
#include <string_view>

namespace jov {

// The statements of db/schema.sql.
std::string_view schemaSql();

// A code of the index lines: the column of jov_idx that holds the keys of an author or a subject.
struct IndexCode {
    const char* table;    // "authors"
    const char* key;      // "pk_authors"
    const char* column;   // "cod_author", of jov_idx
    const char* singular; // "author", as a message names a row of the table
};
inline constexpr const char* indexTable = "jov_idx";
inline constexpr IndexCode authorCode{"authors", "pk_authors", "cod_author", "author"};
inline constexpr IndexCode subjectCode{"subjects", "pk_subjects", "cod_subject", "subject"};

// The import's staging table: made in a new index database after schemaSql()'s statements, and
// dropped and made again by the import at every run.
inline constexpr const char* createStagingTable =
    "create table if not exists csv_index (line integer, issue integer, year integer, month varchar(25), "
    "page integer, subject varchar(60), cod_subject integer, author varchar(60), cod_author integer, "
    "key_word varchar(100), article_title varchar(100));";

// Makes a new index database at path with the tables, indexes and view of the schema, in a new
// file or in an existing empty (zero-byte) one. Throws std::runtime_error, leaving things as they
// were, when a file that is not empty exists there or the schema cannot be written.
void createIndexDatabase(const std::filesystem::path& path);

} // namespace jov
