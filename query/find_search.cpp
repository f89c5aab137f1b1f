#include "query/find_search.h"

#include "db/sqlite_statement.h"
#include "db/whole_number.h"
#include "db/word_rank.h"
#include "query/words_match.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace jov::query {

namespace {

// The texts of a line that the words are looked for in, as the word index holds them.
constexpr std::string_view wordColumns[] = {"article_title", "key_word", "notes", "author_name", "subject"};

// Newest issue first, then by page: where the words rank nothing, and between lines of one rank.
constexpr std::string_view issueOrder = "issue desc nulls last, page nulls last, line";

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& p : parts)
        out.append(out.empty() ? "" : separator).append(p);
    return out;
}

std::string number(std::int64_t n) {
    return std::to_string(n);
}

// One word inside one text, or any of the five, as a LIKE finds it (the letters A to Z in either
// case): as the index reads it (folded, accents off) or as it was typed.
std::string wordAsText(const std::string& word, std::string_view typed, const std::string& column) {
    std::vector<std::string> any;
    for (std::string_view c : wordColumns) {
        if (!column.empty() && c != column)
            continue;
        // A text that is not there holds no word: never null, so that "not" of it holds.
        const std::string text = "coalesce(" + std::string(c) + ", '')";
        any.push_back(text + " like " + containsLiteral(word));
        if (!typed.empty() && typed != word)
            any.push_back(text + " like " + containsLiteral(typed));
    }
    return "(" + joined(any, " or ") + ")";
}

// A piece as text: each of its words inside one text.
std::string pieceAsText(const WordsPiece& piece, std::string_view typed) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < piece.words.size(); ++i) {
        std::string_view spelled;
        if (i < piece.places.size() && piece.places[i].end <= typed.size())
            spelled = typed.substr(piece.places[i].begin, piece.places[i].end - piece.places[i].begin);
        all.push_back(wordAsText(piece.words[i], spelled, piece.column));
    }
    return all.size() == 1 ? all.front() : "(" + joined(all, " and ") + ")";
}

// The words as text, read as the index reads them: the pieces of one OR group mean either, every
// group must be met, and no excluded piece may be there.
std::string wordsAsText(std::string_view typed) {
    std::vector<std::string> conditions;
    std::vector<std::string> group;
    int last = -1;
    auto close = [&] {
        if (!group.empty())
            conditions.push_back(group.size() == 1 ? group.front() : "(" + joined(group, " or ") + ")");
        group.clear();
    };
    for (const WordsPiece& piece : wordsPieces(typed)) {
        if (piece.excluded) {
            conditions.push_back("not " + pieceAsText(piece, typed));
            continue;
        }
        if (piece.group != last)
            close();
        last = piece.group;
        group.push_back(pieceAsText(piece, typed));
    }
    close();
    return joined(conditions, " and ");
}

// The condition of a list's chips over the view's column, or empty without chips.
std::string chipsCondition(const std::vector<FindChip>& chips, FindList list) {
    std::vector<std::string> either;
    std::vector<std::string> names;
    bool none = false;
    const char* column = list == FindList::Authors ? "author_name" : "subject";
    for (const FindChip& c : chips) {
        if (listOf(c.kind) != list)
            continue;
        switch (c.kind) {
        case FindChip::Kind::Decade:
            if (c.number)
                either.push_back("year between " + number(*c.number) + " and " + number(*c.number + 9));
            else
                none = true;
            break;
        case FindChip::Kind::Year:
            if (c.number)
                either.push_back("year = " + number(*c.number));
            else
                none = true;
            break;
        case FindChip::Kind::Author:
        case FindChip::Kind::Subject:
            if (c.name)
                names.push_back(sqlLiteral(*c.name));
            else
                none = true;
            break;
        }
    }
    if (!names.empty())
        either.push_back(std::string(column) + " in (" + joined(names, ", ") + ")");
    if (none)
        either.push_back(list == FindList::Years ? "year is null" : std::string(column) + " is null");
    if (either.empty())
        return {};
    return either.size() == 1 ? either.front() : "(" + joined(either, " or ") + ")";
}

