/*
 * Writes and deletes the pairs marked "Not the same", words the question asked before a merge, and
 * merges rows of a name table or undoes a merge. A merge enters through the mergeNames that takes
 * a file: it reads the current names for its message, then gives changeWholeFile an operation.
 * That operation calls the mergeNames that takes a connection, which reads the rows, records them,
 * moves the index lines, joins the notes and deletes the rows, in that order. The MergeOutcome it
 * returns supplies the log lines and the result. An undo takes the same path through
 * changeWholeFile, with undoLastMerge as its operation.
 */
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
    // A null is written as the bare word NULL, so the log keeps it apart from an empty text, which
    // becomes a literal.
    if (!v)
        return "NULL";
    // Built by appending, because the set begins with a NUL and a plain C string would end there.
    // It holds the bytes 0 to 31 and 127.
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
        // A value of a, a line break and b becomes the literal of a, then || char(10) ||, then the
        // literal of b. When the value ends in a control character, from equals its length here;
        // substr accepts that, and an empty literal closes the expression.
        out += sqlLiteral(std::string_view(*v).substr(from, brk == std::string::npos ? std::string::npos : brk - from));
        if (brk == std::string::npos)
            return out;
        out += " || char(" + std::to_string(static_cast<unsigned char>((*v)[brk])) + ") || ";
        from = brk + 1;
    }
}

// Name and notes may be null and stay so in the result. The list of moved lines is left empty:
// mergeNames fills it for the removed rows.
MergedRow readRow(Connection& c, const NameTable& t, std::int64_t key) {
    Query q = query(c, std::string("select ") + t.name + ", notes from " + t.table + " where " + t.key + " = ?1");
    q.bind(key);
    if (!q.step())
        throw std::runtime_error(std::string("The ") + t.singular + " with key " + std::to_string(key) +
                                 " is no longer in the file: another program may have changed it.");
    return {key, q.text(0), q.text(1), {}};
}

std::string quoted(const std::string& name) {
    return "\"" + visibleText(name) + "\"";
}

} // namespace

void markNotSame(const std::filesystem::path& file, NameKind kind,
                 const std::vector<std::pair<NameRow, NameRow>>& pairs) {
    Connection c(file, Connection::Mode::ReadWrite, std::string(notDuplicatesTable));
    Transaction transaction(c);
    ensureExtra(c, notDuplicatesTable, 1,
                "create table jovapp_not_duplicates (kind text not null, key1 integer not null, name1 text, "
                "key2 integer not null, name2 text, primary key (kind, key1, key2))");
    // A pair is recorded once whichever of its names comes first.
    for (const auto& [a, b] : pairs) {
        // The lower key is stored as key1, so the keys 812 and 77 are recorded as 77, 812 in
        // whichever order the pair comes.
        const NameRow& first = a.key < b.key ? a : b;
        const NameRow& second = a.key < b.key ? b : a;
        // The primary key counts (77, 812) and (812, 77) as two rows, so the insert below would
        // not replace a record held in the reverse order. It is deleted first, or the pair could
        // be recorded twice.
        Query(c, "delete from jovapp_not_duplicates where kind = ?1 and key1 = ?2 and key2 = ?3", c.task())
            .bind(std::string_view(nameTable(kind).kind))
            .bind(second.key)
            .bind(first.key)
            .run();
        // Replacing, where a plain insert would fail on a pair already marked, also brings the
        // recorded names up to those passed in.
        Query(c,
              "insert or replace into jovapp_not_duplicates (kind, key1, name1, key2, name2) values (?1, ?2, ?3, ?4, "
              "?5)",
              c.task())
            .bind(std::string_view(nameTable(kind).kind))
            .bind(first.key)
            .bind(std::string_view(first.name))
            .bind(second.key)
            .bind(std::string_view(second.name))
            .run();
    }
    transaction.commit();
}

std::vector<std::pair<NameRow, NameRow>> pairsApart(const std::vector<NameRow>& ticked,
                                                    const std::vector<NameRow>& rest) {
    // Ticked A and B beside C and D give A-C, A-D, B-C and B-D. Nothing is said of A with B, or of
    // C with D.
    std::vector<std::pair<NameRow, NameRow>> out;
    if (ticked.empty() || rest.empty()) {
        // With one side empty there is nothing to set apart from it, so the names of the other
        // side are paired among themselves: three names give three pairs, one name or none gives
        // no pair.
        const std::vector<NameRow>& all = ticked.empty() ? rest : ticked;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                out.emplace_back(all[i], all[j]);
        return out;
    }
    for (const NameRow& a : ticked)
        for (const NameRow& b : rest)
            out.emplace_back(a, b);
    return out;
}

