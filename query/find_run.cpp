#include "query/find_run.h"

#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"

#include <sqlite3.h>

namespace jov::query {

namespace {

const std::string task = "Find articles";
constexpr std::size_t keptStatements = 32;

FoundRows::Batch readAll(sqlite3* db, const std::string& text, std::int64_t first, std::int64_t limit) {
    Query q(db, text, task);
    if (text.find("?1") != std::string::npos)
        q.bind(first).bind(limit);
    FoundRows::Batch batch;
    if (const int rc = FoundRows::readRows(q.get(), batch); rc != SQLITE_DONE)
        throwEngineError(task, db, rc, fileOf(db), text);
    return batch;
}

} // namespace

FindRun::FindRun(const std::filesystem::path& file) : connection_(file, Connection::Mode::ReadOnly, task) {
    // The table of the articles found lives with the connection, in memory, never in the file.
    connection_.exec("pragma temp_store = memory");
}

void FindRun::checkStop() const {
    if (stopped_ && stopped_())
        throw DatabaseError(task, SQLITE_INTERRUPT, "interrupted");
}

bool FindRun::changedSinceSearch() {
    return dataVersion() != searchedVersion_;
}

std::int64_t FindRun::dataVersion() {
    Query q(connection_, "pragma data_version", task);
    return q.step() ? q.integer(0) : 0;
}

std::vector<FindCount> FindRun::counted(FindList list, const std::string& statement) {
    // Statements over foundTable count this search's articles alone: never kept.
    const bool lasting = statement.find(foundTable) == std::string::npos;
    const std::int64_t version = lasting ? dataVersion() : 0;
    if (lasting)
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->statement == statement && it->version == version) {
                kept_.splice(kept_.begin(), kept_, it);
                return kept_.front().counts;
            }
    checkStop();
    std::vector<FindCount> counts;
    Query q(connection_, statement, task);
    while (q.step()) {
        sqlite3_stmt* st = q.get();
        Value v;
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER:
            v = static_cast<std::int64_t>(sqlite3_column_int64(st, 0));
            break;
        case SQLITE_FLOAT:
            v = sqlite3_column_double(st, 0);
            break;
        case SQLITE_NULL:
            break;
        default:
            v = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        counts.push_back(countOf(list, v, q.integer(sqlite3_column_count(st) - 1)));
    }
    if (lasting) {
        kept_.push_front({statement, version, counts});
        if (kept_.size() > keptStatements)
            kept_.pop_back();
    }
    return counts;
}

FindResult FindRun::search(const FindSearch& search, const FindWords& words, const FindFilterLines& lines,
                           int firstRows) {
    FindResult r;
    const FindStatements statements = findStatements(search, words);
    // One state of the file for the articles, their number and the lists. An interrupted search
    // rolls back, the articles of the search before it kept with their statements.
    Transaction read(connection_, Transaction::Kind::Deferred);
    const std::int64_t version = dataVersion();
    connection_.exec("drop table if exists " + std::string(foundTable));
    checkStop();
    if (!statements.found.empty())
        connection_.exec(statements.found);
    checkStop();
    if (statements.everything) {
        // Every article's number is counted once for as long as the file stays as it is.
        const std::vector<FindCount> n = counted(FindList::Years, "select null, (" + statements.count + ")");
        r.answer.count = n.empty() ? 0 : n.front().count;
    } else {
        Query q(connection_, statements.count, task);
        r.answer.count = q.step() ? q.integer(0) : 0;
    }
    r.answer.years = counted(FindList::Years, listStatement(search, words, FindList::Years));
    r.answer.authors = counted(FindList::Authors, listStatement(search, words, FindList::Authors, lines.authors));
    r.answer.subjects = counted(FindList::Subjects, listStatement(search, words, FindList::Subjects, lines.subjects));
    checkStop();
    r.rows = readAll(connection_, statements.rows, 0, firstRows);
    r.complete = static_cast<int>(r.rows.rows.size()) < firstRows ||
                 static_cast<std::int64_t>(r.rows.rows.size()) >= r.answer.count;
    read.commit();
    search_ = search;
    words_ = words;
    statements_ = statements;
    searchedVersion_ = version;
    return r;
}

FoundRows::Batch FindRun::moreRows(int read, int limit) {
    Transaction t(connection_, Transaction::Kind::Deferred);
    FoundRows::Batch b = readAll(connection_, statements_.rows, read, limit);
    t.commit();
    return b;
}

std::vector<FindCount> FindRun::list(FindList list, std::string_view filterLine) {
    Transaction t(connection_, Transaction::Kind::Deferred);
    std::vector<FindCount> counts = counted(list, listStatement(search_, words_, list, filterLine));
    t.commit();
    return counts;
}

FoundRows::Batch FindRun::contents(std::int64_t issue) {
    Transaction t(connection_, Transaction::Kind::Deferred);
    FoundRows::Batch b = readAll(connection_, contentsStatement(issue), 0, 0);
    t.commit();
    return b;
}

} // namespace jov::query
