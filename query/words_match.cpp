#include "query/words_match.h"

#include "db/sqlite_statement.h"
#include "db/word_index.h"
#include "db/word_rank.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace jov::query {

namespace {

bool isBlank(char c) {
    // Without the cast, the bytes of an accented UTF-8 letter would be negative where char is
    // signed, and would count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// One thing typed: a word or phrase, or "OR" or "NOT" in capitals, which the reading of its
// neighbours makes an operator or a word.
struct Item {
    enum class Kind { Piece, Or, Not } kind = Kind::Piece;
    WordsPiece piece;
};

// The words of text (which stands at offset in the typed text) as the index reads a query, with
// their places in the typed text.
void readWords(std::string_view text, std::size_t offset, WordsPiece& piece) {
    for (const WordIndexToken& t : wordIndexWordSpans(text)) {
        piece.words.push_back(t.word);
        piece.places.push_back({offset + t.begin, offset + t.end});
    }
}

std::vector<Item> items(std::string_view typed) {
    std::vector<Item> out;
    std::size_t i = 0;
    const std::size_t n = typed.size();
    while (i < n) {
        if (isBlank(typed[i])) {
            ++i;
            continue;
        }
        const bool exclude = typed[i] == '-';
        if (exclude)
            ++i;
        if (!exclude) {
            std::size_t end = i;
            while (end < n && !isBlank(typed[end]) && typed[end] != '"')
                ++end;
            const std::string_view bare = typed.substr(i, end - i);
            if (bare == "OR" || bare == "NOT") {
                Item op;
                op.kind = bare == "OR" ? Item::Kind::Or : Item::Kind::Not;
                readWords(bare, i, op.piece);
                out.push_back(std::move(op));
                i = end;
                continue;
            }
        }
        Item item;
        WordsPiece& piece = item.piece;
        piece.excluded = exclude;
        // A field's name and ":", with something right after it: the word or phrase is looked for
        // in that field alone.
        for (const WordsField& f : wordsFields)
            if (startsWithNoCase(typed.substr(i), f.prefix) && i + f.prefix.size() + 1 < n &&
                typed[i + f.prefix.size()] == ':' && !isBlank(typed[i + f.prefix.size() + 1])) {
                piece.column = f.column;
                i += f.prefix.size() + 1;
                break;
            }
        if (i < n && typed[i] == '"') {
            const std::size_t close = typed.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? n : close;
            readWords(typed.substr(i + 1, end - i - 1), i + 1, piece);
            i = end == n ? n : end + 1;
            while (i < n && typed[i] == '*') {
                piece.prefix = true;
                ++i;
            }
        } else {
            const std::size_t start = i;
            while (i < n && !isBlank(typed[i]) && typed[i] != '"')
                ++i;
            std::string_view text = typed.substr(start, i - start);
            while (!text.empty() && text.back() == '*') {
                piece.prefix = true;
                text.remove_suffix(1);
            }
            readWords(text, start, piece);
        }
        if (!piece.words.empty())
            out.push_back(std::move(item));
    }
    return out;
}

// A piece as the index reads it: its words as one quoted phrase, in its field when it has one. The
// index's words hold no double quote, but one would be doubled.
std::string phrase(const WordsPiece& piece) {
    std::string out = piece.column.empty() ? "\"" : piece.column + " : \"";
    for (std::size_t i = 0; i < piece.words.size(); ++i) {
        if (i)
            out += ' ';
        for (char c : piece.words[i]) {
            if (c == '"')
                out += '"';
            out += c;
        }
    }
    out += '"';
    if (piece.prefix)
        out += '*';
    return out;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    // An empty result marks the first piece; this works because a phrase holds at least its two
    // quotes.
    for (const std::string& p : pieces)
        out.append(out.empty() ? "" : separator).append(p);
    return out;
}

std::string matching(const WordsMatch& words) {
    return " from jovapp_words where " + wordsMatchClause(words);
}

// The five texts of a line of jov_idx j as the tables hold them, in the index's column order, with
// the joins that give them: what the view without the key shows of the line.
constexpr std::string_view tableTexts = "coalesce(j.article_title, ''), coalesce(j.key_word, ''), "
                                        "coalesce(j.notes, ''), coalesce(a.author_name, ''), coalesce(s.subject, '')";
constexpr std::string_view tableJoins = " left join authors a on a.pk_authors = j.cod_author left join subjects s on "
                                        "s.pk_subjects = j.cod_subject";

} // namespace

std::vector<WordsPiece> wordsPieces(std::string_view typed) {
    std::vector<Item> all = items(typed);
    // "NOT" excludes the word or phrase after it; with none, it is the word "not".
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].kind != Item::Kind::Not)
            continue;
        if (k + 1 < all.size() && all[k + 1].kind == Item::Kind::Piece) {
            all[k + 1].piece.excluded = true;
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(k));
            --k;
        } else {
            all[k].kind = Item::Kind::Piece;
        }
    }
    // "OR" between two words or phrases that must appear makes them one group; else it is the word
    // "or".
    std::vector<WordsPiece> pieces;
    int group = 0;
    bool join = false;
    for (std::size_t k = 0; k < all.size(); ++k) {
        Item& item = all[k];
        if (item.kind == Item::Kind::Or) {
            const bool between = !pieces.empty() && !pieces.back().excluded && k + 1 < all.size() &&
                                 all[k + 1].kind == Item::Kind::Piece && !all[k + 1].piece.excluded;
            if (between) {
                join = true;
                continue;
            }
        }
        item.piece.group = join ? group : ++group;
        join = false;
        pieces.push_back(std::move(item.piece));
    }
    return pieces;
}

