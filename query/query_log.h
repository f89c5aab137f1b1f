#pragma once
// The query log "SQL_Queries_JOV.log": every press of "ExecQr&y" appends one entry of three lines,
// made by the functions below. The log is opened at the start of a press and closed at its end,
// never held open between presses. Plain C++: the path goes to the system as the file system's
// own bytes, so a folder whose name is no UTF-8 is the folder written to.
//
// A log that cannot be opened or written never stops a query: nothing here throws. The first
// failure is kept with the system's reason, for the window to report, and whatever was written
// before it stays.

#include "db/log_writer.h"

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

// The query log as the one log writer appends it (db/log_writer.h), opened for appending and
// created when it does not exist. A press that stops before writing its entry (a criterion that
// forms no condition) leaves no trace: a log it created is removed again.
class QueryLog : public LogWriter {
public:
    explicit QueryLog(std::filesystem::path path) : LogWriter(std::move(path), Mode::Append, "the query log") {}
    // Closes the log; what was written and could not be stored is a failure too.
    void close() { finish(); }
};

} // namespace jov::query
