#pragma once
// What the Find window searches, as statements over the view v_jov_idx, without any widget: the
// words of the search box (through the word index, or as text where the file has none), the
// filters chosen as chips, and an issue range; and the answer those statements give (the number of
// articles, their first rows in order, and the counts of the filter lists). The statements use the
// view's ten columns alone, so that any file with the schema's view answers them. Every fragment is
// fixed text, digits or a quoted literal: no typed text or value can change what a statement does.

#include "db/dataset.h"
#include "db/word_index.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov::query {

// The filter lists beside the results. A decade and a year are both of the years list.
enum class FindList { Years, Authors, Subjects };
inline constexpr FindList findLists[] = {FindList::Years, FindList::Authors, FindList::Subjects};

// A value of a filter list, chosen: a chip under the search box. Chips of one list mean either;
// chips of different lists, all.
struct FindChip {
    enum class Kind { Decade, Year, Author, Subject };
    Kind kind = Kind::Author;
    // A decade's first year (1990 for the 1990s) or a year; none: the articles without a year.
    std::optional<std::int64_t> number = {};
    // An author's name or a subject; none: the articles without one.
    std::optional<std::string> name = {};

    static FindChip decade(std::optional<std::int64_t> first) { return {Kind::Decade, first, {}}; }
    static FindChip year(std::optional<std::int64_t> year) { return {Kind::Year, year, {}}; }
    static FindChip author(std::optional<std::string> name) { return {Kind::Author, {}, std::move(name)}; }
    static FindChip subject(std::optional<std::string> name) { return {Kind::Subject, {}, std::move(name)}; }
    bool operator==(const FindChip&) const = default;
};
FindList listOf(FindChip::Kind kind);
// "1990s", "1994", "No year", "Author: Ann Carver", "No author", "Subject: Clocks", "No subject".
std::string chipCaption(const FindChip& chip);

struct FindSearch {
    std::string text = {}; // the search box, as typed
    std::vector<FindChip> chips = {};
    std::optional<std::int64_t> issueFrom = {}; // the issue range, each end included
    std::optional<std::int64_t> issueTo = {};
    bool operator==(const FindSearch&) const = default;
    // Whether a chip of the same kind and value is among the chips.
    bool has(const FindChip& chip) const;
};

// The search in one line, as a menu and a printed heading show it: «"lathe dividing" · Author: Ann
// Carver · 1990s · issues 100–200»; «Every article» when it holds nothing.
std::string searchSummary(const FindSearch& search);

// How the box's words are matched: through the word index (found by key, or by the five texts on a
// view without pk_jov_idx, and ranked), or as text, each word looked for inside the five texts.
struct FindWords {
    enum class Mode { Index, Text };
    Mode mode = Mode::Index;
    WordIndexLookup lookup = WordIndexLookup::ByKey;
};

// The number of rows an answer reads at first; the rest are read when they are asked for.
inline constexpr int findFirstRows = 500;
// The authors and subjects each list shows, the largest first.
inline constexpr int findListLength = 15;

// The table of the program's own, on the searching connection alone (never in the file), that
// holds one search's articles in their order, one row each, rowid 1 first.
inline constexpr std::string_view foundTable = "temp.jovapp_found";

struct FindStatements {
    // No words, no chip, no range: every article, read from the view itself.
    bool everything = false;
    // The articles ranked by the words' rank, best first (else by issue, newest first, then page).
    bool ranked = false;
    // Makes foundTable with the articles in their order: every column of the view and the rank
    // (null when the words rank nothing), or, ranked on a view that shows the key, the key and the
    // rank alone. Empty for everything.
    std::string found;
    // The number of articles.
    std::string count;
    // Rows of the articles in their order: ?1 the rows read already, ?2 the most to read now.
    std::string rows;
};
FindStatements findStatements(const FindSearch& search, const FindWords& words);

// The counts of a list among the articles, as (value, count) rows. A list that has chips of its own
// counts the articles of every other filter, so that another value of it can be added as an either;
// one without counts the articles found: in foundTable, made first, or, for ranked articles, over the
// view, so that the lists can be counted while the articles are ranked. Years come one row for each
// year, in no order (decadesOf groups them); authors and subjects the findListLength largest, then
// by name; with a filter line, those whose names hold its text.
std::string listStatement(const FindSearch& search, const FindWords& words, FindList list,
                          std::string_view filterLine = {});

// The where clause of the search over the view, " where ..." or empty, leaving out the chips of
// one list when skip is given.
std::string findWhere(const FindSearch& search, const FindWords& words, std::optional<FindList> skip = {});

// One value of a list with its number of articles; a value missing from the view (a null year,
// author or subject) is none.
struct FindCount {
    std::optional<std::int64_t> number = {}; // years
    std::optional<std::string> name = {};    // authors, subjects
    std::int64_t count = 0;
};

// A decade with its count and its years, newest first; the articles without a year come last as a
// decade of their own (first none), without years.
struct FindDecade {
    std::optional<std::int64_t> first;
    std::int64_t count = 0;
    std::vector<FindCount> years;
};
std::vector<FindDecade> decadesOf(const std::vector<FindCount>& years);

// The Find statements' answer, read on one connection. Plain: a benchmark and a test read it as the
// window's worker does.
struct FindAnswer {
    std::int64_t count = 0;
    std::vector<FindCount> years; // as the years list reads them
    std::vector<FindCount> authors;
    std::vector<FindCount> subjects;
};

// The value of a list's row: a year as a number, a name as text.
FindCount countOf(FindList list, const Value& value, std::int64_t count);

// The chip that a value of a list stands for.
FindChip chipOf(FindList list, const FindCount& value);
FindChip decadeChip(const FindDecade& decade);

// The contents of one issue: its articles in page order, each with its estimated span, and the
// pages before the first one that no article covers.
struct ContentsLine {
    enum class Kind { Article, Gap };
    Kind kind = Kind::Article;
    int row = -1;              // the article's row in the rows given
    std::string page;          // as the view holds it
    std::string span;          // "4", "last", or empty where it cannot be told
    std::int64_t gapFirst = 0; // a gap's pages
    std::int64_t gapLast = 0;
};
// Pages are whole numbers (or texts that are one), in their order, then the pages that are not
// (their text, by the order of the rows), then the articles without a page. An article's span is
// the next numbered article's page minus its own, "last" for the last numbered one; a page that is
// not a number has none. pages holds each row's page.
std::vector<ContentsLine> issueContents(const std::vector<Value>& pages);
// «pages 41–44: no article indexed», «page 2: no article indexed».
std::string gapText(const ContentsLine& gap);
// The statement of an issue's articles: every column of the view.
std::string contentsStatement(std::int64_t issue);

// A page, a year or an issue as a whole number: an integer, a real without fraction or a text of
// digits with an optional sign (blanks around); none otherwise.
std::optional<std::int64_t> wholeNumberOf(const Value& value);

} // namespace jov::query
