/*
 * Looks for slips in a magazine-style index held in SQLite and turns them into findings that say
 * what is wrong, why, and which record to open. A table of steps pairs SQL statements with the
 * function that reads their rows; runChecks runs the steps in order inside one transaction and
 * sorts the result by check. Several functions gather neighbouring rows into groups, so they
 * depend on the "order by" of their statement and close the last group after the loop. Columns are
 * read by position, so a select list and its function must change together.
 */
#include "maintain/index_checks.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/sqlite_query.h"
#include "db/visible_text.h"
#include "maintain/month_names.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace jov::maintain {

namespace {

// The size is written out: a row too many fails to compile, but a row too few leaves a
// value-initialised entry at the end with no error. Lookups go by id, so the order of the rows
// does not matter to indexCheck().
constexpr std::array<IndexCheck, 20> checks = {{
    {CheckId::LineRepeated, "line_repeated", "Line numbers", "Line number repeated"},
    {CheckId::LineGap, "line_gap", "Line numbers", "Line numbers missing"},
    {CheckId::IssueFarAbove, "issue_far_above", "Issues", "Issue far above the lines before"},
    {CheckId::IssueMissing, "issue_missing", "Issues", "Issues missing"},
    {CheckId::IssueSmall, "issue_small", "Issues", "Issue with few lines"},
    {CheckId::YearDown, "year_down", "Years and months", "Year goes down"},
    {CheckId::YearMixed, "year_mixed", "Years and months", "Two years in one issue"},
    {CheckId::MonthMixed, "month_mixed", "Years and months", "Two months in one issue"},
    {CheckId::MonthUnknown, "month_unknown", "Years and months", "Not a month"},
    {CheckId::PageNotWhole, "page_not_whole", "Pages", "Page not a whole number"},
    {CheckId::AuthorCodeUnknown, "author_code_unknown", "Codes", "Author code of no author"},
    {CheckId::SubjectCodeUnknown, "subject_code_unknown", "Codes", "Subject code of no subject"},
    {CheckId::AuthorUnused, "author_unused", "Codes", "Author of no line"},
    {CheckId::SubjectUnused, "subject_unused", "Codes", "Subject of no line"},
    {CheckId::TextBlankEnds, "text_blank_ends", "Texts", "Blank at the start or end"},
    {CheckId::TextDoubleBlank, "text_double_blank", "Texts", "Double blank"},
    {CheckId::TextControl, "text_control", "Texts", "Control character"},
    {CheckId::TextPunctuation, "text_punctuation", "Texts", "Only punctuation"},
    {CheckId::TitleRepeated, "title_repeated", "Repeats", "Same title in two issues"},
    {CheckId::PageShared, "page_shared", "Pages", "Two articles on one page"},
}};

// ---- values as the engine holds them

Value cell(sqlite3_stmt* st, int col) {
    // The type is asked before the value is read, because reading a column as text may convert it
    // and leave its type undefined. Texts and blobs share the default branch, so after this call a
    // blob can't be told from a text.
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return sqlite3_column_int64(st, col);
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, col);
    default: {
        // The text is fetched before its byte count, so the count is that of the UTF-8 form.
        // Taking the length from the engine also keeps zero bytes inside a text, where a plain C
        // string would end.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
    }
    }
}

// The view points into the statement's own memory: it holds until the next step, a conversion of
// the same column or the end of the statement. Callers that need the text longer have to copy it.
// Null gives an empty view, the same as an empty text.
std::string_view textOf(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string_view();
}

bool isNumber(const Value& v) {
    return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}
// Call it only when isNumber() holds: for a null or a text, std::get throws. Whole numbers beyond
// 2^53 may be rounded here, which is why same() and before() compare two integers without it.
double number(const Value& v) {
    return std::holds_alternative<std::int64_t>(v) ? static_cast<double>(std::get<std::int64_t>(v))
                                                   : std::get<double>(v);
}
bool isInteger(const Value& v) {
    return std::holds_alternative<std::int64_t>(v);
}

// Equal as the engine compares them in a GROUP BY: 7 and 7.0 are one, a number is never a text.
bool same(const Value& a, const Value& b) {
    // Two integers are compared as integers: 9007199254740992 and 9007199254740993 would become
    // one value as doubles. A mixed pair goes through double, so 7 equals 7.0.
    if (isNumber(a) && isNumber(b)) {
        if (isInteger(a) && isInteger(b))
            return std::get<std::int64_t>(a) == std::get<std::int64_t>(b);
        return number(a) == number(b);
    }
    // Values of different kinds are unequal here, so the number 7 and the text "7" stay apart.
    // Null equals null, which lets rows without a value form one group, unlike "=" in SQL.
    return a == b;
}

// The engine's order: null, then numbers, then texts by their bytes.
bool before(const Value& a, const Value& b) {
    // The rank of the kind decides first: 12 comes before the text "3", because 1 is below 2. Only
    // values of one rank are compared by content.
    const int ra = isNull(a) ? 0 : isNumber(a) ? 1 : 2;
    const int rb = isNull(b) ? 0 : isNumber(b) ? 1 : 2;
    if (ra != rb)
        return ra < rb;
    if (ra == 1)
        return isInteger(a) && isInteger(b) ? std::get<std::int64_t>(a) < std::get<std::int64_t>(b)
                                            : number(a) < number(b);
    // std::string compares its bytes as unsigned, so UTF-8 letters beyond ASCII come after the
    // ASCII ones, as in the engine's binary order.
    if (ra == 2)
        return std::get<std::string>(a) < std::get<std::string>(b);
    // Two nulls: neither is before the other, as the sorts that use this order require.
    return false;
}

