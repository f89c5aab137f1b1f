#include "maintain/duplicates.h"

#include "db/connection.h"
#include "db/extras.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/visible_text.h"
#include "shell/file_change.h"

#include <stdexcept>
#include <utility>

namespace jov::maintain {

namespace {

// A statement on the task's connection.
Query query(Connection& c, const std::string& text) {
    return Query(c, text, c.task());
}

// A value as the log writes it: SQL that gives the value back, on one line whatever it holds, a
// line break, a NUL and every other control character written as its char() between literals.
std::string logValue(const std::optional<std::string>& v) {
    if (!v)
        return "NULL";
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

std::string quoted(const std::string& name) {
    return "\"" + visibleText(name) + "\"";
}

} // namespace

std::vector<Candidate> candidatesOf(const std::vector<DuplicateGroup>& groups) {
    std::vector<Candidate> out;
    for (const DuplicateGroup& g : groups)
        for (std::size_t i = 1; i < g.spellings.size(); ++i) {
            const NameRow& a = g.spellings[0];
            const NameRow& b = g.spellings[i];
            const int tier = g.pairTier(0, i);
            out.push_back(a.key < b.key ? Candidate{tier == 1, a, b, tier} : Candidate{tier == 1, b, a, tier});
        }
    return out;
}

std::vector<Candidate> listCandidates(const std::filesystem::path& file, NameKind kind) {
    return candidatesOf(listGroups(file, kind));
}

void markNotSame(const std::filesystem::path& file, NameKind kind, const Candidate& pair) {
    Connection c(file, Connection::Mode::ReadWrite, std::string(notDuplicatesTable));
    Transaction transaction(c);
    ensureExtra(c, notDuplicatesTable, 1,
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
    transaction.commit();
}

std::string mergeQuestion(const NameRow& kept, const NameRow& removed) {
    const std::string lines = std::to_string(removed.lines) + (removed.lines == 1 ? " index line" : " index lines");
    return "Move the " + lines + " of " + quoted(removed.name) + " (key " + std::to_string(removed.key) + ") to " +
           quoted(kept.name) + " (key " + std::to_string(kept.key) + ") and remove " + quoted(removed.name) + "?";
}

std::string mergeHeading(NameKind kind) {
    return std::string("Merging two ") + nameTable(kind).table;
}

std::vector<std::string> mergeLogDetails(NameKind kind, const MergeOutcome& merge) {
    const NameTable& t = nameTable(kind);
    auto row = [&](const char* head, const MergedRow& r) {
        return std::string(head) + t.key + " = " + std::to_string(r.key) + ", " + t.name + " = " + logValue(r.name) +
               ", notes = " + logValue(r.notes);
    };
    std::string moved;
    for (std::int64_t k : merge.movedLines)
        moved += (moved.empty() ? "" : ", ") + std::to_string(k);
    return {row("Kept: ", merge.kept), row("Removed: ", merge.removed),
            "Moved jov_idx lines (pk_jov_idx): " + (moved.empty() ? std::string("none") : moved)};
}

MergeOutcome mergeNames(Connection& c, NameKind kind, std::int64_t kept, std::int64_t removed) {
    const NameTable& t = nameTable(kind);
    if (kept == removed)
        throw std::logic_error("mergeNames: a row cannot be merged into itself");
    MergeOutcome m;
    m.kept = readRow(c, t, kept);
    m.removed = readRow(c, t, removed);
    {
        Query q =
            query(c, std::string("select pk_jov_idx from jov_idx where ") + t.referrer + " = ?1 order by pk_jov_idx");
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
    return m;
}

std::optional<MergeOutcome> mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept,
                                       std::int64_t removed, const std::filesystem::path& log) {
    const NameTable& t = nameTable(kind);
    if (kept == removed)
        throw std::logic_error("mergeNames: a row cannot be merged into itself");
    // The names as the file holds them now, for the message that says what was not merged.
    std::optional<std::string> keptName, removedName;
    try {
        Connection c(file, Connection::Mode::ReadWrite, std::string("Merge of ") + t.table);
        keptName = readRow(c, t, kept).name;
        removedName = readRow(c, t, removed).name;
    } catch (const std::exception&) {
        // The merge's own connection says why, with the keys for names.
    }
    std::optional<MergeOutcome> done;
    FileChange change;
    change.name = "the merge";
    change.task = std::string("Merge of ") + t.table;
    change.database = file;
    change.log = log;
    change.logWhat = "the merge log";
    change.notMade = quoted(removedName.value_or(std::to_string(removed))) + " was not merged into " +
                     quoted(keptName.value_or(std::to_string(kept))) + "; the file is as it was.";
    change.operation = [&](ChangeRun& run) -> std::exception_ptr {
        MergeOutcome m = mergeNames(run.connection(), kind, kept, removed);
        run.logChange(mergeHeading(kind), mergeLogDetails(kind, m));
        done = std::move(m);
        return nullptr;
    };
    if (changeWholeFile(change) == ChangeOutcome::Cancelled)
        return std::nullopt;
    return done;
}

} // namespace jov::maintain
