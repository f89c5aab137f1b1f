/*
 * Builds the text of a query log entry as plain strings, each line ended by CR LF, and leaves the
 * writing to the caller.
 */
#include "query/query_log.h"

#include "query/query_criteria.h"

namespace jov::query {

std::string reduceBlanks(std::string_view line) {
    return replaceAll(line, "  ", " ");
}

std::string logHeadLine(std::string_view timestamp) {
    std::string line(timestamp);
    // The two leading blanks stay, since the head line never goes through reduceBlanks.
    line += "  -*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*";
    line += "-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*";
    return line + "\r\n";
}

std::string logStatementLine(std::string_view statement) {
    return reduceBlanks(statement) + "\r\n";
}

std::string logEntryStart(std::string_view timestamp, std::string_view countStatement) {
    return logHeadLine(timestamp) + logStatementLine(countStatement);
}

} // namespace jov::query
