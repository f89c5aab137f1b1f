#include "db/schema.h"

#include "db/connection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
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

    std::optional<std::string> message;
    try {
        Connection db(path, Connection::Mode::ReadWrite, "jov_new_db");
        Transaction transaction(db);
        db.exec(std::string(schemaSql()) + "\n" + createStagingTable);
        transaction.commit();
    } catch (const DatabaseError& e) {
        message = e.message();
    }
    if (message) {
        // Left as it was found: an empty file stays, a file made here goes.
        std::error_code ec;
        if (existed)
            std::filesystem::resize_file(path, 0, ec);
        else
            std::filesystem::remove(path, ec);
        throw std::runtime_error(path.string() + ": cannot make the index database: " + *message);
    }
}

} // namespace jov
