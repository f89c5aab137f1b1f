#include "db/sqlite_statement.h"

#include <sqlite3.h>

namespace jov {

Statement::~Statement() {
    sqlite3_finalize(p);
}

std::string engineMessage(sqlite3* db, int code, const std::filesystem::path& file) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        message += ": the file " + file.string() + " is locked by another program";
    return message;
}

void throwEngineError(const std::string& dataset, sqlite3* db, int code, const std::filesystem::path& file,
                      const std::string& statement) {
    throw DatabaseError(dataset, code, engineMessage(db, code, file), statement);
}

void prepareStatement(sqlite3* db, const std::string& text, Statement& st, const std::string& dataset,
                      const std::filesystem::path& file) {
    int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &st.p, nullptr);
    if (rc != SQLITE_OK)
        throwEngineError(dataset, db, rc, file, text);
}

} // namespace jov
