/*
 * Passes the settings file's bytes through the common file helpers, and runs SQL on a SQLite
 * connection that each call opens and closes itself.
 */
#include "tests/app/app_support.h"

#include "tests/common/temp_workdir.h"

#include <sqlite3.h>
#include <stdexcept>

namespace jov::test {

void SettingsFileGuard::write(const std::string& bytes) {
    writeFile(path(), bytes);
}

std::string SettingsFileGuard::read() {
    return readFile(path());
}

void runSql(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* c = nullptr;
    if (sqlite3_open(db.string().c_str(), &c) != SQLITE_OK) {
        // A failed open can still leave a handle, which has to be closed too.
        sqlite3_close(c);
        throw std::runtime_error("cannot open " + db.string());
    }
    char* error = nullptr;
    int rc = sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases the text, so that the throw can wait until the
    // connection is closed.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(c);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

std::string queryText(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* c = nullptr;
    sqlite3_open(db.string().c_str(), &c);
    sqlite3_stmt* s = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        // An SQL NULL comes back as a null pointer and leaves the result empty.
        if (const unsigned char* t = sqlite3_column_text(s, 0))
            result = reinterpret_cast<const char*>(t);
    }
    // Finalized first, as sqlite3_close refuses a connection with a live statement.
    sqlite3_finalize(s);
    sqlite3_close(c);
    return result;
}

} // namespace jov::test
