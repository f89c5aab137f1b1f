/*
 * Reads the names, marks and evidence behind the duplicates list from a database file, without
 * writing to it. The readers open a read-only connection for the one call and keep no state
 * between calls, so two calls can see the file at different moments. Table and column names come
 * from nameTable(), which lets the same statements serve authors and subjects. listGroups() feeds
 * the names and the marks to findGroups(), while readEvidence() is a separate query over the index
 * lines of the keys it is given. The marks' table may not exist, so its readers ask hasTable()
 * first.
 */
#include "maintain/duplicate_file.h"

#include "db/connection.h"
#include "db/sqlite_query.h"
#include "db/whole_number.h"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace jov::maintain {

namespace {

// True when the query yields a row. A view of that name does not count, nor does a table of a
// temporary or attached database, since only main's schema is searched.
bool hasTable(const Connection& c, std::string_view name) {
    Query q(c, "select 1 from main.sqlite_schema where type = 'table' and name = ?1", c.task());
    q.bind(name);
    return q.step();
}

// A whole number of a column whatever its declared type: an integer, a real without a fraction,
// or a text of digits ("1990"); none otherwise.
std::optional<std::int64_t> wholeNumberOf(const Query& q, int col) {
    // The stored type is asked before any value is read, because SQLite leaves it undefined once a
    // read has converted the value.
    sqlite3_stmt* st = q.get();
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(st, col);
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, col);
        const auto i = static_cast<std::int64_t>(d);
        // The cast drops the fraction, so converting back shows whether there was one: 1990.0
        // gives 1990 and passes, 1990.5 also gives 1990 but differs and yields none.
        if (static_cast<double>(i) == d)
            return i;
        return std::nullopt;
    }
    case SQLITE_TEXT: {
        const WholeNumber n = parseWholeNumber(q.text(col).value_or(""));
        if (n.ok())
            return n.value;
        return std::nullopt;
    }
    // Null and blob values end here.
    default:
        return std::nullopt;
    }
}

// The keys as a list of SQL numbers: digits and signs only, so that no key can change the statement.
std::string keyList(const std::vector<std::int64_t>& keys) {
    // The keys 3, -7 and 12 become "3, -7, 12"; no keys give an empty text.
    std::string list;
    for (std::int64_t k : keys)
        list += (list.empty() ? "" : ", ") + std::to_string(k);
    return list;
}

} // namespace

std::vector<NameRow> readNames(const std::filesystem::path& file, NameKind kind) {
    const NameTable& t = nameTable(kind);
    const Connection c(file, Connection::Mode::ReadOnly, std::string("Duplicate ") + t.table);
    // Counted here rather than by "group by", which on a file without an index of the column sorts
    // every line first: a plain pass costs a fifth of it. A whole number held as a real counts for
    // its key, as the merge's statements find it.
    std::unordered_map<std::int64_t, std::int64_t> lines;
    {
        Query q(c, std::string("select ") + t.referrer + " from jov_idx", c.task());
        while (q.step()) {
            sqlite3_stmt* st = q.get();
            const int type = sqlite3_column_type(st, 0);
            // A null or a text in the column adds to no key, so such a line is counted for no
            // name.
            if (type == SQLITE_INTEGER) {
                ++lines[sqlite3_column_int64(st, 0)];
            } else if (type == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(st, 0);
                const auto i = static_cast<std::int64_t>(d);
                if (static_cast<double>(i) == d)
                    ++lines[i];
            }
        }
    }
    std::vector<NameRow> rows;
    // Only a first guess at the size: names without lines are not in the map, and the vector grows
    // for them.
    rows.reserve(lines.size());
    Query q(c, std::string("select ") + t.key + ", " + t.name + " from " + t.table, c.task());
    while (q.step()) {
        if (!q.isInteger(0))
            continue;
        // The text where the engine keeps it, copied once into the row.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 1));
        NameRow& r = rows.emplace_back();
        r.key = q.integer(0);
        // The length is asked after the text, so that it is the byte count of the UTF-8 form just
        // fetched. A null name leaves the row with an empty one.
        if (text)
            r.name.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(q.get(), 1)));
        if (auto it = lines.find(r.key); it != lines.end())
            r.lines = it->second;
    }
    return rows;
}

std::vector<NotSame> readNotSame(const std::filesystem::path& file, NameKind kind) {
    const Connection c(file, Connection::Mode::ReadOnly, std::string(notDuplicatesTable));
    std::vector<NotSame> marks;
    // Without this test, preparing the select below would fail on a file in which no pair was ever
    // marked.
    if (!hasTable(c, notDuplicatesTable))
        return marks;
    Query q(c, "select key1, name1, key2, name2 from jovapp_not_duplicates where kind = ?1", c.task());
    q.bind(std::string_view(nameTable(kind).kind));
    while (q.step())
        marks.push_back({q.integer(0), q.text(1).value_or(""), q.integer(2), q.text(3).value_or("")});
    return marks;
}

