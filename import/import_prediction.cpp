#include "import/import_prediction.h"

#include "db/connection.h"
#include "db/nul_character.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/visible_text.h"
#include "import/import_record.h"
#include "import/import_statements.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace jov::import {
namespace {

const char* const predictionName = "Sqlite3DS_import_preview";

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

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// The distinct texts met, each numbered from 0 in the order it was first met: owned, or views
// into texts that outlive it (the preview's).
class Distinct {
public:
    int id(std::string_view text) {
        auto it = ids_.find(text);
        if (it == ids_.end()) {
            it = ids_.emplace(std::string(text), static_cast<int>(texts_.size())).first;
            texts_.push_back(it->first);
        }
        return it->second;
    }
    int size() const { return static_cast<int>(texts_.size()); }
    std::string_view text(int id) const { return texts_[static_cast<std::size_t>(id)]; }

private:
    TextMap<int> ids_;
    std::vector<std::string_view> texts_;
};

class DistinctViews {
public:
    int id(std::string_view text) {
        auto [it, added] = ids_.emplace(text, static_cast<int>(texts_.size()));
        if (added)
            texts_.push_back(text);
        return it->second;
    }
    int size() const { return static_cast<int>(texts_.size()); }
    std::string_view text(int id) const { return texts_[static_cast<std::size_t>(id)]; }

private:
    std::unordered_map<std::string_view, int> ids_;
    std::vector<std::string_view> texts_;
};

// A value of one column of the staging table, as the engine stores it there, with the answer to a
// condition on it.
struct Answer {
    bool holds = false;
    std::string stored; // the stored value as text
    double number = 0;  // its number, HUGE_VAL for a text
};

// Each distinct value staged into column of temp.jovapp_preview, its number as its row id, and
// condition asked of it: the answers by the values' numbers, each with the value as stored when
// stored is given. The table is emptied first.
template <class Values>
void askEach(sqlite3* db, const char* column, const Values& values, const std::string& condition,
             std::vector<bool>& holds, std::vector<Answer>* stored) {
    exec(db, "delete from temp.jovapp_preview");
    holds.assign(static_cast<std::size_t>(values.size()), false);
    if (stored)
        stored->assign(static_cast<std::size_t>(values.size()), Answer());
    if (values.size() == 0)
        return;
    {
        Query insert(db, std::string("insert into temp.jovapp_preview (rowid, ") + column + ") values (?, ?)");
        for (int id = 0; id < values.size(); ++id) {
            const std::string_view v = values.text(id);
            sqlite3_bind_int64(insert.get(), 1, id + 1);
            sqlite3_bind_text(insert.get(), 2, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            insert.step();
        }
    }
    Query q(db, "select rowid, " + condition + ", " + column + " from temp.jovapp_preview");
    while (q.step()) {
        const auto id = static_cast<std::size_t>(q.integer(0) - 1);
        holds[id] = q.integer(1) != 0;
        if (stored) {
            Answer& a = (*stored)[id];
            a.holds = holds[id];
            a.stored = q.text(2);
            const int type = sqlite3_column_type(q.get(), 2);
            a.number = type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_column_double(q.get(), 2) : HUGE_VAL;
        }
    }
}

std::vector<Answer> ask(sqlite3* db, const char* column, const Distinct& values, const std::string& condition) {
    std::vector<bool> holds;
    std::vector<Answer> answers;
    askEach(db, column, values, condition, holds, &answers);
    return answers;
}

std::vector<bool> ask(sqlite3* db, const char* column, const DistinctViews& values, const std::string& condition) {
    std::vector<bool> holds;
    askEach(db, column, values, condition, holds, nullptr);
    return holds;
}

// A name of the file, trimmed as the statements compare it, with the lowest key of the rows that
// hold it: the key its lines would take.
struct FileName {
    std::string name;
    std::string keyText;
    bool integerKey = false;
    std::int64_t key = 0;
};

struct FileNames {
    std::vector<FileName> rows;
    TextMap<std::size_t> index; // by name
};

FileNames readFileNames(sqlite3* db, const char* table, const char* key, const char* name) {
    FileNames names;
    Query q(db, "select " + trimmedName(name) + ", min(" + key + ") from " + table + " where " + name +
                    " is not null group by 1");
    while (q.step()) {
        FileName n{q.text(0), q.text(1), q.isInteger(1), q.integer(1)};
        names.index.emplace(n.name, names.rows.size());
        names.rows.push_back(std::move(n));
    }
    return names;
}

// The new names of one kind, with the staged rows of each.
struct NewNames {
    std::vector<NewName>& list;
    std::unordered_map<std::string_view, std::size_t> index; // views into the preview's texts
    void add(std::string_view name) {
        auto [it, added] = index.emplace(name, list.size());
        if (added) {
            list.emplace_back();
            list.back().name = std::string(name);
        }
        ++list[it->second].rows;
    }
};

// The names of the file that matcher finds alike with the new names, each with its count of
// index lines (referrer: the column of jov_idx that holds the key).
void markLikeNames(sqlite3* db, const NameMatcher& matcher, bool subjects, std::vector<NewName>& added,
                   const FileNames& file, const char* referrer) {
    if (!matcher || added.empty() || file.rows.empty())
        return;
    std::vector<std::string> newNames, fileNames;
    newNames.reserve(added.size());
    for (const NewName& n : added)
        newNames.push_back(n.name);
    fileNames.reserve(file.rows.size());
    for (const FileName& f : file.rows)
        fileNames.push_back(f.name);
    const std::vector<std::optional<NameLikeness>> found = matcher(subjects, newNames, fileNames);
    std::vector<const FileName*> keys;
    for (std::size_t i = 0; i < added.size() && i < found.size(); ++i) {
        if (!found[i] || found[i]->existing >= file.rows.size())
            continue;
        const FileName& f = file.rows[found[i]->existing];
        added[i].tier = found[i]->tier;
        added[i].existing = f.name;
        added[i].existingKey = f.keyText;
        keys.push_back(&f);
    }
    // The lines of the names found, a few hundred keys to a statement.
    TextMap<std::int64_t> lines;
    constexpr std::size_t perStatement = 500;
    for (std::size_t from = 0; from < keys.size(); from += perStatement) {
        const std::size_t n = std::min(perStatement, keys.size() - from);
        std::string sql = std::string("select ") + referrer + ", count(*) from jov_idx where " + referrer + " in (?";
        for (std::size_t i = 1; i < n; ++i)
            sql += ", ?";
        Query q(db, sql + ") group by 1");
        for (std::size_t i = 0; i < n; ++i) {
            const FileName& f = *keys[from + i];
            if (f.integerKey)
                sqlite3_bind_int64(q.get(), static_cast<int>(i + 1), f.key);
            else
                sqlite3_bind_text(q.get(), static_cast<int>(i + 1), f.keyText.data(),
                                  static_cast<int>(f.keyText.size()), SQLITE_STATIC);
        }
        while (q.step())
            lines[q.text(0)] += q.integer(1);
    }
    for (NewName& n : added)
        if (n.tier > 0)
            if (auto it = lines.find(n.existingKey); it != lines.end())
                n.existingLines = it->second;
}

// What tells two rows, or a row and a line, apart for the repeats: the issue as the file stores it
// (by its number among the distinct ones), the page (a number by its value), and the title without
// the blanks around it. The texts are views into the rows they come from.
struct RepeatKey {
    int issue = -1;
    bool pageIsNumber = false;
    double page = 0;
    std::string_view pageText;
    std::string_view title;
    bool operator==(const RepeatKey&) const = default;
};

struct RepeatHash {
    std::size_t operator()(const RepeatKey& k) const {
        std::size_t h = std::hash<std::string_view>{}(k.title);
        h ^= std::hash<int>{}(k.issue) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= (k.pageIsNumber ? std::hash<double>{}(k.page) : std::hash<std::string_view>{}(k.pageText)) +
             0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

RepeatKey repeatKey(int issue, std::string_view page, std::string_view title, std::string_view decimalPoint) {
    RepeatKey k;
    k.issue = issue;
    if (const std::optional<double> n = readNumber(page, decimalPoint)) {
        k.pageIsNumber = true;
        k.page = *n;
    } else {
        k.pageText = trimmedText(page);
    }
    k.title = trimmedText(title);
    return k;
}

} // namespace

Prediction predictImport(const std::filesystem::path& database, const DelimitedTextDataset& preview,
                         const std::string& threshold, const std::string& decimalPoint, const NameMatcher& matcher) {
    Prediction p;
    p.threshold = threshold;
    const int count = preview.active() ? preview.recordCount() : 0;
    p.rows.assign(static_cast<std::size_t>(count), RowOutcome::Empty);

    // The rows as the run goes through them, without the file: which it stages, skips or stops at.
    // Every value the run stages is bound as a text, so no staged column is ever NULL: "year is
    // NULL" never holds for a staged row, and "issue is not null" always does.
    Distinct issues;
    std::vector<int> staged;      // the staged rows
    std::vector<int> stagedIssue; // the issue of each, among issues
    // Of each row with a title and a number for its Issue, that issue: the rows that may repeat others.
    std::vector<int> issueOf(static_cast<std::size_t>(count), -1);
    std::optional<double> limit;
    for (int row = 0; row < count; ++row) {
        PreviewRow fields;
        for (int f = 0; f < PreviewFieldCount; ++f)
            fields[f] = preview.text(row, f);
        const bool titled = !trimmedText(fields[ArticleTitle]).empty();
        int issue = -1;
        if (p.stopRow < 0) {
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
            } else if (step == RowStep::BadIssue) {
                stop("the Issue " + inQuotes(fields[Issue]) + " is not a number.");
            } else if (step == RowStep::Skip) {
                ++p.skipped;
                p.rows[static_cast<std::size_t>(row)] = RowOutcome::Skipped;
                if (titled)
                    issue = issues.id(jov::import::stagedIssue(fields[Issue], decimalPoint));
            } else {
                const std::string text = jov::import::stagedIssue(fields[Issue], decimalPoint);
                const auto values = stagingValues(fields, text);
                if (std::any_of(values.begin(), values.end(), [](std::string_view v) { return holdsNul(v); })) {
                    stop("a field holds a NUL character, which the file does not take.");
                } else {
                    issue = issues.id(text);
                    staged.push_back(row);
                    stagedIssue.push_back(issue);
                    p.rows[static_cast<std::size_t>(row)] = RowOutcome::NoLine;
                }
            }
        } else if (titled && readNumber(fields[Issue], decimalPoint)) {
            issue = issues.id(jov::import::stagedIssue(fields[Issue], decimalPoint));
        }
        if (titled)
            issueOf[static_cast<std::size_t>(row)] = issue;
    }

    Connection c = openForPrediction(database);
    exec(c, "pragma temp_store = memory");
    exec(c, std::string("create temp table jovapp_preview ") + stagingColumns());
    // One state of the file for every statement; whatever the prediction staged goes with it.
    Transaction reading(c, Transaction::Kind::Deferred);

    // Each distinct issue once: whether the index holds lines of it, and how the file stores it.
    const std::vector<Answer> issueAnswers = ask(c, "issue", issues, issueNotInIndex("issue"));

    // The repeats: of an earlier row, then of a line of the file, by issue, page and title. Two
    // texts of one stored issue ("5" and "+5") are one issue.
    {
        std::vector<int> sameIssue(issueAnswers.size());
        TextMap<int> byStored;
        for (std::size_t i = 0; i < issueAnswers.size(); ++i)
            sameIssue[i] = byStored.emplace(issueAnswers[i].stored, static_cast<int>(i)).first->second;
        auto keyOf = [&](int row) {
            return repeatKey(sameIssue[static_cast<std::size_t>(issueOf[static_cast<std::size_t>(row)])],
                             preview.text(row, Page), preview.text(row, ArticleTitle), decimalPoint);
        };
        // The rows by the hashes of their keys, so that rows of one key lie together, in their order;
        // the keys themselves are compared only within a run of one hash.
        std::vector<std::pair<std::size_t, int>> hashed;
        hashed.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            if (issueOf[static_cast<std::size_t>(row)] >= 0)
                hashed.emplace_back(RepeatHash{}(keyOf(row)), row);
        std::sort(hashed.begin(), hashed.end());
        for (std::size_t from = 0; from < hashed.size();) {
            std::size_t to = from + 1;
            while (to < hashed.size() && hashed[to].first == hashed[from].first)
                ++to;
            for (std::size_t i = from + 1; i < to; ++i) {
                const RepeatKey key = keyOf(hashed[i].second);
                for (std::size_t j = from; j < i; ++j) {
                    const int earlier = hashed[j].second;
                    if (keyOf(earlier) == key) {
                        // The first of the run with the key is the first row with it.
                        p.repeatsRow.resize(static_cast<std::size_t>(count), -1);
                        p.repeatsRow[static_cast<std::size_t>(hashed[i].second)] = earlier;
                        break;
                    }
                }
            }
            from = to;
        }
        if (std::any_of(issueAnswers.begin(), issueAnswers.end(), [](const Answer& a) { return !a.holds; })) {
            // The lines of the file of those issues; the temp table holds the issues still, each
            // under its number.
            struct FileLine {
                int issue;
                std::string line, page, title;
            };
            std::vector<FileLine> fileLines;
            Query q(c, "select t.rowid, j.line, j.page, j.article_title from temp.jovapp_preview t join jov_idx j "
                       "on j.issue = t.issue");
            while (q.step())
                fileLines.push_back(
                    {sameIssue[static_cast<std::size_t>(q.integer(0) - 1)], q.text(1), q.text(2), q.text(3)});
            std::unordered_map<RepeatKey, const std::string*, RepeatHash> lines;
            for (const FileLine& l : fileLines)
                lines.emplace(repeatKey(l.issue, l.page, l.title, "."), &l.line);
            for (int row = 0; row < count && !lines.empty(); ++row) {
                const int issue = issueOf[static_cast<std::size_t>(row)];
                if (issue < 0 || issueAnswers[static_cast<std::size_t>(issue)].holds)
                    continue;
                if (auto it = lines.find(keyOf(row)); it != lines.end()) {
                    p.repeatsLine.resize(static_cast<std::size_t>(count));
                    p.repeatsLine[static_cast<std::size_t>(row)] = *it->second;
                }
            }
        }
    }

    if (p.stopRow >= 0) {
        // A run that stops adds nothing.
        p.skipped = 0;
        return p;
    }

    // The Year of each staged row of an issue without lines, and the Subject of each of those whose
    // Year is not Issued: what the index lines' conditions ask of them, each distinct value once.
    DistinctViews years, subjects;
    std::vector<int> yearOf(staged.size(), -1), subjectOf(staged.size(), -1);
    for (std::size_t i = 0; i < staged.size(); ++i)
        if (issueAnswers[static_cast<std::size_t>(stagedIssue[i])].holds)
            yearOf[i] = years.id(preview.text(staged[i], Year));
    const std::vector<bool> yearAnswers = ask(c, "year", years, yearNotIssued("year"));
    constexpr int notCopyright = -1, inIssued = -2;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (yearOf[i] < 0)
            continue;
        const std::string_view subject = preview.text(staged[i], Subject);
        if (!yearAnswers[static_cast<std::size_t>(yearOf[i])])
            subjectOf[i] = inIssued;
        else
            subjectOf[i] = mayBeCopyright(subject) ? subjects.id(subject) : notCopyright;
    }
    const std::vector<bool> subjectAnswers = ask(c, "subject", subjects, subjectNotCopyright("subject"));

    const FileNames fileAuthors = readFileNames(c, "authors", "pk_authors", "author_name");
    const FileNames fileSubjects = readFileNames(c, "subjects", "pk_subjects", "subject");

    NewNames newAuthors{p.newAuthors, {}};
    NewNames newSubjects{p.newSubjects, {}};
    newAuthors.index.reserve(staged.size());
    newSubjects.index.reserve(staged.size());
    // As many names as rows at most, kept as many as there are.
    p.newAuthors.reserve(staged.size());
    p.newSubjects.reserve(staged.size());
    std::map<double, std::string> lineIssues;
    std::vector<char> issueCounted(static_cast<std::size_t>(issues.size()), 0);
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const int row = staged[i];
        RowOutcome& o = p.rows[static_cast<std::size_t>(row)];
        if (yearOf[i] < 0) {
            o = RowOutcome::IssueInIndex;
            ++p.inIndex;
            continue;
        }
        if (subjectOf[i] == inIssued) {
            o = RowOutcome::Issued;
            continue;
        }
        // The first two statements: a name that the file does not hold is added, trimmed.
        const std::string_view author = trimmedText(preview.text(row, Author));
        if (fileAuthors.index.find(author) == fileAuthors.index.end())
            newAuthors.add(author);
        const std::string_view subject = trimmedText(preview.text(row, Subject));
        if (fileSubjects.index.find(subject) == fileSubjects.index.end())
            newSubjects.add(subject);
        if (subjectOf[i] != notCopyright && !subjectAnswers[static_cast<std::size_t>(subjectOf[i])]) {
            o = RowOutcome::Copyright;
            continue;
        }
        // The third: its author and subject are in the file or added just before, each with one
        // lowest key, so the row gives one line.
        o = RowOutcome::AddsLine;
        ++p.lines;
        const int issue = stagedIssue[i];
        if (!issueCounted[static_cast<std::size_t>(issue)]) {
            issueCounted[static_cast<std::size_t>(issue)] = 1;
            const Answer& a = issueAnswers[static_cast<std::size_t>(issue)];
            lineIssues.emplace(a.number, a.stored);
        }
    }
    p.newAuthors.shrink_to_fit();
    p.newSubjects.shrink_to_fit();
    for (auto& [number, text] : lineIssues)
        p.issues.push_back(text);
    p.authors = static_cast<std::int64_t>(p.newAuthors.size());
    p.subjects = static_cast<std::int64_t>(p.newSubjects.size());

