#include "query/query_log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace jov::query {

QueryLog::QueryLog(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    existed_ = std::filesystem::exists(path_, ec);
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_)
        fail("open", errno);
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
    written_ = true;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
        fail("write", errno);
}

void QueryLog::close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (f && std::fclose(f) != 0)
        fail("write", errno);
}

void QueryLog::fail(const char* what, int error) const {
    throw std::runtime_error(std::string("Cannot ") + what + " the query log \"" + path_.string() +
                             "\": " + std::strerror(error));
}

} // namespace jov::query