bool hasChips(const FindSearch& search, FindList list) {
    return std::any_of(search.chips.begin(), search.chips.end(),
                       [list](const FindChip& c) { return listOf(c.kind) == list; });
}

// The words' condition over the view: the lines the index matches, or the lines whose texts hold
// the words; empty when the box holds nothing to look for.
std::string wordsConditionOf(std::string_view typed, const FindWords& words) {
    if (words.mode == FindWords::Mode::Text)
        return wordsAsText(typed);
    const WordsMatch match = wordsMatch(typed);
    if (match.expression.empty())
        return {};
    std::string c = wordsCondition(match, words.lookup);
    return c.erase(0, c.find_first_not_of(' '));
}

std::vector<std::string> conditions(const FindSearch& search, const FindWords& words, std::optional<FindList> skip) {
    std::vector<std::string> all;
    if (std::string w = wordsConditionOf(search.text, words); !w.empty())
        all.push_back(std::move(w));
    for (FindList list : findLists)
        if (list != skip)
            if (std::string c = chipsCondition(search.chips, list); !c.empty())
                all.push_back(std::move(c));
    if (search.issueFrom)
        all.push_back("issue >= " + number(*search.issueFrom));
    if (search.issueTo)
        all.push_back("issue <= " + number(*search.issueTo));
    return all;
}

std::string whereOf(const std::vector<std::string>& all) {
    return all.empty() ? std::string() : " where " + joined(all, " and ");
}

// The rows of a list from its source, grouped by its column.
std::string grouped(FindList list, const std::string& from, std::string_view filterLine) {
    if (list == FindList::Years)
        return "select year, count(*) from " + from + " group by year";
    const std::string column = list == FindList::Authors ? "author_name" : "subject";
    std::string source = from;
    if (!filterLine.empty())
        source += (from.find(" where ") == std::string::npos ? " where " : " and ") + column + " like " +
                  containsLiteral(filterLine);
    return "select " + column + ", count(*) as jovapp_count from " + source + " group by " + column +
           " order by jovapp_count desc, " + column + " limit " + number(findListLength);
}

} // namespace

FindList listOf(FindChip::Kind kind) {
    switch (kind) {
    case FindChip::Kind::Decade:
    case FindChip::Kind::Year:
        return FindList::Years;
    case FindChip::Kind::Author:
        return FindList::Authors;
    case FindChip::Kind::Subject:
        break;
    }
    return FindList::Subjects;
}

std::string chipCaption(const FindChip& chip) {
    switch (chip.kind) {
    case FindChip::Kind::Decade:
        return chip.number ? number(*chip.number) + "s" : "No year";
    case FindChip::Kind::Year:
        return chip.number ? number(*chip.number) : "No year";
    case FindChip::Kind::Author:
        return chip.name ? "Author: " + *chip.name : "No author";
    case FindChip::Kind::Subject:
        break;
    }
    return chip.name ? "Subject: " + *chip.name : "No subject";
}

bool FindSearch::has(const FindChip& chip) const {
    return std::find(chips.begin(), chips.end(), chip) != chips.end();
}

std::string searchSummary(const FindSearch& search) {
    std::vector<std::string> parts;
    if (search.text.find_first_not_of(' ') != std::string::npos)
        parts.push_back("\"" + search.text + "\"");
    for (const FindChip& c : search.chips)
        parts.push_back(chipCaption(c));
    if (search.issueFrom && search.issueTo)
        parts.push_back("issues " + number(*search.issueFrom) + "\u2013" + number(*search.issueTo));
    else if (search.issueFrom)
        parts.push_back("issues from " + number(*search.issueFrom));
    else if (search.issueTo)
        parts.push_back("issues to " + number(*search.issueTo));
    return parts.empty() ? "Every article" : joined(parts, " \u00b7 ");
}

