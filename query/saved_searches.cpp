/*
 * Writes a search's filters as lines of text, reads them back, and keeps both words and filters in
 * a table of the index file. The three functions that write check any new name first, then open a
 * read-write connection, work inside one transaction and commit as their last step, so an
 * exception on the way skips the commit. Reading opens the file read-only and makes no table.
 * Names are matched by the table's own collation, so the statements need no case handling, except
 * the one in the rename that asks for an exact comparison.
 */
#include "query/saved_searches.h"

#include "db/connection.h"
#include "db/extras.h"
#include "db/sqlite_query.h"
#include "db/whole_number.h"

#include <sqlite3.h>

#include <stdexcept>

namespace jov::query {

namespace {

const std::string task = "Saved searches";

// Names compare without regard to the case of A to Z, so that "Lathes" and "lathes" are one search.
constexpr std::string_view ddl = "create table jovapp_saved_search (name text not null primary key collate nocase, "
                                 "words text not null, filters text not null, saved text not null)";

// Tab and line feed separate the parts of the filter lines, so neither may stand raw inside a
// value. The backslash is doubled as well: otherwise a name holding a backslash followed by t
// would come back with a tab in it.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing after it to read, so it is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Any other character after a backslash stands for itself, which also turns a doubled
        // backslash back into one.
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// These words are stored in users' files, and searchOf compares with the same literals: change one
// and the filters saved before are dropped on reading.
std::string kindName(FindChip::Kind kind) {
    switch (kind) {
    case FindChip::Kind::Decade:
        return "decade";
    case FindChip::Kind::Year:
        return "year";
    case FindChip::Kind::Author:
        return "author";
    case FindChip::Kind::Subject:
        break;
    }
    return "subject";
}

bool hasTable(sqlite3* db) {
    Query q(db, "select 1 from main.sqlite_schema where type = 'table' and name = ?1", task);
    q.bind(std::string_view(savedSearchTable));
    return q.step();
}

// Blanks around a name are kept, so " Lathes" and "Lathes" are two searches.
std::string checkedName(const std::string& name) {
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::invalid_argument("A saved search needs a name.");
    return name;
}

} // namespace

std::string filtersText(const FindSearch& search) {
    std::string out;
    auto line = [&out](const std::string& kind, const std::optional<std::string>& value) {
        out += kind;
        // No tab at all means a chip without a value, which differs from a tab followed by an
        // empty name.
        if (value)
            out += "\t" + escaped(*value);
        out += "\n";
    };
    for (const FindChip& c : search.chips)
        line(kindName(c.kind), c.number ? std::optional(std::to_string(*c.number)) : c.name);
    if (search.issueFrom)
        line("from", std::to_string(*search.issueFrom));
    if (search.issueTo)
        line("to", std::to_string(*search.issueTo));
    return out;
}

FindSearch searchOf(std::string text, std::string_view filters) {
    FindSearch s;
    s.text = std::move(text);
    std::size_t start = 0;
    while (start < filters.size()) {
        std::size_t end = filters.find('\n', start);
        if (end == std::string_view::npos)
            end = filters.size();
        const std::string_view line = filters.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        // Without a tab, tab is npos and the kind is the whole line.
        const std::string_view kind = line.substr(0, tab);
        const std::optional<std::string> value =
            tab == std::string_view::npos ? std::nullopt : std::optional(unescaped(line.substr(tab + 1)));
        std::optional<std::int64_t> number;
        if (value)
            if (const WholeNumber n = parseWholeNumber(*value); n.ok())
                number = n.value;
        // A decade or year without a value is valid, but one whose value is no number is dropped:
        // "year\tabc" must not turn into "year", the articles without a year.
        const bool numberOk = !value || number;
        if (kind == "decade" && numberOk)
            s.chips.push_back(FindChip::decade(number));
        else if (kind == "year" && numberOk)
            s.chips.push_back(FindChip::year(number));
        else if (kind == "author")
            s.chips.push_back(FindChip::author(value));
        else if (kind == "subject")
            s.chips.push_back(FindChip::subject(value));
        else if (kind == "from" && number)
            s.issueFrom = number;
        else if (kind == "to" && number)
            s.issueTo = number;
    }
    return s;
}

std::vector<SavedSearch> readSavedSearches(const std::filesystem::path& file) {
    Connection c(file, Connection::Mode::ReadOnly, task);
    std::vector<SavedSearch> out;
    if (!hasTable(c))
        return out;
    Query q(c, "select name, words, filters from jovapp_saved_search order by name", task);
    while (q.step())
        out.push_back({q.text(0).value_or(""), searchOf(q.text(1).value_or(""), q.text(2).value_or(""))});
    return out;
}

void saveSearch(const std::filesystem::path& file, const std::string& name, const FindSearch& search) {
    checkedName(name);
    Connection c(file, Connection::Mode::ReadWrite, task);
    Transaction t(c);
    ensureExtra(c, savedSearchTable, 1, ddl);
    // A row whose name differs only in case conflicts on the primary key and is replaced whole, so
    // saving "lathes" over "Lathes" leaves one row, spelled "lathes".
    Query(c,
          "insert or replace into jovapp_saved_search (name, words, filters, saved) "
          "values (?1, ?2, ?3, datetime('now'))",
          task)
        .bind(name)
        .bind(search.text)
        .bind(filtersText(search))
        .run();
    t.commit();
}

void renameSavedSearch(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    checkedName(to);
    Connection c(file, Connection::Mode::ReadWrite, task);
    Transaction t(c);
    if (!hasTable(c))
        throw std::runtime_error("No search is saved under \"" + from + "\".");
    {
        // The first comparison ignores case, the second does not. Renaming the stored "Lathes" to
        // "lathes" finds only the row being renamed and is let through, while a row "LATHES" met
        // when renaming "Mills" to "lathes" is refused.
        Query taken(c, "select 1 from jovapp_saved_search where name = ?1 and name <> ?2 collate binary", task);
        taken.bind(to).bind(from);
        if (taken.step())
            throw std::invalid_argument("A search is saved under \"" + to + "\" already.");
    }
    Query(c, "update jovapp_saved_search set name = ?1 where name = ?2", task).bind(to).bind(from).run();
    // An update that matches no row is no error to SQLite, so the count of changed rows is what
    // tells that from was not there.
    if (sqlite3_changes(c) == 0)
        throw std::runtime_error("No search is saved under \"" + from + "\".");
    t.commit();
}

// A name that is not saved, or a file without the table, is passed over without an error.
void deleteSavedSearch(const std::filesystem::path& file, const std::string& name) {
    Connection c(file, Connection::Mode::ReadWrite, task);
    Transaction t(c);
    if (hasTable(c))
        Query(c, "delete from jovapp_saved_search where name = ?1", task).bind(name).run();
    t.commit();
}

} // namespace jov::query