// The left joins keep a mark whose key names no row any more. Columns 5 and 7 tell whether the row
// was found, which the name alone cannot: for a row with a null name now1 is "", for a missing row
// it stays none, and holds() treats the two differently.
std::vector<MarkApart> readMarksApart(const std::filesystem::path& file, NameKind kind) {
    const NameTable& t = nameTable(kind);
    const Connection c(file, Connection::Mode::ReadOnly, std::string(notDuplicatesTable));
    std::vector<MarkApart> marks;
    if (!hasTable(c, notDuplicatesTable))
        return marks;
    // A name that is no text (a number in a column of any type) is read as its text, as the list reads it.
    Query q(c,
            std::string("select m.key1, m.name1, m.key2, m.name2, a.") + t.name + ", a." + t.key + " is not null, b." +
                t.name + ", b." + t.key + " is not null from jovapp_not_duplicates m left join " + t.table +
                " a on a." + t.key + " = m.key1 left join " + t.table + " b on b." + t.key +
                " = m.key2 where m.kind = ?1 order by m.name1, m.name2, m.key1, m.key2",
            c.task());
    q.bind(std::string_view(t.kind));
    while (q.step()) {
        MarkApart& m = marks.emplace_back();
        m.mark = {q.integer(0), q.text(1).value_or(""), q.integer(2), q.text(3).value_or("")};
        if (q.integer(5))
            m.now1 = q.text(4).value_or("");
        if (q.integer(7))
            m.now2 = q.text(6).value_or("");
    }
    return marks;
}

std::vector<DuplicateGroup> listGroups(const std::filesystem::path& file, NameKind kind) {
    const std::vector<NameRow> rows = readNames(file, kind);
    // A row renamed between the two reads does no harm here: a mark whose names differ from those
    // in rows is passed over when the groups are made.
    return findGroups(kind, rows, readNotSame(file, kind));
}

std::map<std::int64_t, Evidence> readEvidence(const std::filesystem::path& file, NameKind kind,
                                              const std::vector<std::int64_t>& keys) {
    std::map<std::int64_t, Evidence> out;
    // Entering the keys first gives those without lines their empty evidence, and merges a key
    // passed twice.
    for (std::int64_t k : keys)
        out[k];
    // Returns before the file is opened, so with no keys even a missing file raises no error.
    if (keys.empty())
        return out;
    const NameTable& t = nameTable(kind);
    const NameTable& other = nameTable(kind == NameKind::Authors ? NameKind::Subjects : NameKind::Authors);
    const Connection c(file, Connection::Mode::ReadOnly, std::string("Duplicate ") + t.table);

    struct Article {
        std::optional<std::int64_t> year, issue;
        std::int64_t row;
        std::string title;
    };
    struct Seen {
        std::vector<Article> articles;
        std::unordered_map<std::int64_t, std::int64_t> used; // the other kind's key: its lines
    };
    std::unordered_map<std::int64_t, Seen> seen;
    std::vector<std::int64_t> otherKeys;
    {
        Query q(c,
                std::string("select ") + t.referrer + ", year, issue, pk_jov_idx, " + other.referrer +
                    ", article_title from jov_idx where " + t.referrer + " in (" + keyList(keys) + ")",
                c.task());
        while (q.step()) {
            if (!q.isInteger(0))
                continue;
            auto it = out.find(q.integer(0));
            if (it == out.end())
                continue;
            Evidence& e = it->second;
            Seen& s = seen[it->first];
            ++e.lines;
            const std::optional<std::int64_t> year = wholeNumberOf(q, 1);
            if (year) {
                // The first year met seeds both ends: 1990 and then 1985 leave 1985 as the first
                // and 1990 as the last.
                e.firstYear = std::min(e.firstYear.value_or(*year), *year);
                e.lastYear = std::max(e.lastYear.value_or(*year), *year);
            }
            s.articles.push_back(
                {year, wholeNumberOf(q, 2), q.isInteger(3) ? q.integer(3) : 0, q.text(5).value_or("")});
            if (q.isInteger(4)) {
                // A key is noted at its first use under one spelling. Two spellings can both note
                // it, hence the removal of repeats below.
                if (s.used[q.integer(4)]++ == 0)
                    otherKeys.push_back(q.integer(4));
            }
        }
    }
    std::unordered_map<std::int64_t, std::string> names;
    if (!otherKeys.empty()) {
        std::sort(otherKeys.begin(), otherKeys.end());
        otherKeys.erase(std::unique(otherKeys.begin(), otherKeys.end()), otherKeys.end());
        Query q(c,
                std::string("select ") + other.key + ", " + other.name + " from " + other.table + " where " +
                    other.key + " in (" + keyList(otherKeys) + ")",
                c.task());
        while (q.step())
            if (q.isInteger(0))
                names.emplace(q.integer(0), q.text(1).value_or(""));
    }
    for (auto& [key, s] : seen) {
        Evidence& e = out[key];
        // The latest by year, then issue, then the line's key; lines without a year last.
        std::sort(s.articles.begin(), s.articles.end(), [](const Article& a, const Article& b) {
            // Whether there is a year is compared before the year itself, so the 0 standing in for
            // a missing one never competes with a real year. Within 1990, issue 4 comes before a
            // line without an issue, which counts as 0.
            return std::tuple(a.year.has_value(), a.year.value_or(0), a.issue.value_or(0), a.row) >
                   std::tuple(b.year.has_value(), b.year.value_or(0), b.issue.value_or(0), b.row);
        });
        for (std::size_t i = 0; i < s.articles.size() && i < 3; ++i)
            e.recentTitles.push_back(s.articles[i].title);
        std::vector<UsedName> used;
        for (const auto& [otherKey, lines] : s.used) {
            auto it = names.find(otherKey);
            used.push_back({it == names.end() ? std::string() : it->second, lines});
        }
        // The name settles equal counts, since the map's own order is arbitrary and would
        // otherwise decide which two are kept.
        std::sort(used.begin(), used.end(), [](const UsedName& a, const UsedName& b) {
            return a.lines != b.lines ? a.lines > b.lines : a.name < b.name;
        });
        if (used.size() > 2)
            used.resize(2);
        e.mostUsed = std::move(used);
    }
    return out;
}

} // namespace jov::maintain
