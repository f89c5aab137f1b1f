#pragma once
// The query log "SQL_Queries_JOV.log": every press of "ExecQr&y" appends one entry of three lines
// (query_criteria makes them). The log is opened at the start of a press and closed at its end,
// never held open between presses. Plain C++: the path goes to the system as the file system's
// own bytes, so a folder whose name is no UTF-8 is the folder written to.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace jov::query {

inline constexpr std::string_view queryLogName = "SQL_Queries_JOV.log";

class QueryLog {
public:
    // Opens the log for appending, creating it when it does not exist. Throws when it cannot.
    explicit QueryLog(std::filesystem::path path);
    // A press that stops before writing its entry (a criterion that forms no condition) leaves no
    // trace: a log it created is removed again.
    ~QueryLog();
    QueryLog(const QueryLog&) = delete;
    QueryLog& operator=(const QueryLog&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the text as it is and hands it to the system at once. Throws when it cannot.
    void write(std::string_view text);
    // Throws when what was written could not be stored.
    void close();

private:
    [[noreturn]] void fail(const char* what, int error) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool existed_ = false;
    bool written_ = false;
};

} // namespace jov::query