// A value as the findings show it: a number as digits, a text in quotes with its control characters
// visible, and no value as "none".
std::string shown(const Value& v) {
    if (isNull(v))
        return "none";
    if (const auto* s = std::get_if<std::string>(&v))
        return "\"" + visibleText(*s) + "\"";
    return displayText(v);
}

// The bare digits of a number; a text as shown().
std::string plain(const Value& v) {
    return isNumber(v) ? displayText(v) : shown(v);
}

std::string count(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Items joined by ", ", at most limit of them, then "…".
std::string listed(const std::vector<std::string>& items, std::size_t limit = 20) {
    // With the default limit, 20 items are written in full, while 21 give the first 20 and then
    // the ellipsis. The limit only shortens the text; callers count the items themselves.
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < limit; ++i)
        out += (i ? ", " : "") + items[i];
    if (items.size() > limit)
        out += ", \u2026";
    return out;
}

// A stretch of numbers, both ends included: 5 and 5 give "5", 5 and 7 give "5–7". Callers pass
// from no greater than to.
std::string run(std::int64_t from, std::int64_t to) {
    return from == to ? std::to_string(from) : std::to_string(from) + "\u2013" + std::to_string(to);
}

// The common start of a finding about one index row, which it opens by its primary key. The caller
// still has to fill in values and why, and replaces the subject where the finding is about an
// issue or a page.
Finding onLine(CheckId check, std::int64_t key, const Value& line, const Value& issue) {
    Finding f;
    f.check = check;
    f.subject = "pk_jov_idx " + std::to_string(key);
    // A row without a line number is placed by its key, as in "key 12", so the place is not left
    // empty.
    f.place = isNull(line) ? "key " + std::to_string(key) : plain(line);
    f.issue = isNull(issue) ? std::string() : plain(issue);
    f.opens = Opens::LineKey;
    f.openKey = key;
    return f;
}

Query query(sqlite3* db, const std::string& text) {
    return Query(db, text, checkTask);
}

// ---- line numbers, in line order: repeated, missing, and the issue far above the lines before

void lineOrder(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    Query q = query(db, step.statements[0]);
    sqlite3_stmt* st = q.get();

    // Only the key and issue are kept for each row, since the rows of a run share their line
    // number.
    struct Line {
        std::int64_t key;
        Value issue;
    };
    // Has a meaning only while runLines holds rows; the first row of a run sets it.
    Value runLine;
    std::vector<Line> runLines;
    // Closes the run of rows with one line number: two rows or more give a single finding, one row
    // gives none. It clears the run in either case, so the next row starts a new one.
    auto endRun = [&] {
        if (runLines.size() > 1) {
            Finding f;
            f.check = CheckId::LineRepeated;
            f.subject = "line " + plain(runLine);
            f.place = plain(runLine);
            std::vector<std::string> issues, keys;
            for (const Line& l : runLines) {
                keys.push_back(std::to_string(l.key));
                const std::string i = plain(l.issue);
                // The rows of a run come by key, not by issue, so equal issues need not be
                // neighbours and the whole list is searched. Rows without an issue add nothing to
                // it.
                if (!isNull(l.issue) && std::find(issues.begin(), issues.end(), i) == issues.end())
                    issues.push_back(i);
            }
            f.issue = listed(issues, 5);
            f.values = plain(runLine) + " (" + count(static_cast<std::int64_t>(runLines.size()), "line", "lines") + ")";
            f.why = count(static_cast<std::int64_t>(runLines.size()), "index line has", "index lines have") +
                    " this line number (pk_jov_idx " + listed(keys, 10) + ")";
            // Opening by line number needs a whole number. For a line held as a fraction or a
            // text, the finding opens the first row of the run instead, the one with the lowest
            // key.
            if (isInteger(runLine)) {
                f.opens = Opens::LineNumber;
                f.openKey = std::get<std::int64_t>(runLine);
            } else {
                f.opens = Opens::LineKey;
                f.openKey = runLines.front().key;
            }
            out.push_back(std::move(f));
        }
        runLines.clear();
    };

    std::optional<std::int64_t> lastWhole; // the last line number that is a whole number, and its issue
    Value lastWholeIssue;
    std::optional<double> highestIssue; // of the lines before, in line order
    Value highestShown;
    while (q.step()) {
        const std::int64_t key = sqlite3_column_int64(st, 0);
        Value line = cell(st, 1);
        Value issue = cell(st, 2);

        // The finished run is reported before the new row is stored, because endRun() reads
        // runLine and runLines as they stand.
        if (!runLines.empty() && !same(runLine, line))
            endRun();
        if (runLines.empty())
            runLine = line;
        runLines.push_back({key, issue});

        // Gaps are measured between whole numbers only; a line number such as 7.5 or "7a" neither
        // closes a gap nor starts one.
        if (isInteger(line)) {
            // The difference is taken unsigned, because a signed one could overflow between a very
            // low and a very high number. A repeated number gives 0 and the next number 1, neither
            // of them a gap.
            const std::int64_t n = std::get<std::int64_t>(line);
            // The rows come in line order, so n is never below the last whole number.
            if (lastWhole && static_cast<std::uint64_t>(n) - static_cast<std::uint64_t>(*lastWhole) > 1) {
                Finding f;
                f.check = CheckId::LineGap;
                f.subject = "line " + std::to_string(*lastWhole);
                f.place = std::to_string(*lastWhole);
                f.issue = isNull(lastWholeIssue) ? std::string() : plain(lastWholeIssue);
                // With 41 as the last number and 45 as this one, from is 42 and to is 44: the
                // finding shows "42–44" and counts 3 missing numbers. Neither sum can overflow,
                // since n lies at least two above.
                const std::int64_t from = *lastWhole + 1, to = n - 1;
                f.values = run(from, to);
                const std::uint64_t missing = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1;
                f.why = missing == 1 ? "no line has this number, between " + std::to_string(*lastWhole) + " and " +
                                           std::to_string(n)
                                     : "no line has these " + std::to_string(missing) + " numbers, between " +
                                           std::to_string(*lastWhole) + " and " + std::to_string(n);
                f.opens = Opens::LineNumber;
                // The missing numbers have no row to open, so the finding leads to the line just
                // before the gap.
                f.openKey = *lastWhole;
                out.push_back(std::move(f));
            }
            // Among rows that repeat a number the last one read wins, so a gap after them shows
            // the issue of the row with the highest key.
            lastWhole = n;
            lastWholeIssue = issue;
        }

        if (isNumber(issue)) {
            const double n = number(issue);
            // The limit itself still passes: after a highest issue of 120, issue 130 is accepted
            // and 131 is reported. The first numeric issue has nothing to be measured against.
            if (highestIssue && n > *highestIssue + 10) {
                Finding f = onLine(CheckId::IssueFarAbove, key, line, issue);
                f.values = plain(issue);
                f.why = "more than 10 above " + plain(highestShown) + ", the highest issue of the lines before it";
                out.push_back(std::move(f));
            }
            // The mark moves up even when the issue was just reported. So after 12, 13, 130, a
            // later 14 and 131 bring no second finding: one jump is told once, not again on the
            // lines that follow it.
            if (!highestIssue || n > *highestIssue) {
                highestIssue = n;
                highestShown = issue;
            }
        }
    }
    // No later row closes the last run, so it is closed here. When the query gave no rows the run
    // is empty and nothing is reported.
    endRun();
}

