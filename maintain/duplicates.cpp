#include "maintain/duplicates.h"

#include "db/extras.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/visible_text.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace jov::maintain {

namespace {

constexpr int kBusyTimeoutMs = 2000; // as long as a dataset waits out another program's brief lock
constexpr int kNearDistance = 2;
constexpr std::size_t kNearLength = 8;
constexpr std::size_t kBlock = 3;

struct Connection {
    sqlite3* p = nullptr;
    std::filesystem::path file;
    std::string what;

    Connection(const std::filesystem::path& path, std::string name) : file(path), what(std::move(name)) {
        // A missing file is not made: the index must exist, as every dataset expects.
        int rc = sqlite3_open_v2(path.c_str(), &p, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            throwEngineError(what, p, rc, file, "");
        sqlite3_busy_timeout(p, kBusyTimeoutMs);
    }
    ~Connection() { sqlite3_close(p); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& text) {
        if (int rc = sqlite3_exec(p, text.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            throwEngineError(what, p, rc, file, text);
    }
    void rollback() {
        if (!sqlite3_get_autocommit(p))
            sqlite3_exec(p, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

// A statement on the merge's connection.
Query query(Connection& c, const std::string& text) {
    return Query(c.p, text, c.what);
}

bool hasTable(Connection& c, std::string_view name) {
    Query q = query(c, "select 1 from main.sqlite_schema where type = 'table' and name = ?1");
    q.bind(name);
    return q.step();
}

std::u32string toCharacters(std::string_view utf8) {
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

bool beforeInList(const Candidate& a, const Candidate& b) {
    if (a.exact != b.exact)
        return a.exact;
    const std::int64_t sa = a.first.lines + a.second.lines;
    const std::int64_t sb = b.first.lines + b.second.lines;
    if (sa != sb)
        return sa > sb;
    return std::pair(a.first.key, a.second.key) < std::pair(b.first.key, b.second.key);
}

Candidate pairOf(const NameRow& a, const NameRow& b, bool exact) {
    return a.key < b.key ? Candidate{exact, a, b} : Candidate{exact, b, a};
}

// A value as the log writes it: SQL that gives the value back, on one line whatever it holds, a
// line break written as char(13) or char(10) between literals.
std::string logValue(const std::optional<std::string>& v) {
    if (!v)
        return "NULL";
    // Every control character, a NUL among them, as its char() between literals.
    static const std::string controls = [] {
        std::string c(1, '\0');
        for (char b = 1; b < 0x20; ++b)
            c += b;
        return c + '\x7F';
    }();
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t brk = v->find_first_of(controls, from);
        out += sqlLiteral(std::string_view(*v).substr(from, brk == std::string::npos ? std::string::npos : brk - from));
        if (brk == std::string::npos)
            return out;
        out += " || char(" + std::to_string(static_cast<unsigned char>((*v)[brk])) + ") || ";
        from = brk + 1;
    }
}

MergedRow readRow(Connection& c, const NameTable& t, std::int64_t key) {
    Query q = query(c, std::string("select ") + t.name + ", notes from " + t.table + " where " + t.key + " = ?1");
    q.bind(key);
    if (!q.step())
        throw std::runtime_error(std::string("The ") + t.singular + " with key " + std::to_string(key) +
                                 " is no longer in the file: another program may have changed it.");
    return {key, q.text(0), q.text(1)};
}

void writeLog(const std::filesystem::path& log, const std::string& entry) {
    std::FILE* f = std::fopen(log.c_str(), "ab");
    if (!f)
        throw std::runtime_error("Cannot open the merge log " + log.string() + ": " + std::strerror(errno));
    const bool written = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size() && std::fflush(f) == 0;
    const int error = errno;
    if (std::fclose(f) != 0 || !written)
        throw std::runtime_error("Cannot write the merge log " + log.string() + ": " +
                                 std::strerror(written ? errno : error));
}

std::string quoted(const std::string& name) {
    return "\"" + visibleText(name) + "\"";
}

} // namespace

const NameTable& nameTable(NameKind kind) {
    static const NameTable authors{"authors", "authors", "pk_authors", "author_name", "cod_author", "author"};
    static const NameTable subjects{"subjects", "subjects", "pk_subjects", "subject", "cod_subject", "subject"};
    return kind == NameKind::Authors ? authors : subjects;
}

std::string foldName(std::string_view name) {
    const QString decomposed =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).normalized(QString::NormalizationForm_KD);
    QList<uint> kept;
    for (uint c : decomposed.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining && cat != QChar::Mark_Enclosing)
            kept.push_back(c);
    }
    QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).toLower();
    if (s.count(QLatin1Char(',')) == 1) {
        const qsizetype comma = s.indexOf(QLatin1Char(','));
        s = s.mid(comma + 1) + QLatin1Char(' ') + s.left(comma);
    }
    QString out;
    for (QChar c : s)
        if (c != QLatin1Char('.') && c != QLatin1Char('-') && !c.isSpace())
            out += c;
    return out.toStdString();
}

namespace {

// The distance with the caller's rows of the table, so that a search over many pairs allocates none.
int editDistanceIn(std::u32string_view a, std::u32string_view b, int limit, std::vector<int>& prev,
                   std::vector<int>& cur) {
    // A common beginning and end change no distance; names of one block share much of both.
    while (!a.empty() && !b.empty() && a.front() == b.front()) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    while (!a.empty() && !b.empty() && a.back() == b.back()) {
        a.remove_suffix(1);
        b.remove_suffix(1);
    }
    if (a.size() > b.size())
        std::swap(a, b);
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int big = limit + 1;
    if (m - n > limit)
        return big;
    if (n == 0)
        return m;
    // One row of the table at a time, only the cells within limit of the diagonal.
    prev.assign(static_cast<std::size_t>(m) + 1, big);
    cur.assign(static_cast<std::size_t>(m) + 1, big);
    for (int j = 0; j <= std::min(m, limit); ++j)
        prev[static_cast<std::size_t>(j)] = j;
    for (int i = 1; i <= n; ++i) {
        const int lo = std::max(1, i - limit);
        const int hi = std::min(m, i + limit);
        // The cells beside the band stay "too far".
        cur[static_cast<std::size_t>(lo - 1)] = i <= limit && lo == 1 ? i : big;
        if (hi < m)
            cur[static_cast<std::size_t>(hi) + 1] = big;
        int best = big;
        for (int j = lo; j <= hi; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const int replace = prev[uj - 1] + (a[static_cast<std::size_t>(i - 1)] == b[uj - 1] ? 0 : 1);
            const int d = std::min({replace, prev[uj] + 1, cur[uj - 1] + 1, big});
            cur[uj] = d;
            best = std::min(best, d);
        }
        if (best > limit)
            return big;
        std::swap(prev, cur);
    }
    return std::min(prev[static_cast<std::size_t>(m)], big);
}

} // namespace

int boundedEditDistance(std::u32string_view a, std::u32string_view b, int limit) {
    std::vector<int> prev, cur;
    return editDistanceIn(a, b, limit, prev, cur);
}

std::vector<Candidate> findCandidates(const std::vector<NameRow>& rows) {
    // The rows of each fold, the folds in their order.
    std::map<std::u32string, std::vector<std::size_t>> byFold;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::u32string fold = toCharacters(foldName(rows[i].name));
        if (!fold.empty()) // a name of blanks and dots alone is like no name
            byFold[std::move(fold)].push_back(i);
    }

    std::vector<Candidate> out;
    std::vector<const std::pair<const std::u32string, std::vector<std::size_t>>*> folds;
    for (const auto& group : byFold) {
        const auto& members = group.second;
        for (std::size_t x = 0; x < members.size(); ++x)
            for (std::size_t y = x + 1; y < members.size(); ++y)
                out.push_back(pairOf(rows[members[x]], rows[members[y]], true));
        if (group.first.size() >= kNearLength)
            folds.push_back(&group);
    }

    // Blocks of folds that share their first, or their last, three characters; each pair of folds
    // once, whichever block finds it.
    std::map<std::u32string, std::vector<std::size_t>> blocks;
    // The characters each fold holds, as bits: one edit adds or takes away at most two of them, so
    // two folds whose sets differ in more than twice the distance are never near.
    std::vector<std::uint64_t> held(folds.size());
    for (std::size_t f = 0; f < folds.size(); ++f) {
        const std::u32string& fold = folds[f]->first;
        for (char32_t ch : fold)
            held[f] |= std::uint64_t{1} << (ch % 64);
        blocks[U"<" + fold.substr(0, kBlock)].push_back(f);
        blocks[U">" + fold.substr(fold.size() - kBlock)].push_back(f);
    }
    std::set<std::pair<std::size_t, std::size_t>> near;
    std::vector<int> prev, cur;
    for (const auto& block : blocks) {
        const auto& members = block.second;
        for (std::size_t x = 0; x < members.size(); ++x)
            for (std::size_t y = x + 1; y < members.size(); ++y) {
                if (std::popcount(held[members[x]] ^ held[members[y]]) > 2 * kNearDistance)
                    continue;
                const std::u32string& a = folds[members[x]]->first;
                const std::u32string& b = folds[members[y]]->first;
                if (editDistanceIn(a, b, kNearDistance, prev, cur) <= kNearDistance)
                    near.insert(std::minmax(members[x], members[y]));
            }
    }
    for (const auto& [fa, fb] : near)
        for (std::size_t a : folds[fa]->second)
            for (std::size_t b : folds[fb]->second)
                out.push_back(pairOf(rows[a], rows[b], false));

    std::sort(out.begin(), out.end(), beforeInList);
    return out;
}

std::vector<Candidate> withoutNotSame(std::vector<Candidate> candidates, const std::vector<NotSame>& marks) {
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<const NotSame*>> byKeys;
    for (const NotSame& m : marks)
        byKeys[std::minmax(m.key1, m.key2)].push_back(&m);
    std::erase_if(candidates, [&](const Candidate& c) {
        auto it = byKeys.find({c.first.key, c.second.key});
        if (it == byKeys.end())
            return false;
        auto nameOf = [&](std::int64_t key) { return key == c.first.key ? c.first.name : c.second.name; };
        return std::any_of(it->second.begin(), it->second.end(), [&](const NotSame* m) {
            return m->name1 == nameOf(m->key1) && m->name2 == nameOf(m->key2);
        });
    });
    return candidates;
}

std::vector<NameRow> readNames(const std::filesystem::path& file, NameKind kind) {
    const NameTable& t = nameTable(kind);
    Connection c(file, std::string("Duplicate ") + t.table);
    std::map<std::int64_t, std::int64_t> lines;
    {
        Query q = query(c, std::string("select ") + t.referrer + ", count(*) from jov_idx group by " + t.referrer);
        while (q.step())
            if (q.isInteger(0))
                lines[q.integer(0)] = q.integer(1);
    }
    std::vector<NameRow> rows;
    Query q = query(c, std::string("select ") + t.key + ", " + t.name + " from " + t.table);
    while (q.step()) {
        if (!q.isInteger(0))
            continue;
        NameRow r{q.integer(0), q.text(1).value_or(""), 0};
        if (auto it = lines.find(r.key); it != lines.end())
            r.lines = it->second;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<NotSame> readNotSame(const std::filesystem::path& file, NameKind kind) {
    Connection c(file, std::string(notDuplicatesTable));
    std::vector<NotSame> marks;
    if (!hasTable(c, notDuplicatesTable))
        return marks;
    Query q = query(c, "select key1, name1, key2, name2 from jovapp_not_duplicates where kind = ?1");
    q.bind(std::string_view(nameTable(kind).kind));
    while (q.step())
        marks.push_back({q.integer(0), q.text(1).value_or(""), q.integer(2), q.text(3).value_or("")});
    return marks;
}

std::vector<Candidate> listCandidates(const std::filesystem::path& file, NameKind kind) {
    return withoutNotSame(findCandidates(readNames(file, kind)), readNotSame(file, kind));
}

void markNotSame(const std::filesystem::path& file, NameKind kind, const Candidate& pair) {
    Connection c(file, std::string(notDuplicatesTable));
    c.exec("BEGIN IMMEDIATE");
    try {
        ensureExtra(c.p, notDuplicatesTable, 1,
                    "create table jovapp_not_duplicates (kind text not null, key1 integer not null, name1 text, "
                    "key2 integer not null, name2 text, primary key (kind, key1, key2))");
        Query q = query(c, "insert or replace into jovapp_not_duplicates (kind, key1, name1, key2, name2) "
                           "values (?1, ?2, ?3, ?4, ?5)");
        q.bind(std::string_view(nameTable(kind).kind))
            .bind(pair.first.key)
            .bind(std::string_view(pair.first.name))
            .bind(pair.second.key)
            .bind(std::string_view(pair.second.name))
            .run();
        c.exec("COMMIT");
    } catch (...) {
        c.rollback();
        throw;
    }
}

std::string mergeQuestion(const NameRow& kept, const NameRow& removed) {
    const std::string lines = std::to_string(removed.lines) + (removed.lines == 1 ? " index line" : " index lines");
    return "Move the " + lines + " of " + quoted(removed.name) + " (key " + std::to_string(removed.key) + ") to " +
           quoted(kept.name) + " (key " + std::to_string(kept.key) + ") and remove " + quoted(removed.name) + "?";
}

std::string mergeLogEntry(std::string_view timestamp, NameKind kind, const MergeOutcome& merge) {
    const NameTable& t = nameTable(kind);
    auto row = [&](const char* head, const MergedRow& r) {
        return std::string(head) + t.key + " = " + std::to_string(r.key) + ", " + t.name + " = " + logValue(r.name) +
               ", notes = " + logValue(r.notes) + "\r\n";
    };
    std::string moved;
    for (std::int64_t k : merge.movedLines)
        moved += (moved.empty() ? "" : ", ") + std::to_string(k);
    return std::string(timestamp) + "  Merge of two " + t.table + "\r\n" + row("Kept: ", merge.kept) +
           row("Removed: ", merge.removed) + "Moved jov_idx lines (pk_jov_idx): " + (moved.empty() ? "none" : moved) +
           "\r\n";
}

MergeOutcome mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept, std::int64_t removed,
                        const std::filesystem::path& log, std::string_view timestamp) {
    const NameTable& t = nameTable(kind);
    if (kept == removed)
        throw std::logic_error("mergeNames: a row cannot be merged into itself");
    MergeOutcome m;
    try {
        Connection c(file, std::string("Merge of ") + t.table);
        // Read once before the lock too, so that a locked file's message names the two.
        m.kept = readRow(c, t, kept);
        m.removed = readRow(c, t, removed);
        // The write lock from the start: the rows read are the rows changed.
        c.exec("BEGIN IMMEDIATE");
        try {
            m.kept = readRow(c, t, kept);
            m.removed = readRow(c, t, removed);
            {
                Query q = query(c, std::string("select pk_jov_idx from jov_idx where ") + t.referrer +
                                       " = ?1 order by pk_jov_idx");
                q.bind(removed);
                while (q.step())
                    m.movedLines.push_back(q.integer(0));
            }
            query(c, std::string("update jov_idx set ") + t.referrer + " = ?1 where " + t.referrer + " = ?2")
                .bind(kept)
                .bind(removed)
                .run();
            if (m.removed.notes && !m.removed.notes->empty() && m.removed.notes != m.kept.notes) {
                const std::string notes =
                    m.kept.notes && !m.kept.notes->empty() ? *m.kept.notes + "\n" + *m.removed.notes : *m.removed.notes;
                query(c, std::string("update ") + t.table + " set notes = ?1 where " + t.key + " = ?2")
                    .bind(std::string_view(notes))
                    .bind(kept)
                    .run();
            }
            query(c, std::string("delete from ") + t.table + " where " + t.key + " = ?1").bind(removed).run();
            // Logged before the commit: a merge that is in the file is in the log too.
            writeLog(log, mergeLogEntry(timestamp, kind, m));
            try {
                c.exec("COMMIT");
            } catch (const std::exception& e) {
                c.rollback();
                try {
                    writeLog(log, std::string(timestamp) + "  The merge above was rolled back: " + e.what() + "\r\n");
                } catch (const std::exception&) {
                    // The commit's own error is what the user reads.
                }
                throw;
            }
        } catch (...) {
            c.rollback();
            throw;
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(quoted(m.removed.name.value_or(std::to_string(removed))) + " was not merged into " +
                                 quoted(m.kept.name.value_or(std::to_string(kept))) + "; the file is as it was.\n" +
                                 e.what());
    }
    return m;
}

} // namespace jov::maintain
