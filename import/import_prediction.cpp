#include "import/import_prediction.h"
#include "db/visible_text.h"

#include "db/connection.h"
#include "db/nul_character.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "import/import_record.h"
#include "import/import_statements.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace jov::import {
namespace {

const char* const predictionName = "Sqlite3DS_import_preview";
const char* const stagingTable = "temp.jovapp_preview";

// The characters of trim()'s second argument, read once per statement rather than once per row:
// the engine's own trim() takes its set apart on every call, which was most of the prediction's
// time, since the shared statements trim every staged name with a set of 32 blanks. Each entry is
// one UTF-8 character, as the engine splits the set.
struct TrimSet {
    bool singleByte[256] = {};
    std::vector<std::string> wider;

    explicit TrimSet(std::string_view set) {
        for (std::size_t i = 0; i < set.size();) {
            std::size_t n = 1;
            if (static_cast<unsigned char>(set[i]) >= 0xC0)
                while (i + n < set.size() && (static_cast<unsigned char>(set[i + n]) & 0xC0) == 0x80)
                    ++n;
            if (n == 1)
                singleByte[static_cast<unsigned char>(set[i])] = true;
            else
                wider.emplace_back(set.substr(i, n));
            i += n;
        }
    }
    // The length of the set's character that text starts with (atEnd: ends with), or 0.
    std::size_t match(std::string_view text, bool atEnd) const {
        if (singleByte[static_cast<unsigned char>(atEnd ? text.back() : text.front())])
            return 1;
        for (const std::string& w : wider)
            if (atEnd ? text.ends_with(w) : text.starts_with(w))
                return w.size();
        return 0;
    }
};

void trimText(sqlite3_context* context, std::string_view text, const TrimSet& set) {
    while (!text.empty())
        if (const std::size_t n = set.match(text, false))
            text.remove_prefix(n);
        else
            break;
    while (!text.empty())
        if (const std::size_t n = set.match(text, true))
            text.remove_suffix(n);
        else
            break;
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// trim(X, Y) with the engine's result: NULL when X or Y is NULL, else X as text without the
// characters of Y at either end.
void trimWithSet(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const auto* in = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!in)
        return;
    std::string_view text(in, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    auto* set = static_cast<TrimSet*>(sqlite3_get_auxdata(context, 1));
    if (!set) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        if (!chars)
            return;
        set = new TrimSet(std::string_view(chars, static_cast<std::size_t>(sqlite3_value_bytes(argv[1]))));
        sqlite3_set_auxdata(context, 1, set, [](void* s) { delete static_cast<TrimSet*>(s); });
        // The engine may drop the set at once (a set that differs from row to row): read it again then.
        if (!(set = static_cast<TrimSet*>(sqlite3_get_auxdata(context, 1)))) {
            const TrimSet once(std::string_view(chars, static_cast<std::size_t>(sqlite3_value_bytes(argv[1]))));
            return trimText(context, text, once);
        }
    }
    trimText(context, text, *set);
}

// Read-only: nothing of the prediction can reach the file, and it never takes its write lock. The
// temp schema is the connection's own, kept in memory.
Connection openForPrediction(const std::filesystem::path& file) {
    Connection c(file, Connection::Mode::ReadOnly, predictionName);
    sqlite3_create_function(c, "trim", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, trimWithSet,
                            nullptr, nullptr);
    return c;
}

// A statement of this task; a NULL reads as an empty text.
class Query : public jov::Query {
public:
    Query(sqlite3* db, const std::string& sql) : jov::Query(db, sql, predictionName) {}
    std::string text(int col) const { return jov::Query::text(col).value_or(std::string()); }
};

void exec(sqlite3* db, const std::string& sql) {
    Query q(db, sql);
    while (q.step()) {
    }
}

std::string inQuotes(std::string_view text) {
    return "\"" + visibleText(text) + "\"";
}

} // namespace