// ---- issues, years and months, in issue order

struct Tally {
    Value value;
    std::int64_t lines = 0;
};

// The value most lines of an issue hold, of those that are not null; of two held as often, the one the
// engine orders first. nullopt when every line's is null.
std::optional<Value> mostHeld(const std::vector<Tally>& tallies) {
    const Tally* best = nullptr;
    // Null lines are passed over however many they are: with null on 5 lines and 1999 on 2, the
    // result is 1999. With 1998 and 1999 on 3 lines each, before() picks 1998, so the result does
    // not hang on the order of the tallies.
    for (const Tally& t : tallies)
        if (!isNull(t.value) &&
            (!best || t.lines > best->lines || (t.lines == best->lines && before(t.value, best->value))))
            best = &t;
    return best ? std::optional<Value>(best->value) : std::nullopt;
}

// Counts one more line for v. Values that same() takes as equal share an entry and keep the form
// seen first, so 7 followed by 7.0 is counted twice under 7. Null gets an entry of its own.
void tally(std::vector<Tally>& tallies, const Value& v) {
    for (Tally& t : tallies)
        if (same(t.value, v)) {
            ++t.lines;
            return;
        }
    tallies.push_back({v, 1});
}

// Reads the rows once, issue by issue, and keeps a summary of each issue that has a number or
// text. The checks inside an issue run when its last row has been read; those that compare issues
// run afterwards over the summaries, which stand in issue order.
void issueOrder(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    Query q = query(db, step.statements[0]);
    sqlite3_stmt* st = q.get();

    struct Row {
        std::int64_t key;
        Value line, year, month;
    };
    struct Issue {
        Value issue;
        std::int64_t lines = 0;
        // First and last go by line number within the issue. The engine sorts nulls first, so a
        // row without a line number comes at the front and firstLine may be null.
        std::int64_t firstKey = 0, lastKey = 0;
        Value firstLine, lastLine;
        // The year most of the issue's lines hold, or empty when none of them has a year.
        std::optional<Value> year;
    };
    std::vector<Issue> issues;
    std::vector<Row> rows;
    Value current;
    std::vector<Finding> months; // the months that are none, after the issues' own findings

    // Reports the rows whose field differs from the value the issue mostly holds, and returns that
    // value. The pointer to member lets the same code serve year and month. It reads rows and
    // current, so it must run before the group is cleared.
    auto mixed = [&](CheckId check, const Value Row::*field) {
        std::vector<Tally> tallies;
        for (const Row& r : rows)
            tally(tallies, r.*field);
        const std::optional<Value> most = mostHeld(tallies);
        // One distinct value means nothing is mixed, and no value at all leaves nothing to compare
        // with. The return still carries the value, since the year check needs it for issues that
        // are in order too.
        if (tallies.size() < 2 || !most)
            return most;
        std::int64_t held = 0;
        for (const Tally& t : tallies)
            if (same(t.value, *most))
                held = t.lines;
        // Null counts as a differing value. In an issue of 10 lines with 1998 on 8, 1999 on one
        // and none on one, two findings come out: "1999 (issue: 1998)" and "none (issue: 1998)",
        // both with the reason "8 of its 10 lines".
        for (const Row& r : rows) {
            if (same(r.*field, *most))
                continue;
            Finding f = onLine(check, r.key, r.line, current);
            f.values = shown(r.*field) + " (issue: " + shown(*most) + ")";
            f.why = "issue " + plain(current) + " is of " + shown(*most) + " in " + std::to_string(held) + " of its " +
                    count(static_cast<std::int64_t>(rows.size()), "line", "lines");
            out.push_back(std::move(f));
        }
        return most;
    };
    auto endIssue = [&] {
        // When the query gives no rows at all, the closing call arrives with an empty group, and
        // front() and back() below need at least one row.
        if (rows.empty())
            return;
        // Rows without an issue come as one group, but they are no issue: they get no summary and
        // no check for mixed years or months. Their months are still checked for being month names
        // as they are read.
        if (!isNull(current)) {
            Issue i;
            i.issue = current;
            i.lines = static_cast<std::int64_t>(rows.size());
            i.firstKey = rows.front().key;
            i.firstLine = rows.front().line;
            i.lastKey = rows.back().key;
            i.lastLine = rows.back().line;
            i.year = mixed(CheckId::YearMixed, &Row::year);
            mixed(CheckId::MonthMixed, &Row::month);
            issues.push_back(std::move(i));
        }
        rows.clear();
    };

    // The months of the file are few: each is read as a name once.
    std::unordered_map<std::string, std::optional<std::optional<std::string>>> monthNames;
    while (q.step()) {
        const std::int64_t key = sqlite3_column_int64(st, 0);
        Value issue = cell(st, 2);
        // The group is closed while current still names its issue, because the findings made there
        // print it.
        if (!rows.empty() && !same(current, issue))
            endIssue();
        if (rows.empty())
            current = issue;
        Row r{key, cell(st, 1), cell(st, 3), cell(st, 4)};

        if (!isNull(r.month)) {
            const std::string text = displayText(r.month);
            // An empty text counts as no month given, like null, and is not reported as an unknown
            // name.
            if (!text.empty()) {
                // The cached answer has three states. An empty outer optional means the text is a
                // month name; a filled outer one means it is not, and the inner one then holds the
                // nearest name or is empty when there is none.
                auto [it, added] = monthNames.try_emplace(text);
                // The explicit outer type matters: it wraps a missing nearest name in a filled
                // optional, so "no month, no suggestion" does not turn into "a month".
                if (added)
                    it->second = isMonthName(text) ? std::nullopt
                                                   : std::optional<std::optional<std::string>>(nearestMonthName(text));
                if (it->second) {
                    Finding f = onLine(CheckId::MonthUnknown, key, r.line, issue);
                    f.values = shown(r.month);
                    f.why = *it->second ? "no month is called so; the nearest name is \"" + **it->second + "\""
                                        : "no month is called so, nor are two joined by \"/\"";
                    months.push_back(std::move(f));
                }
            }
        }
        rows.push_back(std::move(r));
    }
    endIssue();

    // Issues missing: between two issues that are whole numbers, in order.
    const Issue* prior = nullptr;
    // The summaries are complete by now. The vector no longer grows, so prior can point into it.
    for (const Issue& i : issues) {
        // Issues held as fractions or texts are passed over without resetting prior, so the
        // comparison runs from one whole number to the next across them.
        if (!isInteger(i.issue))
            continue;
        if (prior) {
            const std::int64_t a = std::get<std::int64_t>(prior->issue), b = std::get<std::int64_t>(i.issue);
            if (static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) > 1) {
                // Hangs on the last line of the issue before the gap, the place after which the
                // missing lines would stand.
                Finding f = onLine(CheckId::IssueMissing, prior->lastKey, prior->lastLine, prior->issue);
                f.subject = "issue " + std::to_string(a);
                // Between issues 10 and 14 this shows "11–13", and the count below is 14 - 10 - 1
                // = 3.
                f.values = run(a + 1, b - 1);
                const std::uint64_t missing = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) - 1;
                f.why = missing == 1
                            ? "no line has this issue, between " + std::to_string(a) + " and " + std::to_string(b)
                            : "no line has these " + std::to_string(missing) + " issues, between " + std::to_string(a) +
                                  " and " + std::to_string(b);
                out.push_back(std::move(f));
            }
        }
        prior = &i;
    }

    // Issues with fewer than a quarter of the median count of lines per issue.
    if (!issues.empty()) {
        std::vector<std::int64_t> counts;
        for (const Issue& i : issues)
            counts.push_back(i.lines);
        // The lower middle: of 4 counts, position (4 - 1) / 2 = 1 is taken, so the median is a
        // count that occurs and not an average. An empty list has no middle, hence the test above.
        const auto middle = counts.begin() + static_cast<std::ptrdiff_t>((counts.size() - 1) / 2);
        // Only the element at middle is put in its sorted place, which is enough for a median. It
        // reorders counts, a copy, and leaves the issues in order.
        std::nth_element(counts.begin(), middle, counts.end());
        const std::int64_t median = *middle;
        // Multiplying by 4 avoids the rounding of a division. With line counts 3, 20, 24 and 30
        // the median is 20: 3 lines give 12, below 20, and are reported, while 5 lines would give
        // exactly 20 and pass.
        for (const Issue& i : issues)
            if (i.lines * 4 < median) {
                Finding f = onLine(CheckId::IssueSmall, i.firstKey, i.firstLine, i.issue);
                f.subject = "issue " + plain(i.issue);
                f.values = count(i.lines, "line", "lines");
                f.why = "fewer than a quarter of " + std::to_string(median) + ", the median count of lines per issue";
                out.push_back(std::move(f));
            }
    }

    // A year that goes down while the issue goes up: each issue's year against the one before it.
    const Issue* last = nullptr;
    for (const Issue& i : issues) {
        // An issue without a numeric number or year is left out and does not become last, so the
        // next one is measured against the latest issue that has both.
        if (!isNumber(i.issue) || !i.year || !isNumber(*i.year))
            continue;
        // The comparison is with the issue just before, not with the highest year so far: 1998,
        // 1988, 1989 gives one finding, at 1988. Equal years pass.
        if (last && number(*i.year) < number(*last->year)) {
            Finding f = onLine(CheckId::YearDown, i.firstKey, i.firstLine, i.issue);
            f.subject = "issue " + plain(i.issue);
            f.values = plain(*i.year) + " after " + plain(*last->year);
            f.why = "issue " + plain(i.issue) + " is of " + plain(*i.year) + ", issue " + plain(last->issue) +
                    " before it of " + plain(*last->year);
            out.push_back(std::move(f));
        }
        last = &i;
    }

    std::move(months.begin(), months.end(), std::back_inserter(out));
}

