/*
 * Brackets a merge of duplicate names with two recordings, so that an undo has both the old values
 * to give back and the merged state to compare with. The caller takes an id from
 * recordMergeBefore, runs the merge, and passes the same id to recordMergeAfter, which fills in
 * the images. undoLastMerge first compares these images with the rows as they stand and gathers
 * the differences, and writes when it finds none. The statements are put together from a
 * NameTable, so one text serves authors and subjects alike. What the steps share lies in the two
 * tables, and nothing is held in memory between calls.
 */
#include "maintain/merge_record.h"

#include "db/connection.h"
#include "db/extras.h"
#include "db/sqlite_query.h"
#include "db/visible_text.h"

#include <sqlite3.h>

namespace jov::maintain {
namespace {

const char* const recordTask = "The record of the merges";

// The columns key, name, notes and moved_from have no declared type, so SQLite stores each value
// with the type it came with. A declared type could convert a value on the way in, and the undo
// would then give back something other than what the merge took.
const char* const recordDdl =
    "create table jovapp_merge (id integer primary key, kind text not null, time text not null);"
    "create table jovapp_merge_row (merge_id integer not null, role text not null, key, name, notes, moved_from, "
    "image text);"
    "create index jovapp_merge_row_merge on jovapp_merge_row (merge_id, role);";

// Every value of a row as SQL quotes it, so that two images are equal exactly when the values and
// their types are: the text '1990' differs from the number 1990, and a blob is written out.
std::string nameImage(const NameTable& t, const std::string& alias) {
    // quote() turns a null into the text NULL, so empty notes don't make the whole concatenation
    // null: key 77 without notes gives 77,'R.R. Haywood',NULL. A null image from a subselect
    // therefore means that the row isn't there.
    return "quote(" + alias + "." + t.key + ") || ',' || quote(" + alias + "." + t.name + ") || ',' || quote(" + alias +
           ".notes)";
}
std::string lineImage(const std::string& alias) {
    std::string image;
    // All these columns count, also those a merge leaves alone, so a later edit of a moved line's
    // page is enough to refuse the undo. Images already stored in files were made with this list
    // and order; after a change here they no longer match, and those merges can't be undone.
    for (const char* column : {"pk_jov_idx", "line", "issue", "year", "month", "page", "cod_author", "cod_subject",
                               "key_word", "article_title", "notes"})
        image += (image.empty() ? "quote(" : " || ',' || quote(") + alias + "." + column + ")";
    return image;
}

// The keys as a list of SQL numbers: digits and signs only, so that no key can change the statement.
std::string keyList(const std::vector<std::int64_t>& keys) {
    // An empty vector gives an empty list, and SQLite accepts "in ()" as matching no row.
    std::string list;
    for (std::int64_t k : keys)
        list += (list.empty() ? "" : ", ") + std::to_string(k);
    return list;
}

Query query(sqlite3* db, const std::string& text) {
    return Query(db, text, recordTask);
}

bool hasRecord(sqlite3* db) {
    // A file without a merge has no such table, and a select from it would fail when prepared, so
    // readLast asks here first.
    Query q = query(db, "select 1 from main.sqlite_schema where type = 'table' and name = 'jovapp_merge_row'");
    return q.step();
}

std::optional<MergeRecord> readLast(sqlite3* db, NameKind kind) {
    if (!hasRecord(db))
        return std::nullopt;
    MergeRecord r;
    r.kind = kind;
    {
        // Both kinds draw their ids from one table, so the newest id of this kind need not be the
        // newest of all: with 7 for authors and 8 for subjects, the authors' last merge is 7.
        Query q = query(db, "select id, time from jovapp_merge where kind = ?1 order by id desc limit 1");
        q.bind(std::string_view(nameTable(kind).kind));
        if (!q.step())
            return std::nullopt;
        r.id = q.integer(0);
        r.time = q.text(1).value_or("");
    }
    // The order by key within a role gives the removed names their order in the messages.
    Query q = query(db, "select role, key, name from jovapp_merge_row where merge_id = ?1 and role in ('kept', "
                        "'removed') order by role, key");
    q.bind(r.id);
    while (q.step()) {
        const RecordedName n{q.integer(1), q.text(2).value_or("")};
        if (q.text(0) == "kept")
            r.kept = n;
        else
            r.removed.push_back(n);
    }
    Query lines = query(db, "select count(*) from jovapp_merge_row where merge_id = ?1 and role = 'line'");
    lines.bind(r.id);
    if (lines.step())
        r.lines = lines.integer(0);
    lines.run();
    return r;
}

std::string quoted(const std::string& name) {
    return "\"" + visibleText(name) + "\"";
}

std::string keyed(const RecordedName& n) {
    return quoted(n.name) + " (key " + std::to_string(n.key) + ")";
}

} // namespace

std::string counted(std::int64_t n, std::string_view singular, std::string_view plural) {
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

std::int64_t recordMergeBefore(sqlite3* db, NameKind kind, std::int64_t kept,
                               const std::vector<std::int64_t>& removed) {
    // Has to run while the removed rows still exist and the index lines still name them, since the
    // inserts below copy both from the live tables.
    const NameTable& t = nameTable(kind);
    ensureExtra(db, mergeRecordTable, 1, recordDdl);
    Query head = query(db, "insert into jovapp_merge (kind, time) values (?1, datetime('now', 'localtime'))");
    head.bind(std::string_view(t.kind)).run();
    // Read before the next insert, which would replace the connection's last rowid with that of a
    // jovapp_merge_row.
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    const std::string rows = std::string(" from ") + t.table + " n where n." + t.key;
    query(db, std::string("insert into jovapp_merge_row (merge_id, role, key, name, notes) select ?1, 'kept', n.") +
                  t.key + ", n." + t.name + ", n.notes" + rows + " = ?2")
        .bind(id)
        .bind(kept)
        .run();
    query(db, std::string("insert into jovapp_merge_row (merge_id, role, key, name, notes) select ?1, 'removed', n.") +
                  t.key + ", n." + t.name + ", n.notes" + rows + " in (" + keyList(removed) + ")")
        .bind(id)
        .run();
    // Lines that named the kept row before the merge aren't recorded, so the undo leaves them
    // where they are.
    query(db, std::string("insert into jovapp_merge_row (merge_id, role, key, moved_from) select ?1, 'line', "
                          "pk_jov_idx, ") +
                  t.referrer + " from jov_idx where " + t.referrer + " in (" + keyList(removed) + ")")
        .bind(id)
        .run();
    // Only the last merges can be undone one after another; older records would only grow the file.
    const std::string older =
        "(select id from jovapp_merge order by id desc limit -1 offset " + std::to_string(mergesKept) + ")";
    // In SQLite "limit -1" sets no limit, so the offset passes over the newest 50 and yields the
    // rest: of 51 records, the oldest. The count runs over both kinds together, so many merges of
    // authors can push out the last one of subjects. The rows go before their heads, because the
    // subselect finds the old ids in jovapp_merge and would no longer find them afterwards.
    query(db, "delete from jovapp_merge_row where merge_id in " + older).run();
    query(db, "delete from jovapp_merge where id in " + older).run();
    return id;
}

void recordMergeAfter(sqlite3* db, NameKind kind, std::int64_t id) {
    const NameTable& t = nameTable(kind);
    // Taken after the merge because the undo compares with the merged state. An image from before
    // it would hold the old author or subject key and differ for each moved line.
    query(db, "update jovapp_merge_row set image = (select " + lineImage("j") +
                  " from jov_idx j where j.pk_jov_idx = jovapp_merge_row.key) where merge_id = ?1 and role = 'line'")
        .bind(id)
        .run();
    query(db, "update jovapp_merge_row set image = (select " + nameImage(t, "n") + " from " + t.table + " n where n." +
                  t.key + " = jovapp_merge_row.key) where merge_id = ?1 and role = 'kept'")
        .bind(id)
        .run();
}

std::vector<MovedLine> movedLines(sqlite3* db, std::int64_t id) {
    std::vector<MovedLine> out;
    Query q = query(db, "select key, moved_from from jovapp_merge_row where merge_id = ?1 and role = 'line' order by "
                        "key");
    q.bind(id);
    while (q.step())
        out.push_back({q.integer(0), q.integer(1)});
    return out;
}

std::optional<MergeRecord> lastMerge(const std::filesystem::path& database, NameKind kind) {
    try {
        // With the error code, a path that is missing or can't be examined gives false and no
        // exception.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(database, ec))
            return std::nullopt;
        const Connection c(database, Connection::Mode::ReadOnly, recordTask);
        return readLast(c, kind);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

MergeRecord undoLastMerge(sqlite3* db, NameKind kind, std::int64_t id) {
    const NameTable& t = nameTable(kind);
    // Read again inside the caller's transaction, since the record may have changed between the
    // question and the answer.
    const std::optional<MergeRecord> record = readLast(db, kind);
    if (!record)
        throw UndoRefused(std::string("There is no merge of ") + t.table +
                          " to undo: the last one was undone already, or the file holds no record of one.");
    if (record->id != id)
        throw UndoRefused(std::string("The merge asked about is no longer the last merge of ") + t.table +
                          ": another one was made since, so nothing was changed. Ask again to undo the merge into " +
                          keyed(record->kept) + ".");
    std::vector<std::string> problems;
    {
        // "is not" compares nulls as values. When the kept row was deleted, now is null, and "<>"
        // would give null and drop the row from the result; here it comes through and is told as
        // "is gone".
        Query q = query(db, std::string("select r.key, r.name, (select ") + nameImage(t, "n") + " from " + t.table +
                                " n where n." + t.key +
                                " = r.key) as now, r.image from jovapp_merge_row r where "
                                "r.merge_id = ?1 and r.role = 'kept' and now is not r.image");
        q.bind(id);
        while (q.step())
            problems.push_back(std::string(t.singular) + " " + std::to_string(q.integer(0)) + " " +
                               quoted(q.text(1).value_or("")) + ", which the merge kept, " +
                               (q.text(2) ? "has changed since" : "is gone"));
    }
    {
        // The insert below needs these keys free, so a row that holds one blocks the undo whatever
        // its name is.
        Query q = query(db, std::string("select r.key, r.name, n.") + t.name + " from jovapp_merge_row r join " +
                                t.table + " n on n." + t.key + " = r.key where r.merge_id = ?1 and r.role = 'removed'");
        q.bind(id);
        while (q.step())
            problems.push_back("the key " + std::to_string(q.integer(0)) + " of " + quoted(q.text(1).value_or("")) +
                               " is now held by another " + t.singular + ", " + quoted(q.text(2).value_or("")));
    }
    {
        // The left join keeps a moved line that was deleted since, with nulls for its columns, so
        // that it can be named as gone.
        Query q = query(db, "select r.key, j.line, j.issue, j.pk_jov_idx from jovapp_merge_row r left join jov_idx j "
                            "on j.pk_jov_idx = r.key where r.merge_id = ?1 and r.role = 'line' and (select " +
                                lineImage("k") +
                                " from jov_idx k where k.pk_jov_idx = r.key) is not r.image "
                                "order by r.key");
        q.bind(id);
        while (q.step()) {
            const std::string line = "index line " + q.text(0).value_or("NULL");
            if (!q.text(3))
                problems.push_back(line + " is gone");
            else
                problems.push_back(line + " (Line " + q.text(1).value_or("NULL") + ", issue " +
                                   q.text(2).value_or("NULL") + ") has changed since");
        }
    }
    if (!problems.empty()) {
        std::string text = std::string("The last merge of ") + t.table + ", into " + keyed(record->kept) +
                           ", cannot be undone, and nothing was changed:";
        // With 23 problems, 20 are listed and the text ends with "and 3 more."
        constexpr std::size_t shown = 20;
        for (std::size_t i = 0; i < problems.size() && i < shown; ++i)
            text += "\n" + problems[i];
        if (problems.size() > shown)
            text += "\nand " + std::to_string(problems.size() - shown) + " more.";
        throw UndoRefused(text);
    }
    // The removed rows come back before the index lines are pointed at them, so no line names a
    // missing row in between.
    query(db, std::string("insert into ") + t.table + " (" + t.key + ", " + t.name +
                  ", notes) select key, name, notes from jovapp_merge_row where merge_id = ?1 and role = 'removed'")
        .bind(id)
        .run();
    // Each line gets its own old key, so lines merged from 812 and 813 part again. The outer where
    // is essential: for a line outside the record the subselect finds nothing, and its key would
    // be set to null.
    query(db, std::string("update jov_idx set ") + t.referrer +
                  " = (select r.moved_from from jovapp_merge_row r where r.merge_id = ?1 and r.role = 'line' and "
                  "r.key = jov_idx.pk_jov_idx) where pk_jov_idx in (select key from jovapp_merge_row where merge_id = "
                  "?1 and role = 'line')")
        .bind(id)
        .run();
    query(db, std::string("update ") + t.table + " set " + t.name + " = (select name from jovapp_merge_row where " +
                  "merge_id = ?1 and role = 'kept'), notes = (select notes from jovapp_merge_row where merge_id = ?1 " +
                  "and role = 'kept') where " + t.key + " = ?2")
        .bind(id)
        .bind(record->kept.key)
        .run();
    // The record goes last, since the three statements above read from it. The merge before it
    // then becomes the last of its kind, and as the rows are back in the state that merge left,
    // its images match again unless something else changed them.
    query(db, "delete from jovapp_merge_row where merge_id = ?1").bind(id).run();
    query(db, "delete from jovapp_merge where id = ?1").bind(id).run();
    return *record;
}

std::string undoQuestion(const MergeRecord& r) {
    const NameTable& t = nameTable(r.kind);
    const std::string lines = counted(r.lines, "index line", "index lines");
    if (r.removed.size() == 1)
        return "Undo the last merge: give back " + keyed(r.removed[0]) + " and move its " + lines + " back from " +
               keyed(r.kept) + "?";
    std::string names;
    constexpr std::size_t shown = 10;
    // Three names read "A, B and C". With more than ten the loop doesn't reach the last name, so
    // commas separate all that are shown and " and 2 more" closes a list of twelve.
    for (std::size_t i = 0; i < r.removed.size() && i < shown; ++i)
        names += (i == 0 ? "" : i + 1 == r.removed.size() ? " and " : ", ") + keyed(r.removed[i]);
    if (r.removed.size() > shown)
        names += " and " + std::to_string(r.removed.size() - shown) + " more";
    return "Undo the last merge: give back the " + std::to_string(r.removed.size()) + " " + t.table + " merged into " +
           keyed(r.kept) + ", " + names + ", and move their " + lines + " back to them?";
}

std::string undoHeading(const MergeRecord& r) {
    const NameTable& t = nameTable(r.kind);
    std::string keys;
    // Lists all the keys without a limit, unlike the question.
    for (const RecordedName& n : r.removed)
        keys += (keys.empty() ? "" : ", ") + std::to_string(n.key);
    // The table's name serves as the plural noun here, as in "4 authors".
    return "Undoing the merge of " + counted(static_cast<std::int64_t>(r.removed.size()), t.singular, t.table) +
           " into " + keyed(r.kept) + ": giving back " + t.key + " " + keys + " and moving " +
           counted(r.lines, "index line", "index lines") + " back";
}

} // namespace jov::maintain
