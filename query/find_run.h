#pragma once
// The Find statements run on one connection of their own, read-only: each search in a read
// transaction, its articles kept in foundTable for the rows read later, and the lists' counts kept
// for as long as the file is unchanged (another connection's commit changes the engine's
// data_version), so that a filter added to the whole index does not count the whole index again.
// A ranked search counts its lists on a second connection while the first ranks the articles.
// Plain: the window's worker thread runs it, and so do its tests and the benchmark.

#include "db/connection.h"
#include "query/find_search.h"
#include "query/found_rows.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jov::query {

// The text of each filter line of the lists, which narrows that list alone.
struct FindFilterLines {
    std::string authors;
    std::string subjects;
    bool operator==(const FindFilterLines&) const = default;
};

struct FindResult {
    FindAnswer answer;
    FoundRows::Batch rows; // the first rows, in order
    bool complete = false; // every row of the answer is among them
};

class FindRun {
public:
    // Throws DatabaseError when the file cannot be opened.
    explicit FindRun(const std::filesystem::path& file);

    sqlite3* handle() const { return connection_.get(); }
    // Stops the statements running now, on either connection: sqlite3_interrupt, which another
    // thread may call while this object lives.
    void interrupt();

    // Asked between statements: true stops the work with the error sqlite3_interrupt gives, for an
    // interrupt that comes while no statement runs is lost.
    void setStopCheck(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

    // A search: its articles, their number, the first rows and the lists. Throws DatabaseError (with
    // SQLITE_INTERRUPT when sqlite3_interrupt stopped it).
    FindResult search(const FindSearch& search, const FindWords& words, const FindFilterLines& lines = {},
                      int firstRows = findFirstRows);
    // The rows of the last search after the first read ones, at most limit (every one left: -1).
    FoundRows::Batch moreRows(int read, int limit = -1);
    // One list of the last search again, for a new filter line.
    std::vector<FindCount> list(FindList list, std::string_view filterLine);
    // Every article of one issue, in page order as the view sorts it.
    FoundRows::Batch contents(std::int64_t issue);
    // Whether another connection changed the file since the last search read it.
    bool changedSinceSearch();

private:
    std::vector<FindCount> counted(FindList list, const std::string& statement);
    std::vector<FindCount> readCounts(sqlite3* db, FindList list, const std::string& statement) const;
    static bool lasting(const std::string& statement);
    const std::vector<FindCount>* keptCounts(const std::string& statement, std::int64_t version);
    void keep(const std::string& statement, std::int64_t version, const std::vector<FindCount>& counts);
    std::int64_t dataVersion();
    void checkStop() const;

    Connection connection_;
    // The lists of a ranked search, counted while the articles are ranked; opened at the first.
    std::optional<Connection> helper_;
    std::atomic<sqlite3*> helperHandle_{nullptr};
    FindSearch search_;
    FindWords words_;
    FindStatements statements_;
    std::int64_t searchedVersion_ = -1;
    std::function<bool()> stopped_;
    // The counts of the statements run lately, with the data_version they were read at; the most
    // recent first.
    struct Kept {
        std::string statement;
        std::int64_t version = 0;
        std::vector<FindCount> counts;
    };
    std::list<Kept> kept_;
};

} // namespace jov::query
