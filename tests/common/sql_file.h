#pragma once
// Plain SQL on a database file through a connection of the test's own, apart from the program's:
// to make a file by hand, to change it behind the program's back, to hold a lock on it, and to
// read back what the program wrote.

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace jov::test {

class Sql {
public:
    // Opens the file, creating it when missing (a test makes its own files this way).
    explicit Sql(const std::filesystem::path& path);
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

// One-shot forms, each on a connection of its own that is closed at once.
void execSql(const std::filesystem::path& file, const std::string& script);
std::string querySql(const std::filesystem::path& file, const std::string& query,
                     const std::vector<std::string>& params = {});

} // namespace jov::test