// ---- pages

void pageNotWhole(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    Query q = query(db, step.statements[0]);
    sqlite3_stmt* st = q.get();
    // The statement has already done the choosing, so each row is a finding. It keeps a text that
    // differs from its own reading as an integer, such as "12a", which reads as 12, or "012"; a
    // fraction such as 12.5; and blobs. The text "12" and the empty text are left out.
    while (q.step()) {
        const Value page = cell(st, 3);
        Finding f = onLine(CheckId::PageNotWhole, sqlite3_column_int64(st, 0), cell(st, 1), cell(st, 2));
        f.values = shown(page);
        f.why = isNumber(page) ? "not a whole number: a query by page never finds it"
                               : "a text, not a whole number: a query by page never finds it";
        out.push_back(std::move(f));
    }
}

void pageShared(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    // The inner query keeps only pages with more than one row and drops those without issue or
    // page. The order by issue and page brings the rows of one page together, which the grouping
    // below needs.
    Query q = query(db, step.statements[0]);
    sqlite3_stmt* st = q.get();
    struct Line {
        std::int64_t key;
        Value line;
    };
    Value issue, page;
    std::vector<Line> lines;
    // Two lines by different authors with different titles exist exactly when the page holds two
    // authors and two titles: so each is counted up to two.
    std::vector<Value> authors, titles;
    // Closes the group of one page. A repeated title alone or several titles by one author bring
    // no finding. The three lists are emptied together, so that one page's authors are not counted
    // for the next.
    auto endPage = [&] {
        if (authors.size() > 1 && titles.size() > 1) {
            Finding f = onLine(CheckId::PageShared, lines.front().key, lines.front().line, issue);
            f.subject = "issue " + plain(issue) + " page " + plain(page);
            std::vector<std::string> numbers;
            for (const Line& l : lines)
                numbers.push_back(isNull(l.line) ? "key " + std::to_string(l.key) : plain(l.line));
            f.values = "page " + plain(page) + ": lines " + listed(numbers);
            f.why = count(static_cast<std::int64_t>(lines.size()), "article starts", "articles start") + " on page " +
                    plain(page) + " of issue " + plain(issue) + ", by different authors with different titles";
            out.push_back(std::move(f));
        }
        lines.clear();
        authors.clear();
        titles.clear();
    };
    // Adds v if it is new, and stops looking once two different values are known. Null counts as a
    // value, so an article without an author differs from one that has an author.
    auto note = [](std::vector<Value>& seen, Value v) {
        if (seen.size() < 2 && std::none_of(seen.begin(), seen.end(), [&](const Value& s) { return same(s, v); }))
            seen.push_back(std::move(v));
    };
    while (q.step()) {
        Value i = cell(st, 0), p = cell(st, 1);
        if (!lines.empty() && (!same(issue, i) || !same(page, p)))
            endPage();
        if (lines.empty()) {
            // The new issue and page are taken over only after endPage() has printed the old ones
            // and after the comparison, since the move empties i and p.
            issue = std::move(i);
            page = std::move(p);
        }
        lines.push_back({sqlite3_column_int64(st, 3), cell(st, 2)});
        note(authors, cell(st, 4));
        note(titles, cell(st, 5));
    }
    endPage();
}

