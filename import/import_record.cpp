/*
 * Keeps a record, inside the database file, of the rows the last import added, and uses it to take
 * them out again. An AddedRows object must be alive on the connection before the import inserts
 * anything: its temporary triggers note each new row, and recordImport turns those notes into a
 * head row with counts and one snapshot per added row. undoableImport tells beforehand whether
 * there is something to undo, and undoLastImport compares the snapshots with the tables as they
 * stand and deletes only when nothing has changed and no other line uses the names. Only the
 * latest import keeps its snapshots, so undo reaches one step back.
 */
#include "import/import_record.h"

#include "db/connection.h"
#include "db/extras.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/visible_text.h"
#include "db/word_index.h"

#include <sqlite3.h>

#include <ctime>
#include <tuple>
#include <vector>

namespace jov::import {
namespace {

const char* const recordName = "Sqlite3DS_import_record";

// The three tables an import adds to, in the order an undo removes from them: a line goes before
// the author and subject it names.
struct AddedTable {
    const char* table;
    const char* key;
    // The order inside json_array matters twice: describe reads elements 1 and 2 by position, and
    // undo compares the text with a snapshot stored earlier. After a change to this list, the
    // records already in files would count as different rows and refuse to be undone.
    const char* values; // the inserted columns, as the record keeps them
    const char* noun;   // how the user reads one of its rows
};
const AddedTable addedTables[] = {
    {"jov_idx", "pk_jov_idx",
     "json_array(pk_jov_idx, line, issue, year, month, page, cod_author, cod_subject, key_word, article_title, "
     "notes)",
     "index line"},
    {"authors", "pk_authors", "json_array(pk_authors, author_name, notes)", "author"},
    {"subjects", "pk_subjects", "json_array(pk_subjects, subject, notes)", "subject"},
};

// The column key has no declared type, so SQLite stores a value as it was given and the typeof
// test in undoLastImport can tell a number from text. "values" is quoted because it is an SQL
// keyword.
const char* const recordDdl =
    "create table jovapp_import (id integer primary key, time text not null, lines integer not null, "
    "authors integer not null, subjects integer not null, undone integer not null default 0);"
    "create table jovapp_import_row (import_id integer not null, table_name text not null, key, "
    "\"values\" text not null);";

// A statement of this task; the messages that name a row show a NULL as "NULL".
class Query : public jov::Query {
public:
    Query(sqlite3* db, const std::string& sql) : jov::Query(db, sql, recordName) {}
    std::string text(int col) const { return jov::Query::text(col).value_or("NULL"); }
};

void exec(sqlite3* db, const std::string& sql) {
    Query q(db, sql);
    while (q.step()) {
    }
}

// Gives the first column of the first row, or 0 when there is none. It also serves to run a delete
// or update with one parameter, which a single step completes.
std::int64_t scalar(sqlite3* db, const std::string& sql, std::int64_t param) {
    Query q(db, sql);
    q.bind(param);
    return q.step() ? q.integer(0) : 0;
}

// Asked first because a select from a table that does not exist fails when it is prepared, and a
// file that has had no import lacks these tables.
bool hasRecord(sqlite3* db) {
    Query q(db, "select 1 from main.sqlite_schema where type = 'table' and name = 'jovapp_import_row'");
    return q.step();
}

// Looks at the highest id alone. If import 2 is undone, import 1 is not offered in its place, as
// its rows were dropped from the record when import 2 was recorded.
std::optional<ImportRecord> lastImport(sqlite3* db) {
    if (!hasRecord(db))
        return std::nullopt;
    Query q(db, "select id, time, lines, authors, subjects, undone from jovapp_import order by id desc limit 1");
    if (!q.step() || q.integer(5) != 0)
        return std::nullopt;
    return ImportRecord{q.integer(0), q.text(1), q.integer(2), q.integer(3), q.integer(4)};
}

// A recorded row as the user reads it: its table's noun, its key, and for a line its Line and
// Issue, else its name.
std::string describe(const AddedTable& t, const std::string& key, const std::string& values, sqlite3* db) {
    Query q(db, "select json_extract(?1, '$[1]'), json_extract(?1, '$[2]')");
    q.bind(values);
    q.step();
    if (std::string(t.table) == "jov_idx")
        return std::string(t.noun) + " " + key + " (Line " + q.text(0) + ", issue " + q.text(1) + ")";
    return std::string(t.noun) + " " + key + " \"" + visibleText(q.text(0)) + "\"";
}

std::string localTimeNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

} // namespace

std::string counted(std::int64_t n, const std::string& singular, const std::string& plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

AddedRows::AddedRows(sqlite3* db) : db_(db) {
    std::string ddl = "create temp table if not exists jovapp_import_added (table_name text not null, row integer "
                      "not null); delete from temp.jovapp_import_added;";
    // Temporary triggers live in this connection and leave the file's schema as it is. They note
    // the rowid, so they need not know each table's key column; recordImport finds the rows by
    // rowid again.
    for (const AddedTable& t : addedTables)
        ddl += std::string("create temp trigger jovapp_import_added_") + t.table + " after insert on main." + t.table +
               " begin insert into jovapp_import_added (table_name, row) values ('" + t.table + "', new.rowid); end;";
    jov::exec(db_, ddl, recordName);
}

AddedRows::~AddedRows() {
    std::string ddl;
    for (const AddedTable& t : addedTables)
        ddl += std::string("drop trigger if exists temp.jovapp_import_added_") + t.table + ";";
    // A destructor may run while another exception is on its way, so a failure here must not leave
    // it.
    ddl += "drop table if exists temp.jovapp_import_added;";
    try {
        jov::exec(db_, ddl, recordName);
    } catch (const std::exception&) {
        // The connection goes with the change; its temporary objects with it.
    }
}

// Returns the text of a query, not its result, for use inside "in (...)". It can run only while
// the temporary table exists, that is, during the life of an AddedRows on the same connection.
std::string AddedRows::of(std::string_view table) {
    return "select row from temp.jovapp_import_added where table_name = " + sqlLiteral(table);
}

std::optional<ImportRecord> recordImport(sqlite3* db, const std::string& time) {
    auto added = [&](const char* table) {
        Query q(db, "select count(*) from temp.jovapp_import_added where table_name = ?1");
        q.bind(table);
        return q.step() ? q.integer(0) : 0;
    };
    ImportRecord r;
    r.time = time.empty() ? localTimeNow() : time;
    r.lines = added("jov_idx");
    r.authors = added("authors");
    r.subjects = added("subjects");
    // An import that added nothing leaves here before the record is touched, so the import before
    // it can still be undone.
    if (r.lines == 0 && r.authors == 0 && r.subjects == 0)
        return std::nullopt;
    ensureExtra(db, "jovapp_import", 1, recordDdl);
    Query head(db, "insert into jovapp_import (time, lines, authors, subjects, undone) values (?1, ?2, ?3, ?4, 0)");
    head.bind(r.time).bind(r.lines).bind(r.authors).bind(r.subjects);
    head.step();
    // Must be read before the inserts below, which move it on. The id column is the integer
    // primary key, so the rowid is the id.
    r.id = sqlite3_last_insert_rowid(db);
    scalar(db, "delete from jovapp_import_row where import_id <> ?1", r.id);
    for (const AddedTable& t : addedTables) {
        // The snapshot shows the rows as they are at this call. A change the import makes to them
        // afterwards would look like someone else's edit and block the undo.
        Query rows(db,
                   std::string("insert into jovapp_import_row (import_id, table_name, key, \"values\") select ?1, '") +
                       t.table + "', " + t.key + ", " + t.values + " from " + t.table + " where rowid in (" +
                       AddedRows::of(t.table) + ")");
        rows.bind(r.id);
        rows.step();
    }
    return r;
}

// Any failure to open or read the file means that no undo is offered.
std::optional<ImportRecord> undoableImport(const std::filesystem::path& database) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(database, ec))
            return std::nullopt;
        Connection c(database, Connection::Mode::ReadOnly, recordName);
        return lastImport(c);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The id is that of the import the user was asked about, and the record is read afresh, since it
// may have changed in between. Each refusal thrown here comes before the first delete.
ImportRecord undoLastImport(sqlite3* db, std::int64_t id) {
    // The engine as built here overwrites every freed page, which nearly doubled the time of an undo
    // that frees most of the file's pages; "fast" still clears the removed rows where they lay.
    exec(db, "pragma secure_delete = fast");
    const std::optional<ImportRecord> record = lastImport(db);
    if (!record)
        throw UndoRefused("There is no import to undo: the last one was undone already, or the file holds no "
                          "record of one.");
    if (record->id != id)
        throw UndoRefused("The import asked about is no longer the last one: another program has imported since, "
                          "so nothing was removed. Ask again to undo the import of " +
                          shownTime(record->time) + ".");
    // A record that another program or a damaged file spoiled (values that are no JSON array, keys
    // that are no numbers, a table of the wrong shape) cannot tell what the import added: the undo
    // refuses before reading it any further, rather than show the engine's words about JSON.
    const std::string damaged =
        "The record of the last import is damaged, so it cannot be undone; nothing was changed.";
    try {
        Query q(db, "select count(*) from jovapp_import_row where import_id = ?1 and (typeof(key) <> 'integer' or "
                    "table_name not in ('jov_idx', 'authors', 'subjects') or json_valid(\"values\") = 0 or "
                    "json_type(\"values\") <> 'array')");
        q.bind(record->id);
        if (!q.step() || q.integer(0) != 0)
            throw UndoRefused(damaged);
    } catch (const DatabaseError&) {
        throw UndoRefused(damaged);
    }
    std::vector<std::string> problems;
    for (const AddedTable& t : addedTables) {
        // The snapshot expression is worked out again for each recorded key and compared as text,
        // so an edit to any listed column shows. It takes "is not" because a removed row gives
        // NULL: with "<>" the comparison would be NULL too, and the missing row would pass
        // unnoticed.
        Query q(db, std::string("select key, \"values\", (select ") + t.values + " from " + t.table + " where " +
                        t.key +
                        " = r.key) as now from jovapp_import_row r where import_id = ?1 and "
                        "table_name = '" +
                        t.table + "' and now is not \"values\"");
        q.bind(record->id);
        while (q.step())
            problems.push_back(describe(t, q.text(0), q.text(1), db) +
                               (q.text(2) == "NULL" ? " is gone" : " differs from what the import added"));
    }
    // Removing a name that a line outside the import uses would leave that line pointing at
    // nothing. Lines of the import itself do not count, as they go too. The "not in" relies on the
    // check of keys above: a single NULL key in the list would keep it from ever being true.
    for (const auto& [noun, column, table, key, name] :
         {std::tuple{"author", "cod_author", "authors", "pk_authors", "author_name"},
          std::tuple{"subject", "cod_subject", "subjects", "pk_subjects", "subject"}}) {
        Query q(db, std::string("select j.") + column + ", (select " + name + " from " + table + " where " + key +
                        " = j." + column + "), j.pk_jov_idx, j.line, j.issue from jov_idx j where j." + column +
                        " in (select key from jovapp_import_row where import_id = ?1 and table_name = '" + table +
                        "') and j.pk_jov_idx not in (select key from jovapp_import_row where import_id = ?1 and "
                        "table_name = 'jov_idx')");
        q.bind(record->id);
        while (q.step())
            problems.push_back(std::string(noun) + " " + q.text(0) + " \"" + visibleText(q.text(1)) +
                               "\" is used by index line " + q.text(2) + " (Line " + q.text(3) + ", issue " +
                               q.text(4) + "), which the import did not add");
    }
    // The problems are gathered first so that the user sees them together; of 23, 20 are listed,
    // followed by "and 3 more."
    if (!problems.empty()) {
        std::string text = "The import of " + shownTime(record->time) + " cannot be undone, and nothing was removed:";
        constexpr std::size_t shown = 20;
        for (std::size_t i = 0; i < problems.size() && i < shown; ++i)
            text += "\n" + problems[i];
        if (problems.size() > shown)
            text += "\nand " + std::to_string(problems.size() - shown) + " more.";
        throw UndoRefused(text);
    }
    // The word index, when the file has one, follows the names removed at once after them.
    removeRowsKeepingWordIndex(db, [&] {
        // The deletes take their keys from the record, so its rows must stay until all three are
        // done.
        for (const AddedTable& t : addedTables)
            scalar(db,
                   std::string("delete from ") + t.table + " where " + t.key +
                       " in (select key from jovapp_import_row where import_id = ?1 and table_name = '" + t.table +
                       "')",
                   record->id);
    });
    // The head row stays, marked as undone, and lastImport then finds nothing to offer.
    scalar(db, "update jovapp_import set undone = 1 where id = ?1", record->id);
    // The record holds the rows of the last import alone (recordImport drops the others).
    exec(db, "delete from jovapp_import_row");
    return *record;
}

std::string shownTime(const std::string& time) {
    // "YYYY-MM-DD HH:MM:SS"
    if (time.size() < 16)
        return time;
    return time.substr(8, 2) + "/" + time.substr(5, 2) + "/" + time.substr(0, 4) + " " + time.substr(11, 5);
}

std::string undoQuestion(const ImportRecord& r) {
    return "Remove the " + counted(r.lines, "index line", "index lines") + ", " +
           counted(r.authors, "author", "authors") + " and " + counted(r.subjects, "subject", "subjects") +
           " that the import of " + shownTime(r.time) + " added?";
}

std::string undoHeading(const ImportRecord& r) {
    return "Undoing the import of " + shownTime(r.time) + ": removing " +
           counted(r.lines, "index line", "index lines") + ", " + counted(r.authors, "author", "authors") + " and " +
           counted(r.subjects, "subject", "subjects");
}

} // namespace jov::import