Prediction predictImport(const std::filesystem::path& database, const DelimitedTextDataset& preview,
                         const std::string& threshold, const std::string& decimalPoint) {
    Prediction p;
    p.threshold = threshold;
    const int count = preview.active() ? preview.recordCount() : 0;
    p.rows.assign(static_cast<std::size_t>(count), RowOutcome::Empty);

    Connection c = openForPrediction(database);
    exec(c, "pragma temp_store = memory");
    exec(c, std::string("create temp table jovapp_preview ") + stagingColumns());
    // One state of the file for every statement; whatever the prediction staged goes with it.
    Transaction reading(c, Transaction::Kind::Deferred);
    {
        // The run's staging insert with the preview row as the row id, bound as the run binds it.
        Query insert(c, "insert into temp.jovapp_preview (rowid, line, issue, year, month, page, subject, "
                        "cod_subject, author, cod_author, key_word, article_title) "
                        "values (?, ?, ?, ?, ?, ?, ?, '0', ?, '0', ?, ?)");
        std::optional<double> limit;
        for (int row = 0; row < count; ++row) {
            PreviewRow fields;
            for (int f = 0; f < PreviewFieldCount; ++f)
                fields[f] = preview.text(row, f);
            const RowStep step = rowStep(fields, threshold, decimalPoint, limit);
            auto stop = [&](std::string reason) {
                p.stopRow = row;
                p.stopReason = std::move(reason);
                p.rows[static_cast<std::size_t>(row)] = RowOutcome::Stops;
                std::fill(p.rows.begin() + row + 1, p.rows.end(), RowOutcome::NotReached);
            };
            if (step == RowStep::Empty)
                continue;
            if (step == RowStep::BadThreshold) {
                stop("the last registered issue " + inQuotes(threshold) + " is not a number.");
                break;
            }
            if (step == RowStep::BadIssue) {
                stop("the Issue " + inQuotes(fields[Issue]) + " is not a number.");
                break;
            }
            if (step == RowStep::Skip) {
                ++p.skipped;
                p.rows[static_cast<std::size_t>(row)] = RowOutcome::Skipped;
                continue;
            }
            const std::string issue = stagedIssue(fields[Issue], decimalPoint);
            const auto values = stagingValues(fields, issue);
            if (std::any_of(values.begin(), values.end(), [](std::string_view v) { return holdsNul(v); })) {
                stop("a field holds a NUL character, which the file does not take.");
                break;
            }
            sqlite3_stmt* st = insert.get();
            sqlite3_bind_int64(st, 1, row + 1);
            for (int v = 0; v < stagingValueCount; ++v)
                sqlite3_bind_text(st, v + 2, values[v].data(), static_cast<int>(values[v].size()), SQLITE_STATIC);
            insert.step();
            p.rows[static_cast<std::size_t>(row)] = RowOutcome::NoLine;
        }
    }
    if (p.stopRow >= 0) {
        // A run that stops adds nothing.
        p.skipped = 0;
        return p;
    }

    // The names that the first two statements would add, kept for the lines that name them.
    exec(c, "create temp table jovapp_preview_authors as select distinct " + trimmedName("author") + " as name" +
                newAuthorsSource(stagingTable));
    exec(c, "create temp table jovapp_preview_subjects as select distinct " + trimmedName("subject") + " as name" +
                newSubjectsSource(stagingTable));
    {
        Query q(c, "select (select count(*) from temp.jovapp_preview_authors), "
                   "(select count(*) from temp.jovapp_preview_subjects)");
        q.step();
        p.authors = q.integer(0);
        p.subjects = q.integer(1);
    }
    {
        // The lines as the third statement adds them after the first two: the new names count too.
        Query q(c, "select c.rowid, c.issue" +
                       newIndexLinesSource(stagingTable,
                                           "(select pk_authors, author_name from authors union all select NULL, "
                                           "name from temp.jovapp_preview_authors)",
                                           "(select pk_subjects, subject from subjects union all select NULL, name "
                                           "from temp.jovapp_preview_subjects)"));
        std::map<double, std::string> issues;
        while (q.step()) {
            ++p.lines;
            p.rows[static_cast<std::size_t>(q.integer(0) - 1)] = RowOutcome::AddsLine;
            const int type = sqlite3_column_type(q.get(), 1);
            const double number =
                type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_column_double(q.get(), 1) : HUGE_VAL;
            // Most lines share their issue with the one before: the text is read once per issue.
            if (issues.find(number) == issues.end())
                issues.emplace(number, q.text(1));
        }
        for (auto& [number, text] : issues)
            p.issues.push_back(text);
    }
    {
        // Why a staged row gives no line, by the conditions of the third statement.
        Query q(c, "select rowid, year = 'Issued', subject like '%Copyright%', "
                   "issue in (select issue from jov_idx where issue is not null) from temp.jovapp_preview");
        while (q.step()) {
            RowOutcome& o = p.rows[static_cast<std::size_t>(q.integer(0) - 1)];
            if (o != RowOutcome::NoLine)
                continue;
            if (q.integer(3)) {
                o = RowOutcome::IssueInIndex;
                ++p.inIndex;
            } else if (q.integer(1))
                o = RowOutcome::Issued;
            else if (q.integer(2))
                o = RowOutcome::Copyright;
        }
    }
    return p;
}