// ---- codes

void codes(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    Query q = query(db, step.statements[0]);
    sqlite3_stmt* st = q.get();
    while (q.step()) {
        const std::int64_t key = sqlite3_column_int64(st, 0);
        const Value line = cell(st, 1), issue = cell(st, 2);
        // Each entry names the column of a code and the column of its flag: 3 with 5 for the
        // author, 4 with 6 for the subject. A row with both codes unknown gives two findings.
        for (const auto& [col, flag, check, what] :
             {std::tuple{3, 5, CheckId::AuthorCodeUnknown, "author"}, {4, 6, CheckId::SubjectCodeUnknown, "subject"}}) {
            // The flag comes from "not exists", so 0 means that the code was found in its table.
            if (sqlite3_column_int64(st, flag) == 0)
                continue;
            const Value code = cell(st, col);
            Finding f = onLine(check, key, line, issue);
            // A null code matches no row, so the statement returns it as well; it is worded as a
            // code not given rather than as one that is unknown.
            f.values = isNull(code) ? std::string("no ") + what + " code" : std::string(what) + " code " + plain(code);
            f.why = isNull(code) ? std::string("the line names no ") + what
                                 : std::string("no ") + what + " has this code, so the line shows none";
            out.push_back(std::move(f));
        }
    }
}

void unused(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    // The two inner queries leave out null codes for a reason: "not in" over a list that holds a
    // null is never true, and one row without a code would hide all unused authors or subjects.
    Query q = query(db, step.statements[0]);
    sqlite3_stmt* st = q.get();
    while (q.step()) {
        // The first column is a constant that tells the two halves of the union apart: 0 for
        // authors, 1 for subjects.
        const bool author = sqlite3_column_int64(st, 0) == 0;
        const Value key = cell(st, 1);
        Finding f;
        f.check = author ? CheckId::AuthorUnused : CheckId::SubjectUnused;
        f.subject = std::string(author ? "pk_authors " : "pk_subjects ") + plain(key);
        f.place = std::string(author ? "author " : "subject ") + plain(key);
        f.values = shown(cell(st, 2));
        f.why = author ? "no index line has this author" : "no index line has this subject";
        f.opens = author ? Opens::AuthorKey : Opens::SubjectKey;
        f.openKey = sqlite3_column_int64(st, 1);
        out.push_back(std::move(f));
    }
}

