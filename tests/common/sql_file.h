#pragma once
// Plain SQL on a database file through a connection of the test's own, apart from the program's:
// to make a file by hand, to change it behind the program's back, to hold a lock on it, and to
// read back what the program wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace jov::test {

class Sql {
public:
    // Opens the file, creating it when missing (a test makes its own files this way). A connection of
    // another program has only the engine's functions; one that runs the program's own statements
    // (Functions::Program) has those that the program's connections have too (db/word_rank.h).
    enum class Functions { Engine, Program };
    explicit Sql(const std::filesystem::path& path, Functions functions = Functions::Engine);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    // Runs a script of one or more statements; throws std::runtime_error with the engine's message.
    void exec(const std::string& script);
    // The rows of a query, each value as text ("NULL" for null), columns joined by '|'. The
    // parameters are bound as text to ?1, ?2, ...
    std::vector<std::string> rows(const std::string& query, const std::vector<std::string>& params = {});
    // The first row of rows(), or an empty text when there is none.
    std::string one(const std::string& query, const std::vector<std::string>& params = {});

private:
    sqlite3* db_ = nullptr;
};

// Another program's connection holding the file's write lock (BEGIN IMMEDIATE) until it is
// released or goes: every write of the program meets a locked file meanwhile.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    void release();

private:
    sqlite3* db_ = nullptr;
};

// One-shot forms, each on a connection of its own that is closed at once.
void execSql(const std::filesystem::path& file, const std::string& script);
std::string querySql(const std::filesystem::path& file, const std::string& query,
                     const std::vector<std::string>& params = {});

// The names of the two runs of a test over our schema's file (false) and a hand-made one (true).
inline std::string fileShapeName(const ::testing::TestParamInfo<bool>& test) {
    return test.param ? "HandMade" : "Schema";
}

// The three tables of an index file made by hand, as a user's own file may declare them: other
// declared types, no index beyond the keys, authors and subjects keyed by columns that are not their
// row ids. The view and the staging table are each test's own.
inline constexpr const char* handMadeIndexTables =
    "create table authors (pk_authors INT primary key not null, author_name varchar(60), notes memo);"
    "create table subjects (pk_subjects numeric primary key, subject nvarchar(80), notes clob);"
    "create table jov_idx (pk_jov_idx integer primary key, line int, issue smallint, year int, "
    "  month char(12), page integer, cod_author int, cod_subject int, key_word varchar(255), "
    "  article_title varchar(255), notes text);";

} // namespace jov::test
