/*
 * Stores findings the user has marked and filters them out of later results. markNotMistakes
 * writes one row per finding, CheckMarks::read loads the rows into a set of keys, and unmarked
 * drops the findings whose key is in it. Rows and findings must go through the same markKey to
 * match.
 */
#include "maintain/check_marks.h"

#include "db/connection.h"
#include "db/extras.h"
#include "db/sqlite_query.h"

namespace jov::maintain {

namespace {

// The null between fields keeps them apart: "ab" with "c" and "a" with "bc" would otherwise give
// the same key.
std::string markKey(std::string_view check, std::string_view subject, std::string_view values) {
    std::string key(check);
    key += '\0';
    key += subject;
    key += '\0';
    key += values;
    return key;
}

bool hasTable(sqlite3* db, std::string_view name) {
    Query q(db, "select 1 from sqlite_master where type = 'table' and name = ?1 collate nocase", checkTask);
    q.bind(name);
    const bool found = q.step();
    if (found)
        q.run();
    return found;
}

} // namespace

CheckMarks CheckMarks::read(sqlite3* db) {
    CheckMarks marks;
    // A file without marks has no such table; reading leaves it that way, so a read-only
    // connection will do.
    if (!hasTable(db, checkOkTable))
        return marks;
    Query q(db, "select check_name, subject, finding_values from jovapp_check_ok", checkTask);
    while (q.step())
        marks.keys_.insert(markKey(q.text(0).value_or(""), q.text(1).value_or(""), q.text(2).value_or("")));
    return marks;
}

bool CheckMarks::holds(const Finding& f) const {
    return !keys_.empty() && keys_.count(markKey(indexCheck(f.check).key, f.subject, f.values)) > 0;
}

void markNotMistakes(const std::filesystem::path& file, std::span<const Finding> findings) {
    Connection c(file, Connection::Mode::ReadWrite, checkTask);
    Transaction transaction(c);
    ensureExtra(c, checkOkTable, 1,
                "create table jovapp_check_ok (check_name text not null, subject text not null, "
                "finding_values text not null, marked text, primary key (check_name, subject, finding_values))");
    // Marking the same finding again replaces its row and renews the time, where a plain insert
    // would fail on the primary key.
    const std::string insert = "insert or replace into jovapp_check_ok (check_name, subject, finding_values, marked) "
                               "values (?1, ?2, ?3, datetime('now'))";
    for (const Finding& f : findings)
        Query(c, insert, checkTask).bind(indexCheck(f.check).key).bind(f.subject).bind(f.values).run();
    transaction.commit();
}

std::vector<Finding> unmarked(std::vector<Finding> findings, const CheckMarks& marks, std::size_t& hidden) {
    // Set before the early return, so the caller's old count does not survive when there are no
    // marks.
    hidden = 0;
    if (marks.size() == 0)
        return findings;
    std::vector<Finding> out;
    out.reserve(findings.size());
    for (Finding& f : findings) {
        // holds looks at the finding before it is moved from; the order of the two must stay.
        if (marks.holds(f))
            ++hidden;
        else
            out.push_back(std::move(f));
    }
    return out;
}

} // namespace jov::maintain