WordsMatch wordsMatch(std::string_view typed) {
    std::vector<std::string> wanted, excluded;
    std::vector<std::vector<std::string>> groups;
    int last = -1;
    for (const WordsPiece& piece : wordsPieces(typed)) {
        if (piece.excluded) {
            excluded.push_back(phrase(piece));
            continue;
        }
        if (piece.group != last)
            groups.emplace_back();
        last = piece.group;
        groups.back().push_back(phrase(piece));
    }
    // The index takes phrases side by side as all of them, but a group in parentheses only with
    // AND between.
    bool either = false;
    for (const auto& g : groups) {
        either = either || g.size() > 1;
        wanted.push_back(g.size() == 1 ? g.front() : "(" + joined(g, " OR ") + ")");
    }
    const std::string all = joined(wanted, either ? " AND " : " ");
    WordsMatch m;
    if (wanted.empty()) {
        m.expression = joined(excluded, " OR ");
        m.excludedOnly = !excluded.empty();
    } else if (excluded.empty()) {
        m.expression = all;
    } else {
        m.expression = "(" + all + ") NOT (" + joined(excluded, " OR ") + ")";
    }
    return m;
}

std::string wordsMatchClause(const WordsMatch& words) {
    return "jovapp_words match " + sqlLiteral(words.expression);
}

std::string wordsCondition(const WordsMatch& words, WordIndexLookup lookup) {
    const std::string keys = "select rowid" + matching(words);
    if (lookup == WordIndexLookup::ByTexts) {
        // The texts alone decide, read from the tables by the matching keys. The line numbers of the
        // matching lines come first only because an integer is compared much faster than five
        // texts: every line that matches has one of them (or none), so they leave out lines that
        // cannot match and nothing else.
        const std::string found = "((line in (select line from jov_idx where pk_jov_idx in (" + keys +
                                  ")) or line is null) and (" + std::string(wordsViewTexts) + ") in (select " +
                                  std::string(tableTexts) + " from jov_idx j" + std::string(tableJoins) +
                                  " where j.pk_jov_idx in (" + keys + ")))";
        return (words.excludedOnly ? " not " : " ") + found;
    }
    return std::string(words.excludedOnly ? " pk_jov_idx not in (" : " pk_jov_idx in (") + keys + ")";
}

std::string wordsRanks(const WordsMatch& words, WordIndexLookup lookup) {
    if (lookup == WordIndexLookup::ByTexts)
        return "select " + std::string(tableTexts) + ", " +
               wordIndexRankOf(wordIndexHits, "j.article_title, j.key_word, j.notes, a.author_name, s.subject") +
               " from jovapp_words join jov_idx j on j.pk_jov_idx = jovapp_words.rowid" + std::string(tableJoins) +
               " where " + wordsMatchClause(words);
    return "select rowid, " + std::string(wordIndexHits) + matching(words);
}

std::optional<WordsSuggestion> suggestWords(std::string_view typed, const WordLookUp& lookUp) {
    struct Unknown {
        WordsPiece::Place place;
        std::string typedWord;
        std::optional<WordIndexAlternative> best;
    };
    std::vector<Unknown> unknown;
    std::map<std::string, WordIndexLookupOfWord> seen;
    for (const WordsPiece& piece : wordsPieces(typed)) {
        if (piece.excluded)
            continue;
        for (std::size_t w = 0; w < piece.words.size(); ++w) {
            // A prefix finds what begins with it: there is no one word to offer for it.
            if (piece.prefix && w + 1 == piece.words.size())
                continue;
            const WordsPiece::Place place = piece.places[w];
            const std::string typedWord(typed.substr(place.begin, place.end - place.begin));
            auto found = seen.find(typedWord);
            if (found == seen.end())
                found = seen.emplace(typedWord, lookUp(typedWord)).first;
            if (found->second.held)
                continue;
            Unknown u{place, typedWord, std::nullopt};
            if (!found->second.alternatives.empty())
                u.best = found->second.alternatives.front();
            unknown.push_back(std::move(u));
        }
    }
    if (unknown.empty())
        return std::nullopt;
    WordsSuggestion s;
    std::vector<std::string> names, offers;
    bool everyOne = true;
    for (const Unknown& u : unknown) {
        const std::string name = "\"" + u.typedWord + "\"";
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        if (!u.best) {
            everyOne = false;
            continue;
        }
        const std::string offer =
            u.best->spelling + " (" + groupedCount(u.best->lines) + (u.best->lines == 1 ? " line)" : " lines)");
        if (std::find(offers.begin(), offers.end(), offer) == offers.end())
            offers.push_back(offer);
    }
    s.message = "No line holds " + joined(names, " nor ") + ".";
    if (!everyOne)
        return s;
    s.message += " Did you mean: " + joined(offers, ", ") + "?";
    s.words = std::string(typed);
    // From the end, so that the places before stay where they are.
    for (auto u = unknown.rbegin(); u != unknown.rend(); ++u)
        s.words.replace(u->place.begin, u->place.end - u->place.begin, u->best->spelling);
    return s;
}

} // namespace jov::query
