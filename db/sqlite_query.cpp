/*
 * Wraps one SQLite statement, prepared in the constructor, then bound, stepped and read column by
 * column. A counter numbers the parameters as they are bound, and a failed step throws with the
 * task and statement text kept for that purpose.
 */
#include "db/sqlite_query.h"

#include <sqlite3.h>

#include <filesystem>
#include <utility>

namespace jov {

namespace {
std::filesystem::path fileOf(sqlite3* db) {
    const char* name = sqlite3_db_filename(db, "main");
    return name ? name : "";
}
} // namespace

Query::Query(sqlite3* db, const std::string& text, std::string what) : db_(db), text_(text), what_(std::move(what)) {
    prepareStatement(db, text, st_, what_, fileOf(db));
}

Query& Query::bind(std::int64_t v) {
    sqlite3_bind_int64(st_.p, ++n_, v);
    return *this;
}

Query& Query::bind(std::string_view v) {
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's text may go before the step.
    sqlite3_bind_text(st_.p, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Query& Query::bind(const std::optional<std::string>& v) {
    if (v)
        return bind(std::string_view(*v));
    sqlite3_bind_null(st_.p, ++n_);
    return *this;
}

bool Query::step() {
    const int rc = sqlite3_step(st_.p);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throwEngineError(what_, db_, rc, fileOf(db_), text_);
    // A reset keeps the bound values, so the next step runs the statement again with them.
    sqlite3_reset(st_.p);
    return false;
}

void Query::run() {
    while (step()) {
    }
}

bool Query::isInteger(int col) const {
    return sqlite3_column_type(st_.p, col) == SQLITE_INTEGER;
}

std::int64_t Query::integer(int col) const {
    return sqlite3_column_int64(st_.p, col);
}

std::optional<std::string> Query::text(int col) const {
    if (sqlite3_column_type(st_.p, col) == SQLITE_NULL)
        return std::nullopt;
    // The text is fetched before its byte count, since fetching may convert the value and change
    // the count.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_.p, col));
    return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st_.p, col)));
}

} // namespace jov
