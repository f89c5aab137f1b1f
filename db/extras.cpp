#include "db/extras.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/sqlite_statement.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace jov {

namespace {

void run(sqlite3* db, std::string_view script, const std::string& what) {
    exec(db, script, what);
}

bool schemaHas(sqlite3* db, std::string_view name) {
    Statement st;
    const std::string q = "select 1 from main.sqlite_schema where name = ?1";
    prepareStatement(db, q, st, std::string(extrasSchemaTable), fileOf(db));
    sqlite3_bind_text(st.p, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    int rc = sqlite3_step(st.p);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwEngineError(std::string(extrasSchemaTable), db, rc, fileOf(db), q);
    return rc == SQLITE_ROW;
}

// The highest version recorded for object; 0 when none is.
int recordedVersion(sqlite3* db, std::string_view object) {
    if (!schemaHas(db, extrasSchemaTable))
        return 0;
    Statement st;
    const std::string q = "select ifnull(max(version), 0) from jovapp_schema where object = ?1";
    prepareStatement(db, q, st, std::string(extrasSchemaTable), fileOf(db));
    sqlite3_bind_text(st.p, 1, object.data(), static_cast<int>(object.size()), SQLITE_STATIC);
    int rc = sqlite3_step(st.p);
    if (rc != SQLITE_ROW)
        throwEngineError(std::string(extrasSchemaTable), db, rc, fileOf(db), q);
    return sqlite3_column_int(st.p, 0);
}

// While a feature's statements run, they may make, change and fill only objects of the program's
// own, and may neither end nor open a transaction: the addition must be whole or not at all, and
// must leave every other object of the user's file as it was.
struct DdlGuard {
    std::string refused; // what was refused first, for the message

    static bool ownOrEngine(const char* name) {
        return name && (isExtraName(name) || std::string_view(name).starts_with("sqlite_"));
    }

    static int check(void* self, int action, const char* a1, const char* a2, const char*, const char*) {
        auto* guard = static_cast<DdlGuard*>(self);
        bool ok = true;
        switch (action) {
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            ok = false;
            break;
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_VIEW:
        case SQLITE_DROP_TEMP_INDEX:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_TEMP_TRIGGER:
        case SQLITE_DROP_TEMP_VIEW:
        case SQLITE_CREATE_VTABLE:
        case SQLITE_DROP_VTABLE:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            ok = ownOrEngine(a1);
            break;
        case SQLITE_ALTER_TABLE:
            ok = ownOrEngine(a2);
            break;
        default:
            break;
        }
        if (!ok && guard->refused.empty())
            guard->refused = std::string(a1 ? a1 : "") + (a2 ? std::string(" ") + a2 : std::string());
        return ok ? SQLITE_OK : SQLITE_DENY;
    }
};

} // namespace

bool isExtraName(std::string_view name) {
    return name.size() >= extrasPrefix.size() && equalsNoCase(name.substr(0, extrasPrefix.size()), extrasPrefix);
}

int extraVersion(sqlite3* db, std::string_view object) {
    return recordedVersion(db, object);
}

namespace {

bool makeExtra(sqlite3* db, std::string_view object, int version, std::string_view ddl, bool always) {
    if (!isExtraName(object) || equalsNoCase(object, extrasSchemaTable))
        throw std::invalid_argument("ensureExtra: '" + std::string(object) + "' is no name of the program's own");
    if (version < 1)
        throw std::invalid_argument("ensureExtra: the version of " + std::string(object) + " must be 1 or more");
    const std::string what(object);
    // In a transaction of the caller's, the addition commits or rolls back with it.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    Transaction transaction(db, what, ownTransaction ? Transaction::Kind::Immediate : Transaction::Kind::Savepoint);
    const int recorded = recordedVersion(db, object);
    if (recorded > version)
        throw DatabaseError(what, SQLITE_ERROR,
                            "the file holds version " + std::to_string(recorded) +
                                ", made by a newer program; this one knows version " + std::to_string(version));
    const bool make = recorded < version || always;
    if (make) {
        run(db, "create table if not exists jovapp_schema (object text primary key, version integer not null)", what);
        DdlGuard guard;
        sqlite3_set_authorizer(db, &DdlGuard::check, &guard);
        try {
            run(db, ddl, what);
        } catch (const DatabaseError&) {
            sqlite3_set_authorizer(db, nullptr, nullptr);
            if (!guard.refused.empty())
                throw std::logic_error("ensureExtra: the statements of " + what +
                                       " touch what is not the program's own, or a transaction: " + guard.refused);
            throw;
        }
        sqlite3_set_authorizer(db, nullptr, nullptr);
        Statement st;
        const std::string q = "insert or replace into jovapp_schema (object, version) values (?1, ?2)";
        prepareStatement(db, q, st, what, fileOf(db));
        sqlite3_bind_text(st.p, 1, object.data(), static_cast<int>(object.size()), SQLITE_STATIC);
        sqlite3_bind_int(st.p, 2, version);
        if (int rc = sqlite3_step(st.p); rc != SQLITE_DONE)
            throwEngineError(what, db, rc, fileOf(db), q);
    }
    transaction.commit();
    return make;
}

} // namespace

bool ensureExtra(sqlite3* db, std::string_view object, int version, std::string_view ddl) {
    return makeExtra(db, object, version, ddl, false);
}

void remakeExtra(sqlite3* db, std::string_view object, int version, std::string_view ddl) {
    makeExtra(db, object, version, ddl, true);
}

std::vector<RemovedExtra> removeExtras(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        throw std::runtime_error(path.string() + ": no such file");
    if (!std::filesystem::is_regular_file(status))
        throw std::runtime_error(path.string() + ": not a file");

    const std::string what = path.string();
    Connection db(path, Connection::Mode::ReadWrite, what);
    // A virtual table's storage tables may only go with their table.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Here the engine first reads the file: a file that is no database, or is locked, fails here.
    Transaction transaction(db);

    std::vector<RemovedExtra> removed;
    Statement st;
    // The engine tells a virtual table's storage tables ("shadow") by its module: they carry the
    // virtual table's name and a suffix, so those of a user's virtual table named "jovapp" begin
    // with "jovapp_" and still are the user's.
    const std::string q = "select s.type, s.name, ifnull(l.type, '') from main.sqlite_schema s "
                          "left join pragma_table_list l on l.schema = 'main' and l.name = s.name "
                          "where s.type in ('table', 'index', 'trigger', 'view')";
    prepareStatement(db, q, st, what, path);
    struct Found {
        std::string type, name;
        int rank;
    };
    std::vector<Found> ours;
    int rc;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
        auto text = [&](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.p, c));
            return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st.p, c)));
        };
        Found f{text(0), text(1), 0};
        const std::string kind = text(2);
        if (!isExtraName(f.name) || kind == "shadow")
            continue;
        // Triggers and indexes before their tables, virtual tables before the tables they may read.
        f.rank = f.type == "trigger" ? 0 : f.type == "view" ? 1 : f.type == "index" ? 2 : kind == "virtual" ? 3 : 4;
        ours.push_back(std::move(f));
    }
    if (rc != SQLITE_DONE)
        throwEngineError(what, db, rc, path, q);
    std::stable_sort(ours.begin(), ours.end(), [](const Found& a, const Found& b) { return a.rank < b.rank; });
    for (const Found& f : ours) {
        if (!schemaHas(db, f.name))
            continue; // it went with its table
        run(db, "drop " + f.type + " " + quoteId(f.name), what);
        removed.push_back({f.type, f.name});
    }
    transaction.commit();
    return removed;
}

} // namespace jov
