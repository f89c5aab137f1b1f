/*
 * Runs a search as a chain of SQL statements inside one read transaction and hands back its count,
 * first rows and three lists of counts. search fills foundTable, then remembers the statements
 * that moreRows and list run later, so both need a completed search before them, while contents
 * stands alone. Counts pass through counted, which answers from kept_ when statement and
 * data_version both match. A stop reaches the work in two ways: interrupt breaks a running
 * statement, and checkStop catches a request between statements.
 */
#include "query/find_run.h"

#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/word_index.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <future>

namespace jov::query {

namespace {

const std::string task = "Find articles";
constexpr std::size_t keptStatements = 32;

// The range is bound only when the text has "?1". contents passes 0 and 0 for a statement without
// it, where they have no effect.
FoundRows::Batch readAll(sqlite3* db, const std::string& text, std::int64_t first, std::int64_t limit) {
    Query q(db, text, task);
    if (text.find("?1") != std::string::npos)
        q.bind(first).bind(limit);
    FoundRows::Batch batch;
    // Any end but SQLITE_DONE throws, an interrupt included, so a batch cut short is never taken
    // for the whole answer.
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

// Before the first search searchedVersion_ is -1, which even dataVersion's fallback of 0 does not
// equal, so the answer is true.
bool FindRun::changedSinceSearch() {
    return dataVersion() != searchedVersion_;
}

// The engine's number has meaning only against earlier ones from the same connection, so it is
// asked of connection_ and never of helper_.
std::int64_t FindRun::dataVersion() {
    Query q(connection_, "pragma data_version", task);
    return q.step() ? q.integer(0) : 0;
}

// The (value, count) rows of a list's statement.
std::vector<FindCount> FindRun::readCounts(sqlite3* db, FindList list, const std::string& statement) const {
    checkStop();
    std::vector<FindCount> counts;
    Query q(db, statement, task);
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
        // The count is the last column, however many the statement has; the value is the first. In
        // "select null, (...)" these are columns 1 and 0.
        counts.push_back(countOf(list, v, q.integer(sqlite3_column_count(st) - 1)));
    }
    return counts;
}

bool FindRun::lasting(const std::string& statement) {
    // Statements over foundTable count one search's articles alone, and those of words change with
    // every word typed: only the counts of chips and ranges, the whole index's first, are kept.
    return statement.find(foundTable) == std::string::npos && statement.find(wordIndexTable) == std::string::npos;
}

// The pointer leads into kept_ and holds only until that entry is dropped, so counted copies from
// it at once. An entry of an older version never matches and drifts to the end of the list.
const std::vector<FindCount>* FindRun::keptCounts(const std::string& statement, std::int64_t version) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->statement == statement && it->version == version) {
            kept_.splice(kept_.begin(), kept_, it);
            return &kept_.front().counts;
        }
    return nullptr;
}

// Looks for no duplicate: callers come here after keptCounts found nothing. The 33rd entry pushes
// out the one used longest ago.
void FindRun::keep(const std::string& statement, std::int64_t version, const std::vector<FindCount>& counts) {
    kept_.push_front({statement, version, counts});
    if (kept_.size() > keptStatements)
        kept_.pop_back();
}

// The callers hold a read transaction, so the version and the counts read after it belong to one
// state of the file.
std::vector<FindCount> FindRun::counted(FindList list, const std::string& statement) {
    if (!lasting(statement))
        return readCounts(connection_, list, statement);
    const std::int64_t version = dataVersion();
    if (const std::vector<FindCount>* kept = keptCounts(statement, version))
        return *kept;
    std::vector<FindCount> counts = readCounts(connection_, list, statement);
    keep(statement, version, counts);
    return counts;
}

void FindRun::interrupt() {
    sqlite3_interrupt(connection_.get());
    // The handle is atomic because the searching thread may be opening helper_ while another
    // thread calls this; it is null until the first ranked search.
    if (sqlite3* h = helperHandle_.load())
        sqlite3_interrupt(h);
}

FindResult FindRun::search(const FindSearch& search, const FindWords& words, const FindFilterLines& lines,
                           int firstRows) {
    FindResult r;
    const FindStatements statements = findStatements(search, words);
    const std::array<std::pair<FindList, std::string>, 3> lists = {
        std::pair{FindList::Years, listStatement(search, words, FindList::Years)},
        std::pair{FindList::Authors, listStatement(search, words, FindList::Authors, lines.authors)},
        std::pair{FindList::Subjects, listStatement(search, words, FindList::Subjects, lines.subjects)}};
    std::array<std::vector<FindCount>, 3> counts;
    // One state of the file for the articles, their number and the lists. An interrupted search
    // rolls back, the articles of the search before it kept with their statements.
    Transaction read(connection_, Transaction::Kind::Deferred);
    const std::int64_t version = dataVersion();
    // Ranked articles take longest: their lists are counted meanwhile on a connection of their own.
    std::array<bool, 3> besideIt{};
    std::future<void> beside;
    if (statements.ranked) {
        if (!helper_) {
            helper_.emplace(connection_.file(), Connection::Mode::ReadOnly, task);
            helperHandle_ = helper_->get();
        }
        // Settled before the thread starts, since kept_ has no lock. With the years kept and the
        // other two lists not, this gives false, true, true: the thread counts the last two and
        // counted serves the first. foundTable belongs to connection_, so a statement counted
        // beside it must not need that table.
        for (std::size_t i = 0; i < lists.size(); ++i)
            besideIt[i] = !(lasting(lists[i].second) && keptCounts(lists[i].second, version));
        beside = std::async(std::launch::async, [&] {
            Transaction t(*helper_, Transaction::Kind::Deferred);
            for (std::size_t i = 0; i < lists.size(); ++i)
                if (besideIt[i])
                    counts[i] = readCounts(*helper_, lists[i].first, lists[i].second);
            t.commit();
        });
    }
    // Whatever stops the ranking stops the counting beside it too, before either goes.
    struct Join {
        FindRun& run;
        std::future<void>& beside;
        // Runs on every way out. After beside.get() the future is no longer valid and nothing
        // happens; after an exception the thread still writes to counts and reads lists, so it
        // must end before those locals go.
        ~Join() {
            if (beside.valid() && beside.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                if (sqlite3* h = run.helperHandle_.load())
                    sqlite3_interrupt(h);
                beside.wait();
            }
        }
    } join{*this, beside};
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
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (!besideIt[i])
            counts[i] = counted(lists[i].first, lists[i].second);
    checkStop();
    r.rows = readAll(connection_, statements.rows, 0, firstRows);
    // With firstRows 200, 150 rows are complete by the first test and 200 of 200 by the second;
    // 200 of 350 are not.
    r.complete = static_cast<int>(r.rows.rows.size()) < firstRows ||
                 static_cast<std::int64_t>(r.rows.rows.size()) >= r.answer.count;
    if (beside.valid())
        beside.get();
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (besideIt[i] && lasting(lists[i].second))
            keep(lists[i].second, version, counts[i]);
    read.commit();
    r.answer.years = std::move(counts[0]);
    r.answer.authors = std::move(counts[1]);
    r.answer.subjects = std::move(counts[2]);
    // Set only once all has succeeded, so after a failed search these still match the foundTable
    // that the rollback restores.
    search_ = search;
    words_ = words;
    statements_ = statements;
    searchedVersion_ = version;
    return r;
}

// read is the number of rows already held and becomes the offset: after 200 rows the next batch
// begins at the 201st.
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