std::string findWhere(const FindSearch& search, const FindWords& words, std::optional<FindList> skip) {
    return whereOf(conditions(search, words, skip));
}

FindStatements findStatements(const FindSearch& search, const FindWords& words) {
    FindStatements s;
    const std::vector<std::string> all = conditions(search, words, {});
    if (all.empty()) {
        s.everything = true;
        s.count = "select count(*) from v_jov_idx";
        s.rows =
            "select *, null as jovapp_rank from v_jov_idx order by " + std::string(issueOrder) + " limit ?2 offset ?1";
        return s;
    }
    const std::string head = "create table " + std::string(foundTable) + " as ";
    const WordsMatch match = words.mode == FindWords::Mode::Index ? wordsMatch(search.text) : WordsMatch{};
    s.ranked = !match.expression.empty() && !match.excludedOnly;
    if (s.ranked && words.lookup == WordIndexLookup::ByKey) {
        // The index's matches, each with its hits from the one pass that finds it, joined to the
        // view by key, and ranked by the hits and the texts the view gives; the other filters narrow
        // them. The table keeps the key and the rank alone, and the rows read come from the view by
        // key.
        const std::vector<std::string> others =
            conditions(FindSearch{{}, search.chips, search.issueFrom, search.issueTo}, words, {});
        s.found = head + "with jovapp_ranks (jovapp_key, jovapp_hits) as (" + wordsRanks(match, words.lookup) +
                  ") select r.jovapp_key, " +
                  wordIndexRankOf("r.jovapp_hits", "v.article_title, v.key_word, v.notes, v.author_name, v.subject") +
                  " as jovapp_rank from jovapp_ranks r join v_jov_idx v on v.pk_jov_idx = r.jovapp_key" +
                  whereOf(others) + " order by jovapp_rank, " + std::string(issueOrder);
        s.count = "select count(*) from " + std::string(foundTable);
        s.rows = "select v.*, f.jovapp_rank from " + std::string(foundTable) +
                 " f join v_jov_idx v on v.pk_jov_idx = f.jovapp_key where f.rowid > ?1 order by f.rowid limit ?2";
        return s;
    } else if (s.ranked) {
        // Each line looks its rank up among the index's matches, worked out once, by its texts.
        s.found = head +
                  "with jovapp_ranks (jovapp_title, jovapp_key_word, jovapp_notes, jovapp_author, jovapp_subject, "
                  "jovapp_rank) as materialized (" +
                  wordsRanks(match, words.lookup) +
                  ") select v.*, (select jovapp_rank from jovapp_ranks where (jovapp_title, jovapp_key_word, "
                  "jovapp_notes, jovapp_author, jovapp_subject) = (" +
                  std::string(wordsViewTexts) + ")) as jovapp_rank from v_jov_idx v" + whereOf(all) +
                  " order by jovapp_rank nulls last, " + std::string(issueOrder);
    } else {
        s.found = head + "select v.*, null as jovapp_rank from v_jov_idx v" + whereOf(all) + " order by " +
                  std::string(issueOrder);
    }
    s.count = "select count(*) from " + std::string(foundTable);
    s.rows = "select * from " + std::string(foundTable) + " where rowid > ?1 order by rowid limit ?2";
    return s;
}

std::string listStatement(const FindSearch& search, const FindWords& words, FindList list,
                          std::string_view filterLine) {
    if (!hasChips(search, list)) {
        const FindStatements s = findStatements(search, words);
        if (s.everything)
            return grouped(list, "v_jov_idx", filterLine);
        // Ranked articles are counted over the view, apart from their ranking, which takes longest.
        if (!s.ranked)
            return grouped(list, std::string(foundTable), filterLine);
        return grouped(list, "v_jov_idx" + findWhere(search, words), filterLine);
    }
    return grouped(list, "v_jov_idx" + findWhere(search, words, list), filterLine);
}