void takeBackMarks(const std::filesystem::path& file, NameKind kind, const std::vector<NotSame>& marks) {
    Connection c(file, Connection::Mode::ReadWrite, std::string(notDuplicatesTable));
    Transaction transaction(c);
    // The table exists once something has been marked. Without it there is nothing to take back,
    // and the deletes below would fail on a missing table.
    if (!Query(c, "select 1 from main.sqlite_schema where type = 'table' and name = 'jovapp_not_duplicates'", c.task())
             .step())
        return;
    // Both key orders are tried, so a mark is found however it was stored; a delete that matches
    // no row does no harm. The names in the mark are not compared: the kind and the keys decide.
    for (const NotSame& m : marks)
        for (const auto& [k1, k2] : {std::pair{m.key1, m.key2}, std::pair{m.key2, m.key1}})
            Query(c, "delete from jovapp_not_duplicates where kind = ?1 and key1 = ?2 and key2 = ?3", c.task())
                .bind(std::string_view(nameTable(kind).kind))
                .bind(k1)
                .bind(k2)
                .run();
    transaction.commit();
}

std::string mergeQuestion(const NameRow& kept, const NameRow& removed) {
    const std::string lines = counted(removed.lines, "index line", "index lines");
    return "Move the " + lines + " of " + quoted(removed.name) + " (key " + std::to_string(removed.key) + ") to " +
           quoted(kept.name) + " (key " + std::to_string(kept.key) + ") and remove " + quoted(removed.name) + "?";
}

std::string mergeQuestion(const NameRow& kept, const std::vector<NameRow>& removed) {
    // A single removed row takes the form for a pair, which names that row and its key instead of
    // giving a number of spellings.
    if (removed.size() == 1)
        return mergeQuestion(kept, removed[0]);
    std::int64_t lines = 0;
    for (const NameRow& r : removed)
        lines += r.lines;
    const std::string n = std::to_string(removed.size());
    return "Move the " + counted(lines, "index line", "index lines") + " of " + n + " spellings to " +
           quoted(kept.name) + " (key " + std::to_string(kept.key) + ") and remove the " + n + "?";
}

std::size_t MergeOutcome::movedLines() const {
    std::size_t n = 0;
    for (const MergedRow& r : removed)
        n += r.movedLines.size();
    return n;
}

std::string mergeHeading(NameKind kind, std::size_t removed) {
    const std::string count = removed == 1 ? "two" : std::to_string(removed + 1);
    return "Merging " + count + " " + nameTable(kind).table;
}

std::vector<std::string> mergeLogDetails(NameKind kind, const MergeOutcome& merge) {
    const NameTable& t = nameTable(kind);
    // Both values pass through logValue, so a row stays on one log line even when its notes hold
    // line breaks.
    auto row = [&](const char* head, const MergedRow& r) {
        return std::string(head) + t.key + " = " + std::to_string(r.key) + ", " + t.name + " = " + logValue(r.name) +
               ", notes = " + logValue(r.notes);
    };
    std::vector<std::string> out{row("Kept: ", merge.kept)};
    for (const MergedRow& r : merge.removed) {
        std::string moved;
        for (std::int64_t k : r.movedLines)
            moved += (moved.empty() ? "" : ", ") + std::to_string(k);
        out.push_back(row("Removed: ", r));
        out.push_back("Moved jov_idx lines (pk_jov_idx): " + (moved.empty() ? std::string("none") : moved));
    }
    return out;
}

// Works on the caller's transaction and does not commit. An exception part of the way through
// leaves the statements already run for the caller to roll back.
MergeOutcome mergeNames(Connection& c, NameKind kind, std::int64_t kept, const std::vector<std::int64_t>& removed) {
    const NameTable& t = nameTable(kind);
    if (removed.empty())
        throw std::logic_error("mergeNames: nothing to merge");
    std::string keys;
    for (std::int64_t r : removed) {
        // With the kept key among the removed ones, the delete at the end would take the kept row
        // too, and the index lines just moved to it would point at nothing.
        if (r == kept)
            throw std::logic_error("mergeNames: a row cannot be merged into itself");
        keys += (keys.empty() ? "" : ", ") + std::to_string(r);
    }
    MergeOutcome m;
    // The rows are read before any statement changes them, since the outcome must give the notes
    // as they were and the log is written from it.
    m.kept = readRow(c, t, kept);
    for (std::int64_t r : removed)
        m.removed.push_back(readRow(c, t, r));
    // Must come before the update of jov_idx: afterwards the moved lines all hold the kept key,
    // and nothing in them tells which row they came from.
    m.record = recordMergeBefore(c, kind, kept, removed);
    // Sorts the recorded lines by the row they leave, so that the log can list them under that
    // row.
    for (const MovedLine& line : movedLines(c, m.record))
        for (MergedRow& r : m.removed)
            if (r.key == line.from)
                r.movedLines.push_back(line.line);
    // The keys are digits alone: no key can change the statements.
    query(c, std::string("update jov_idx set ") + t.referrer + " = ?1 where " + t.referrer + " in (" + keys + ")")
        .bind(kept)
        .run();
    // Each removed row's notes once, below the kept row's, unless they say the same.
    std::optional<std::string> notes = m.kept.notes;
    for (const MergedRow& r : m.removed) {
        // If the kept notes are "a" and the removed ones "b", "a" and "b", the result is "a", a
        // line break and "b": the second is skipped here, the third by the search below.
        if (!r.notes || r.notes->empty() || r.notes == m.kept.notes)
            continue;
        bool there = false;
        // The search stops at the row itself, compared by address, so it sees earlier rows alone.
        // Without the stop a row would find its own notes and they would never be added.
        for (const MergedRow& before : m.removed) {
            if (&before == &r)
                break;
            there = there || before.notes == r.notes;
        }
        // Null or empty notes are replaced, not extended, so the result does not begin with a line
        // break.
        if (!there)
            notes = notes && !notes->empty() ? *notes + "\n" + *r.notes : *r.notes;
    }
    if (notes != m.kept.notes)
        query(c, std::string("update ") + t.table + " set notes = ?1 where " + t.key + " = ?2")
            .bind(notes)
            .bind(kept)
            .run();
    // Runs after the index lines have moved, so that none of them is left with the key of a
    // deleted row.
    query(c, std::string("delete from ") + t.table + " where " + t.key + " in (" + keys + ")").run();
    // Completes the record begun by recordMergeBefore, once lines, notes and rows are in their
    // final state.
    recordMergeAfter(c, kind, m.record);
    return m;
}

