#include "db/schema.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace jov {

void createIndexDatabase(const std::filesystem::path& path) {
    // Creating the file exclusively first is what makes the refusal to overwrite race-free;
    // an empty file is an empty SQLite database. So an existing file of no bytes is filled: it
    // holds nothing to lose (a start of the program in the wrong folder may have left one).
    bool existed = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) {
        struct stat st;
        bool empty = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
        if (!empty)
            throw std::runtime_error(path.string() + ": the file already exists; it is not overwritten");
        existed = true;
    } else if (fd < 0) {
        int err = errno;
        throw std::runtime_error(path.string() + ": cannot create the file: " + std::strerror(err));
    } else {
        ::close(fd);
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string message;
    if (rc == SQLITE_OK) {
        std::string script = "BEGIN;\n" + std::string(schemaSql()) + "\n" + createStagingTable + "\nCOMMIT;";
        char* err = nullptr;
        rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK)
            message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
    } else {
        message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        // Left as it was found: an empty file stays, a file made here goes.
        std::error_code ec;
        if (existed)
            std::filesystem::resize_file(path, 0, ec);
        else
            std::filesystem::remove(path, ec);
        throw std::runtime_error(path.string() + ": cannot make the index database: " + message);
    }
}

} // namespace jov