    markLikeNames(c, matcher, false, p.newAuthors, fileAuthors, "cod_author");
    markLikeNames(c, matcher, true, p.newSubjects, fileSubjects, "cod_subject");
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

namespace {

std::string outcomeHint(const Prediction& p, int row) {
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

} // namespace

bool repeatsAnother(const Prediction& p, int row) {
    const auto r = static_cast<std::size_t>(row);
    return (r < p.repeatsRow.size() && p.repeatsRow[r] >= 0) || (r < p.repeatsLine.size() && !p.repeatsLine[r].empty());
}

std::string rowHint(const Prediction& p, int row) {
    if (row < 0 || row >= static_cast<int>(p.rows.size()))
        return {};
    std::string hint = outcomeHint(p, row);
    const auto r = static_cast<std::size_t>(row);
    std::string repeat;
    if (r < p.repeatsLine.size() && !p.repeatsLine[r].empty())
        repeat = "It repeats a line that the index holds already (Line " + p.repeatsLine[r] +
                 "): the same issue, page and title.";
    else if (r < p.repeatsRow.size() && p.repeatsRow[r] >= 0)
        repeat = "It repeats row " + std::to_string(p.repeatsRow[r] + 1) +
                 " of the workbook: the same issue, page and title.";
    if (!repeat.empty())
        hint += (hint.empty() ? "" : "\n") + repeat;
    return hint;
}

std::string likenessText(const NewName& n) {
    if (n.tier <= 0)
        return {};
    return "\"" + visibleText(n.name) + "\" \xE2\x80\x94 looks like \"" + visibleText(n.existing) + "\" (key " +
           visibleText(n.existingKey) + ", " + counted(n.existingLines, "line", "lines") + ")";
}

} // namespace jov::import