// ---- texts

struct TextField {
    int col;
    const char* column; // as the finding's subject names it
    const char* what;   // as its reason names it
    bool memo;
};

// Turns the flaws of one text into findings, one for each kind of flaw, so a single field can give
// up to four. The place and the record to open are copied from where; the check, the values and
// the reason are set here.
void textFindings(const Finding& where, const TextField& field, std::string_view text, std::vector<Finding>& out) {
    const TextFlaws flaws = textFlaws(text, field.memo);
    if (!flaws.any())
        return;
    auto add = [&](CheckId check, const std::string& why) {
        Finding f = where;
        f.check = check;
        // The column's name is added to the subject, as in "pk_jov_idx 12 notes", which keeps
        // findings on two fields of one row apart.
        f.subject += std::string(" ") + field.column;
        f.values = "\"" + visibleText(text) + "\"";
        f.why = why + " " + field.what;
        out.push_back(std::move(f));
    };
    // Blanks at both ends make one finding, not two; only its wording changes.
    if (flaws.leadingBlank || flaws.trailingBlank)
        add(CheckId::TextBlankEnds, flaws.leadingBlank && flaws.trailingBlank ? "blanks at the start and end of"
                                    : flaws.leadingBlank                      ? "a blank at the start of"
                                                                              : "a blank at the end of");
    if (flaws.doubleBlank)
        add(CheckId::TextDoubleBlank, "two blanks in a row in");
    if (!flaws.control.empty())
        add(CheckId::TextControl, "a control character (" + flaws.control + ") in");
    if (flaws.onlyPunctuation)
        add(CheckId::TextPunctuation, "nothing but punctuation in");
}

void texts(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    {
        Query q = query(db, step.statements[0]);
        sqlite3_stmt* st = q.get();
        // The numbers are positions in the first statement's select list. Only the notes count as
        // a memo, where line breaks are allowed.
        const TextField fields[] = {{3, "key_word", "the key words", false},
                                    {4, "article_title", "the title", false},
                                    {5, "notes", "the notes", true}};
        while (q.step()) {
            // Made at the first flawed field of a row and shared by the others, so rows without a
            // flaw cost no finding. The check given to it is overwritten in textFindings().
            std::optional<Finding> where;
            for (const TextField& field : fields) {
                // Asked before the text is fetched, which would turn a number into text. Numbers,
                // nulls and blobs are not looked at.
                if (sqlite3_column_type(st, field.col) != SQLITE_TEXT)
                    continue;
                const std::string_view text = textOf(st, field.col);
                if (!textFlaws(text, field.memo).any())
                    continue;
                if (!where)
                    where = onLine(CheckId::TextBlankEnds, sqlite3_column_int64(st, 0), cell(st, 1), cell(st, 2));
                textFindings(*where, field, text, out);
            }
        }
    }
    // The same reading serves two tables: statement 1 for the authors, statement 2 for the
    // subjects. Both select the key first and the text second.
    for (const bool author : {true, false}) {
        Query q = query(db, step.statements[author ? 1 : 2]);
        sqlite3_stmt* st = q.get();
        const TextField field{1, author ? "author_name" : "subject", author ? "the author's name" : "the subject",
                              false};
        while (q.step()) {
            if (sqlite3_column_type(st, 1) != SQLITE_TEXT)
                continue;
            const std::string_view text = textOf(st, 1);
            if (!textFlaws(text, false).any())
                continue;
            const Value key = cell(st, 0);
            Finding where;
            where.subject = std::string(author ? "pk_authors " : "pk_subjects ") + plain(key);
            where.place = std::string(author ? "author " : "subject ") + plain(key);
            where.opens = author ? Opens::AuthorKey : Opens::SubjectKey;
            where.openKey = sqlite3_column_int64(st, 0);
            textFindings(where, field, text, out);
        }
    }
}

// ---- repeats: the same title by the same author in two issues