std::optional<MergeOutcome> mergeNames(const std::filesystem::path& file, NameKind kind, std::int64_t kept,
                                       const std::vector<std::int64_t>& removed, const std::filesystem::path& log) {
    const NameTable& t = nameTable(kind);
    for (std::int64_t r : removed)
        if (r == kept)
            throw std::logic_error("mergeNames: a row cannot be merged into itself");
    // The names as the file holds them now, for the message that says what was not merged.
    std::optional<std::string> keptName;
    std::vector<std::optional<std::string>> removedNames;
    // This reading serves the wording alone, so a failure does not stop the merge. A name read
    // before the failure is still used.
    try {
        Connection c(file, Connection::Mode::ReadOnly, std::string("Merge of ") + t.table);
        keptName = readRow(c, t, kept).name;
        for (std::int64_t r : removed)
            removedNames.push_back(readRow(c, t, r).name);
    } catch (const std::exception&) {
        // The merge's own connection says why, with the keys for names.
    }
    std::string what;
    // When the name could not be read, the key stands in for it; a name that is null in the file
    // is shown as empty text.
    if (removed.size() == 1)
        what = quoted(removedNames.empty() ? std::to_string(removed[0]) : removedNames[0].value_or(""));
    else
        what = "The " + std::to_string(removed.size()) + " " + t.table;
    std::optional<MergeOutcome> done;
    FileChange change;
    change.name = "the merge";
    change.task = std::string("Merge of ") + t.table;
    change.database = file;
    change.log = log;
    change.logWhat = "the merge log";
    change.notMade = what + (removed.size() == 1 ? " was" : " were") + " not merged into " +
                     quoted(keptName.value_or(std::to_string(kept))) + "; the file is as it was.";
    change.operation = [&](ChangeRun& run) -> std::exception_ptr {
        MergeOutcome m = mergeNames(run.connection(), kind, kept, removed);
        // The log lines are made before m is moved into done. If logging throws, done stays empty
        // and the exception leaves the operation.
        run.logChange(mergeHeading(kind, removed.size()), mergeLogDetails(kind, m));
        done = std::move(m);
        return nullptr;
    };
    if (changeWholeFile(change) == ChangeOutcome::Cancelled)
        return std::nullopt;
    return done;
}

std::optional<MergeRecord> undoMerge(const std::filesystem::path& file, const MergeRecord& record,
                                     const std::filesystem::path& log) {
    const NameTable& t = nameTable(record.kind);
    std::optional<MergeRecord> done;
    FileChange change;
    change.name = "the undo";
    // Named so that an error of the file reads as what was not done: "The last merge of authors was not
    // undone: database is locked …". A refusal says it in its own words.
    change.task = std::string("The last merge of ") + t.table + " was not undone";
    change.database = file;
    change.log = log;
    change.logWhat = "the merge log";
    change.operation = [&](ChangeRun& run) -> std::exception_ptr {
        // The record returned from the file, not the one passed in, gives the log heading and the
        // result; the caller's record supplies just the kind and the id.
        MergeRecord r = undoLastMerge(run.connection(), record.kind, record.id);
        run.logChange(undoHeading(r));
        done = std::move(r);
        return nullptr;
    };
    if (changeWholeFile(change) == ChangeOutcome::Cancelled)
        return std::nullopt;
    return done;
}

} // namespace jov::maintain
