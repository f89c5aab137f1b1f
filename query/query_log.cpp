/*
 * Builds the text of a log entry and appends it to a file through C stdio, which reports errors by
 * return value. QueryLog opens the file when constructed, write() flushes each piece, and close()
 * or the destructor ends it. The first failure is stored and stops later writes.
 */
#include "query/query_log.h"

#include "query/query_criteria.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace jov::query {

std::string reduceBlanks(std::string_view line) {
    return replaceAll(line, "  ", " ");
}

std::string logHeadLine(std::string_view timestamp) {
    std::string line(timestamp);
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

std::string logEntry(std::string_view timestamp, std::string_view countStatement, std::string_view resultStatement) {
    return logEntryStart(timestamp, countStatement) + logStatementLine(resultStatement);
}

QueryLog::QueryLog(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    // Must come before fopen, since mode "ab" creates a missing file. Binary mode also leaves the
    // CR LF endings as they are.
    existed_ = std::filesystem::exists(path_, ec);
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_)
        fail("could not be opened", errno);
}

QueryLog::~QueryLog() {
    if (!file_)
        return;
    std::fclose(file_);
    if (!existed_ && !written_) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

void QueryLog::write(std::string_view text) {
    // Set even when the write fails or is skipped, so the destructor removes only a new log that
    // nobody tried to write to.
    written_ = true;
    if (failed() || !file_)
        return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
        fail("could not be written", errno);
}

void QueryLog::close() {
    // Cleared before fclose, so the destructor cannot close the file twice.
    std::FILE* f = file_;
    file_ = nullptr;
    if (f && std::fclose(f) != 0 && !failed())
        fail("could not be written", errno);
}

void QueryLog::fail(const char* what, int error) {
    failure_ = std::string(what) + ": " + std::strerror(error);
}

} // namespace jov::query