// The title as two printings of it compare: blanks at its ends and doubled inside set aside, and the
// letters A to Z in either case.
void foldTitle(std::string_view title, std::string& out) {
    // The text is added to out without clearing it, as the caller packs many titles into one
    // buffer. "  The  Old House " adds "the old house".
    bool blank = false, any = false;
    for (char c : title) {
        if (c == ' ') {
            // A blank is only remembered here and written when another character follows. So
            // several count as one, those at the end are dropped, and those at the start never
            // count because no character has been seen yet.
            blank = any;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        any = true;
        out += asciiLower(c);
    }
}

// Works author by author: it folds the titles, sorts them so that equal ones meet, and keeps those
// found in two issues or more. The authors' names are looked up afterwards, and the findings are
// put in line order at the end.
void titleRepeated(sqlite3* db, const CheckStep& step, std::vector<Finding>& out) {
    struct Found {
        Finding finding;
        Value author;
        std::size_t issues;
        Value firstLine;
    };
    std::vector<Found> found;
    std::map<std::string, std::string> names; // the authors' names, by their codes as text

    // The lines come by author: each author's few lines are sorted by their folded titles, and a title
    // of lines in two issues or more is a finding.
    struct Line {
        std::int64_t key;
        Value line, issue;
        // Positions are kept rather than views, because the buffer may move in memory as more
        // titles are added.
        std::size_t from, size;               // the folded title in folded
        std::size_t printedFrom, printedSize; // the title as printed, in printed
    };
    std::vector<Line> lines;
    std::string folded, printed;
    Value author;
    auto endAuthor = [&] {
        // The sort moves positions in place of the rows themselves. The views that title() makes
        // hold here because folded does not change until the group is cleared.
        std::vector<std::size_t> order(lines.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        auto title = [&](std::size_t i) { return std::string_view(folded).substr(lines[i].from, lines[i].size); };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = title(a).compare(title(b));
            if (c != 0)
                return c < 0;
            // Among equal titles the rows go by issue and then by line. The first of them is
            // therefore the earliest printing, and rows of one issue stand next to each other.
            const Line& la = lines[a];
            const Line& lb = lines[b];
            return before(la.issue, lb.issue) || (same(la.issue, lb.issue) && before(la.line, lb.line));
        });
        for (std::size_t from = 0; from < order.size();) {
            std::size_t to = from + 1;
            while (to < order.size() && title(order[to]) == title(order[from]))
                ++to;
            // Comparing with the last entry is enough to drop repeats, since the rows are sorted
            // by issue. Issues 12, 12 and 40 give two entries and a finding; 12 and 12 give one
            // entry and none.
            std::vector<std::string> issues;
            for (std::size_t i = from; i < to; ++i)
                if (const std::string shownIssue = plain(lines[order[i]].issue);
                    issues.empty() || issues.back() != shownIssue)
                    issues.push_back(shownIssue);
            if (issues.size() > 1) {
                const Line& first = lines[order[from]];
                // The finding shows the title as the earliest printing has it, not in its folded
                // form.
                const std::string printedTitle = printed.substr(first.printedFrom, first.printedSize);
                Finding f = onLine(CheckId::TitleRepeated, first.key, first.line, first.issue);
                f.subject = "pk_authors " + plain(author) + " title " + visibleText(printedTitle);
                f.issue = listed(issues, 10);
                f.values = "\"" + visibleText(printedTitle) + "\" in issues " + listed(issues, 10);
                // Marks this author as one whose name is needed; the empty text stands until the
                // second query fills it.
                names.emplace(displayText(author), std::string());
                found.push_back({std::move(f), author, issues.size(), first.line});
            }
            from = to;
        }
        lines.clear();
        folded.clear();
        printed.clear();
    };
    {
        Query q = query(db, step.statements[0]);
        sqlite3_stmt* st = q.get();
        while (q.step()) {
            Value a = cell(st, 0);
            // The statement sorts by author only, which is enough to bring one author's rows
            // together; endAuthor() does the rest of the sorting. It must run before author
            // changes, since the finding names that author.
            if (!lines.empty() && !same(author, a))
                endAuthor();
            if (lines.empty())
                author = std::move(a);
            const std::string_view title = textOf(st, 1);
            // Both starts are noted before their buffers grow: this one before foldTitle() adds to
            // folded, and printed.size() below before the title is added to printed.
            const std::size_t from = folded.size();
            foldTitle(title, folded);
            lines.push_back({sqlite3_column_int64(st, 4), cell(st, 3), cell(st, 2), from, folded.size() - from,
                             printed.size(), title.size()});
            printed += title;
        }
    }
    // Closes the last author's group; with no rows there is nothing to sort and nothing is found.
    endAuthor();
    // Without a finding no name is needed, and the authors table is not read.
    if (found.empty())
        return;

    {
        Query q = query(db, step.statements[1]);
        sqlite3_stmt* st = q.get();
        while (q.step())
            if (auto it = names.find(displayText(cell(st, 0))); it != names.end() && it->second.empty())
                it->second = shown(cell(st, 1));
    }
    // The findings arrive in the order of the author codes. They are put in the order of the line
    // of their first printing, and for equal lines by the key of the row they open.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return before(a.firstLine, b.firstLine) ||
               (same(a.firstLine, b.firstLine) && a.finding.openKey < b.finding.openKey);
    });
    for (Found& f : found) {
        // The entry exists, since endAuthor() made it along with the finding. It is still empty
        // when the authors table has no such code, and the reason then says, for example, "author
        // 17" in place of a name.
        const std::string& name = names[displayText(f.author)];
        f.finding.why = "by " + (name.empty() ? "author " + plain(f.author) : name) + " in " +
                        std::to_string(f.issues) + " issues: a reprint, or a slip";
        out.push_back(std::move(f.finding));
    }
}

// ---- the steps

using StepRun = void (*)(sqlite3*, const CheckStep&, std::vector<Finding>&);

struct Step {
    CheckStep step;
    StepRun run;
};

// The one list of steps, built on first use. A position in it is the index that checkSteps(),
// runCheckStep() and the goOn callback share. The functions pick their statements by position, so
// the order inside a step's list counts as much as the columns and the sort order of each
// statement.
const std::vector<Step>& steps() {
    // The control characters of a one-line text, for the texts' statement: below a blank, DEL, and
    // the Latin-1 range's own.
    static const std::vector<Step> all = {
        {{"Line numbers",
          {"select pk_jov_idx, line, issue from jov_idx where line is not null order by line, pk_jov_idx"}},
         lineOrder},
        {{"Issues, years and months",
          {"select pk_jov_idx, line, issue, year, month from jov_idx order by issue, line, pk_jov_idx"}},
         issueOrder},
        {{"Pages",
          {"select pk_jov_idx, line, issue, page from jov_idx where (typeof(page) = 'text' and page <> '' and "
           "cast(cast(page as integer) as text) <> page) or typeof(page) = 'blob' or (typeof(page) = 'real' and "
           "page <> cast(page as integer)) order by line, pk_jov_idx"}},
         pageNotWhole},
        {{"Lines on one page",
          {"select issue, page, line, pk_jov_idx, cod_author, article_title from jov_idx where (issue, page) in "
           "(select issue, page from jov_idx where issue is not null and page is not null group by issue, page "
           "having count(*) > 1) order by issue, page, line, pk_jov_idx"}},
         pageShared},
        {{"Author and subject codes",
          {"select pk_jov_idx, line, issue, cod_author, cod_subject, "
           "not exists (select 1 from authors a where a.pk_authors = j.cod_author), "
           "not exists (select 1 from subjects s where s.pk_subjects = j.cod_subject) "
           "from jov_idx j where not exists (select 1 from authors a where a.pk_authors = j.cod_author) "
           "or not exists (select 1 from subjects s where s.pk_subjects = j.cod_subject) order by line, pk_jov_idx"}},
         codes},
        {{"Authors and subjects in use",
          {"select 0, pk_authors, author_name from authors where pk_authors not in "
           "(select cod_author from jov_idx where cod_author is not null) union all "
           "select 1, pk_subjects, subject from subjects where pk_subjects not in "
           "(select cod_subject from jov_idx where cod_subject is not null) order by 1, 2"}},
         unused},
        {{"Texts",
          {"select pk_jov_idx, line, issue, key_word, article_title, notes from jov_idx",
           "select pk_authors, author_name from authors", "select pk_subjects, subject from subjects"}},
         texts},
        {{"Titles repeated",
          // The "+" keeps the engine from following an index on cod_author, one page here and one there:
          // the sort reads the table in one sweep.
          {"select cod_author, article_title, issue, line, pk_jov_idx from jov_idx "
           "where cod_author is not null and article_title is not null and issue is not null order by +cod_author",
           "select pk_authors, author_name from authors"}},
         titleRepeated},
    };
    return all;
}

} // namespace