std::string issueRanges(const std::vector<std::string>& issues) {
    auto whole = [](const std::string& s) -> std::optional<long long> {
        long long v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
            return std::nullopt;
        return v;
    };
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < issues.size();) {
        std::size_t j = i;
        if (auto first = whole(issues[i])) {
            long long last = *first;
            while (j + 1 < issues.size()) {
                auto next = whole(issues[j + 1]);
                if (!next || *next != last + 1)
                    break;
                last = *next;
                ++j;
            }
        }
        parts.push_back(j > i ? issues[i] + " to " + issues[j] : issues[i]);
        i = j + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

std::string summaryText(const Prediction& p, const DelimitedTextDataset& preview) {
    if (p.stopRow >= 0)
        return "The run will stop at row " + std::to_string(p.stopRow + 1) + " (Line " +
               std::string(preview.text(p.stopRow, Line)) + "): " + p.stopReason;
    std::string text = "The run will add " + counted(p.lines, "index line", "index lines");
    if (!p.issues.empty())
        text += std::string(" for ") + (p.issues.size() == 1 ? "issue " : "issues ") + issueRanges(p.issues);
    text += ", " + counted(p.authors, "new author", "new authors") + " and " +
            counted(p.subjects, "new subject", "new subjects");
    if (p.skipped > 0)
        text +=
            "; " +
            (p.skipped == 1 ? std::string("1 row is of an issue") : std::to_string(p.skipped) + " rows are of issues") +
            " up to " + p.threshold + " and will be skipped";
    if (p.inIndex > 0)
        text +=
            "; " +
            (p.inIndex == 1 ? std::string("1 row is of an issue") : std::to_string(p.inIndex) + " rows are of issues") +
            " that the index holds already and will add nothing";
    return text + ".";
}

std::string rowHint(const Prediction& p, int row) {
    if (row < 0 || row >= static_cast<int>(p.rows.size()))
        return {};
    switch (p.rows[static_cast<std::size_t>(row)]) {
    case RowOutcome::Skipped:
        return "Of an issue up to " + p.threshold + ": the run skips this row.";
    case RowOutcome::Stops:
        return "The run stops at this row: " + p.stopReason;
    case RowOutcome::Issued:
        return "Its Year is \"Issued\": the run adds no line for this row.";
    case RowOutcome::Copyright:
        return "Its Subject holds \"copyright\": the run adds no line for this row, though its author and subject "
               "are added when they are new.";
    case RowOutcome::IssueInIndex:
        return "The index holds lines of this issue already: the run adds no line for this row.";
    case RowOutcome::NoLine:
        return "The run adds no line for this row.";
    default:
        return {};
    }
}

} // namespace jov::import
