#pragma once
// The query log "SQL_Queries_JOV.log": every press of "ExecQr&y" appends one entry of three lines,
// made by the functions below. The log is opened at the start of a press and closed at its end,
// never held open between presses. Plain C++: the path goes to the system as the file system's
// own bytes, so a folder whose name is no UTF-8 is the folder written to.
//
// A log that cannot be opened or written never stops a query: nothing here throws. The first
// failure is kept, for the window to report, and whatever was written before it stays.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace jov::query {

inline constexpr std::string_view queryLogName = "SQL_Queries_JOV.log";

// A log line: every two blanks become one, in one pass over non-overlapping pairs. The statements
// given to the datasets keep all their blanks.
std::string reduceBlanks(std::string_view line);

// Line 1 of an entry: the timestamp and the pattern of "-*" pairs, ended by CR LF.
std::string logHeadLine(std::string_view timestamp);
// Line 2 or 3: a statement with its blanks reduced, ended by CR LF.
std::string logStatementLine(std::string_view statement);
// Lines 1 and 2, which a press writes as soon as its count statement is made; line 3 follows with
// the result statement.
std::string logEntryStart(std::string_view timestamp, std::string_view countStatement);
// The three lines of one entry, as a press writes them.
std::string logEntry(std::string_view timestamp, std::string_view countStatement, std::string_view resultStatement);

class QueryLog {
public:
    // Opens the log for appending, creating it when it does not exist.
    explicit QueryLog(std::filesystem::path path);
    // A press that stops before writing its entry (a criterion that forms no condition) leaves no
    // trace: a log it created is removed again.
    ~QueryLog();
    QueryLog(const QueryLog&) = delete;
    QueryLog& operator=(const QueryLog&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the text as it is and hands it to the system at once; nothing after a failure.
    void write(std::string_view text);
    // Closes the log; what was written and could not be stored is a failure too.
    void close();

    bool failed() const { return !failure_.empty(); }
    // What failed and the system's reason ("could not be opened: Is a directory"); empty while all
    // is well.
    const std::string& failure() const { return failure_; }

private:
    void fail(const char* what, int error);

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool existed_ = false;
    bool written_ = false;
    std::string failure_;
};

} // namespace jov::query