std::span<const IndexCheck> indexChecks() {
    return checks;
}

// Searches the table by id. An id that has no row there throws, so a new CheckId needs its row in
// checks before a caller asks for it.
const IndexCheck& indexCheck(CheckId id) {
    for (const IndexCheck& c : checks)
        if (c.id == id)
            return c;
    throw std::logic_error("indexCheck: no such check");
}

std::span<const CheckStep> checkSteps() {
    // Copies the descriptions out of steps() in the same order, without the functions. The copy is
    // static because the returned span does not own what it points to.
    static const std::vector<CheckStep> all = [] {
        std::vector<CheckStep> out;
        for (const Step& s : steps())
            out.push_back(s.step);
        return out;
    }();
    return all;
}

void runCheckStep(sqlite3* db, std::size_t i, std::vector<Finding>& findings) {
    // at() checks the index, so one beyond the last step throws std::out_of_range. The step adds
    // its findings behind those already in the list; only runChecks() sorts them.
    const Step& s = steps().at(i);
    s.run(db, s.step, findings);
}

std::vector<Finding> runChecks(sqlite3* db, const std::function<bool(std::size_t)>& goOn, bool* stopped) {
    // Set before the work starts, so the caller's flag has a value even when a step throws. A null
    // pointer means that the caller doesn't ask.
    if (stopped)
        *stopped = false;
    std::vector<Finding> findings;
    // One transaction around the steps lets them all see the same state of the database. Without
    // it a change by another connection between two steps could make their findings contradict
    // each other. Deferred means that no lock is taken until the first read.
    Transaction read(db, checkTask, Transaction::Kind::Deferred);
    for (std::size_t i = 0; i < steps().size(); ++i) {
        // Asked before each step with its index; an empty function lets every step run. On a
        // refusal the findings gathered so far are dropped, so a stopped run is told by the flag
        // and not by a partial list.
        if (goOn && !goOn(i)) {
            if (stopped)
                *stopped = true;
            return {};
        }
        runCheckStep(db, i, findings);
    }
    read.commit();
    // Brings together the findings of one check, which a step may mix with those of another, as
    // lineOrder() does with repeats and gaps. The sort is stable, so within a check they keep the
    // order in which the step made them.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.check < b.check; });
    return findings;
}

// Looks at the text byte by byte and needs Unicode only in the last test. With memo set, line
// breaks are allowed; otherwise they count as control characters. An empty text has no flaws.
TextFlaws textFlaws(std::string_view text, bool memo) {
    TextFlaws f;
    if (text.empty())
        return f;
    f.leadingBlank = text.front() == ' ';
    f.trailingBlank = text.back() == ' ';
    bool letterOrDigit = false, wide = false, punctuation = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            // Looks one byte ahead, so "a  b" sets the flag at its first blank. A longer row of
            // blanks sets the same flag again and still counts as one flaw.
            if (i + 1 < text.size() && text[i + 1] == ' ')
                f.doubleBlank = true;
            continue;
        }
        const bool lineBreak = c == '\n' || c == '\r';
        // In UTF-8 the control characters U+0080 to U+009F are the byte C2 followed by 80 to 9F.
        // So C2 85 is caught here, while C2 A0, the no-break space, is not.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 || c == 0x7F || c1) && !(memo && lineBreak)) {
            // Only the first control character is kept for the message. One from the two-byte
            // range is passed on with both its bytes, as half of it would not be valid UTF-8.
            if (f.control.empty())
                f.control = visibleText(text.substr(i, c1 ? 2 : 1));
            continue;
        }
        if (c >= 0x80)
            wide = true;
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            letterOrDigit = true;
        else if (!lineBreak)
            punctuation = true;
    }
    // The text is decoded only when ASCII has shown no letter or digit and there are bytes beyond
    // it, so most plain English texts skip this.
    if (!letterOrDigit && wide) {
        // Beyond ASCII the letters are told by Unicode: "Øy" is a word, "—" and "…" are not.
        const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        letterOrDigit = std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
        punctuation =
            punctuation || std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.isPunct() || ch.isSymbol(); });
    }
    // "..." and "—" are flagged, "Øy" and "7?" are not. A text of blanks alone has no punctuation
    // either, so it is not flagged here but through its blank ends.
    f.onlyPunctuation = !letterOrDigit && punctuation;
    return f;
}

} // namespace jov::maintain
