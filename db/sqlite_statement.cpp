/*
 * Prepares statements, turns SQLite failures into DatabaseError, and quotes names and texts for
 * statements built as strings. prepareStatement turns down a text that holds a NUL or is too long
 * before SQLite sees it, and passes SQLite's own errors to throwEngineError, which takes its
 * wording from engineMessage.
 */
#include "db/sqlite_statement.h"

#include <climits>
#include <sqlite3.h>
#include <unistd.h>

namespace jov {

Statement::~Statement() {
    sqlite3_finalize(p);
}

std::string engineMessage(sqlite3* db, int code, const std::filesystem::path& file) {
    // sqlite3_errmsg tells of the latest call on db, so no other statement may run on it between
    // the failure and here.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
    // gives 5, SQLITE_BUSY.
    int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        message += ": the file " + file.string() + " is locked by another program";
    // A journal that the engine could not make beside the file: it says "unable to open database
    // file" (or, for a folder without write permission, "readonly database"), words that hide the
    // folder, which is what the user can mend.
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) && !file.empty()) {
        std::error_code ec;
        // Made absolute first, since a bare file name such as a.db has no parent path to test.
        const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
        if (!ec && std::filesystem::is_regular_file(file, ec)) {
            // Making a file in a folder takes both write and search permission on it.
            if (access(folder.c_str(), W_OK | X_OK) != 0)
                message += ": the folder " + folder.string() +
                           " must be writable, since each write keeps a journal there, beside the database file";
            else if (access(file.c_str(), W_OK) != 0)
                message += ": the file " + file.string() + " must be writable";
        }
    }
    return message;
}

void throwEngineError(const std::string& dataset, sqlite3* db, int code, const std::filesystem::path& file,
                      const std::string& statement) {
    throw DatabaseError(dataset, code, engineMessage(db, code, file), statement);
}

void prepareStatement(sqlite3* db, const std::string& text, Statement& st, const std::string& dataset,
                      const std::filesystem::path& file) {
    if (auto nul = text.find('\0'); nul != std::string::npos) {
        // Shown with each NUL written out, since a NUL would end the message too.
        std::string shown;
        for (char c : text)
            shown += c ? std::string(1, c) : std::string("\\0");
        // The position counts from 1: a NUL at index 6 is reported as byte 7.
        throw DatabaseError(dataset, SQLITE_MISUSE,
                            "the statement holds a NUL character at byte " + std::to_string(nul + 1) +
                                ", which would end it there; it is not run",
                            shown);
    }
    // SQLite takes the length as an int, so a longer text could not be passed whole.
    if (text.size() >= static_cast<std::size_t>(INT_MAX))
        throw DatabaseError(dataset, SQLITE_TOOBIG, "the statement is too long", text.substr(0, 200) + " ...");
    int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &st.p, nullptr);
    if (rc != SQLITE_OK)
        throwEngineError(dataset, db, rc, file, text);
}

// The name a"b becomes "a""b".
std::string quoteId(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

std::string sqlLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

// For O'Brien the result is '%O''Brien%'; the percent signs go in before the quoting.
std::string containsLiteral(std::string_view text) {
    std::string pattern;
    pattern.reserve(text.size() + 2);
    pattern.append("%").append(text).append("%");
    return sqlLiteral(pattern);
}

} // namespace jov