std::optional<std::int64_t> wholeNumberOf(const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) < 9.0e18)
            return static_cast<std::int64_t>(*d);
        return std::nullopt;
    }
    if (const auto* t = std::get_if<std::string>(&value))
        if (const WholeNumber n = parseWholeNumber(*t); n.ok())
            return n.value;
    return std::nullopt;
}

FindCount countOf(FindList list, const Value& value, std::int64_t count) {
    FindCount c;
    c.count = count;
    if (list == FindList::Years)
        c.number = wholeNumberOf(value);
    else if (!isNull(value))
        c.name = displayText(value);
    return c;
}

FindChip chipOf(FindList list, const FindCount& value) {
    switch (list) {
    case FindList::Years:
        return FindChip::year(value.number);
    case FindList::Authors:
        return FindChip::author(value.name);
    case FindList::Subjects:
        break;
    }
    return FindChip::subject(value.name);
}

FindChip decadeChip(const FindDecade& decade) {
    return FindChip::decade(decade.first);
}

std::vector<FindDecade> decadesOf(const std::vector<FindCount>& years) {
    // Newest first; the articles without a year after every decade.
    std::map<std::int64_t, FindDecade, std::greater<>> decades;
    FindDecade none;
    for (const FindCount& y : years) {
        if (!y.number) {
            none.count += y.count;
            continue;
        }
        // The decade of a year before the year 0 begins at or below it too.
        const std::int64_t first = *y.number >= 0 ? *y.number / 10 * 10 : -((-*y.number + 9) / 10 * 10);
        FindDecade& d = decades[first];
        d.first = first;
        d.count += y.count;
        d.years.push_back(y);
    }
    std::vector<FindDecade> out;
    for (auto& [first, d] : decades) {
        std::sort(d.years.begin(), d.years.end(),
                  [](const FindCount& a, const FindCount& b) { return *a.number > *b.number; });
        out.push_back(std::move(d));
    }
    if (none.count > 0)
        out.push_back(std::move(none));
    return out;
}

std::vector<ContentsLine> issueContents(const std::vector<Value>& pages) {
    struct Numbered {
        std::int64_t page;
        int row;
    };
    std::vector<Numbered> numbered;
    std::vector<int> texts;
    std::vector<int> without;
    for (int row = 0; row < static_cast<int>(pages.size()); ++row) {
        const Value& p = pages[static_cast<std::size_t>(row)];
        if (const std::optional<std::int64_t> n = wholeNumberOf(p))
            numbered.push_back({*n, row});
        else if (isNull(p) || displayText(p).empty())
            without.push_back(row);
        else
            texts.push_back(row);
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const Numbered& a, const Numbered& b) { return a.page < b.page; });
    std::vector<ContentsLine> out;
    if (!numbered.empty() && numbered.front().page > 1) {
        // Before the first article: the estimated spans cover every page from it to the last one.
        ContentsLine gap;
        gap.kind = ContentsLine::Kind::Gap;
        gap.gapFirst = 1;
        gap.gapLast = numbered.front().page - 1;
        out.push_back(gap);
    }
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        ContentsLine line;
        line.row = numbered[i].row;
        line.page = displayText(pages[static_cast<std::size_t>(line.row)]);
        line.span = i + 1 == numbered.size() ? "last" : number(numbered[i + 1].page - numbered[i].page);
        out.push_back(std::move(line));
    }
    for (const std::vector<int>* rows : {&texts, &without})
        for (int row : *rows) {
            ContentsLine line;
            line.row = row;
            line.page = displayText(pages[static_cast<std::size_t>(row)]);
            out.push_back(std::move(line));
        }
    return out;
}

std::string gapText(const ContentsLine& gap) {
    if (gap.gapFirst == gap.gapLast)
        return "page " + number(gap.gapFirst) + ": no article indexed";
    return "pages " + number(gap.gapFirst) + "\u2013" + number(gap.gapLast) + ": no article indexed";
}

std::string contentsStatement(std::int64_t issue) {
    return "select * from v_jov_idx where issue = " + number(issue) + " order by page, line";
}

} // namespace jov::query
