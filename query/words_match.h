#pragma once
// The Words criterion: the text a reader types, turned into a match expression of the word index
// (db/word_index.h), the SQL that carries it, and "Did you mean" when it finds nothing. The text is
// the reader's words: words separated by blanks must all appear, in any order and in any of the
// indexed texts; a word ending in "*" is a prefix; text in double quotes is a phrase (an unclosed
// quote runs to the end); a word or phrase with a leading "-", or after "NOT" in capitals, must not
// appear; "OR" in capitals between two words or phrases means either; "title:", "keyword:",
// "notes:", "author:" or "subject:" in front of a word or phrase looks for it in that field alone.
// Nothing else is syntax: "and", "or" or "not" in small letters, "NEAR", "^", a lone ":" or a
// prefix of another name are words or separators like any other. Case, accents and the letters
// that do not decompose do not count, and each word stands for every word of its English stem.

#include "db/word_index.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::query {

struct WordsMatch {
    // Made only of the program's own pieces: quoted phrases of the index's words, a column name and
    // ":", the operators "OR" and "NOT", and parentheses; empty when the text leaves nothing to look
    // for (no condition).
    std::string expression;
    // The text holds excluded words only: expression matches them, and the criterion is the lines
    // that it does not match (the index cannot look for what is absent alone).
    bool excludedOnly = false;
};

// Any text gives an expression that the index accepts, or none. A word is what stands between
// blanks (and double quotes); its punctuation splits it as the index splits its texts, and its
// pieces must then stand together, as a phrase ("don't" is the phrase "don t"). A word that holds
// nothing the index keeps ("%", a lone "*" or "-") is left out.
WordsMatch wordsMatch(std::string_view typed);

// A field that a word or phrase can be looked for in alone: its prefix as typed (before ":", in any
// case) and the column of the index and of the view.
struct WordsField {
    std::string_view prefix;
    std::string_view column;
};
inline constexpr WordsField wordsFields[] = {{"title", "article_title"},
                                             {"keyword", "key_word"},
                                             {"notes", "notes"},
                                             {"author", "author_name"},
                                             {"subject", "subject"}};

// One typed word or quoted phrase as the index reads a query (lower case, accents taken off, the
// letters that do not decompose folded; the index cuts each word to its stem): its words must stand
// together, the last one as a prefix when prefix is set, in column alone when it is set; an excluded
// piece must not appear.
// Pieces of one OR group (the same group number) mean either; every group must be met.
struct WordsPiece {
    std::vector<std::string> words;
    bool prefix = false;
    bool excluded = false;
    std::string column; // empty: any of the five
    int group = 0;
    // Where each word stands in the typed text, in bytes, one for each of words.
    struct Place {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Place> places;
};

// The pieces of a typed text in their order, as wordsMatch reads them; a piece that holds no word
// of the index is left out, and an "OR" or "NOT" that joins or excludes nothing is a word.
std::vector<WordsPiece> wordsPieces(std::string_view typed);

// The SQL of the criterion, for the statements over the view v_jov_idx:
// the match of the index, "jovapp_words match '<expression>'";
std::string wordsMatchClause(const WordsMatch& words);
// the condition over the view: the lines that the index matches (by their key or, by lookup, their
// five texts), or for excluded words alone does not match;
std::string wordsCondition(const WordsMatch& words, WordIndexLookup lookup = WordIndexLookup::ByKey);
// the matching rows of the index in one pass of it: by key, the columns (rowid, hits), whose rank
// the line's texts in the view then give (db/word_rank.h); by texts, the five texts as the tables
// hold them (wordsViewTexts, from jov_idx j and its author a and subject s) and the rank.
std::string wordsRanks(const WordsMatch& words, WordIndexLookup lookup = WordIndexLookup::ByKey);
// The five texts of a line as the view shows them, in the index's column order, null taken as
// empty: a null and an empty text hold the same words.
inline constexpr std::string_view wordsViewTexts = "coalesce(article_title, ''), coalesce(key_word, ''), "
                                                   "coalesce(notes, ''), coalesce(author_name, ''), "
                                                   "coalesce(subject, '')";

// "Did you mean", for a text that found no line: the words typed that no line holds (the words of
// pieces that must appear and are no prefix), each with the index's word nearest to it that the
// most lines hold. lookUp tells it for one typed word (db/word_index.h lookUpWord).
struct WordsSuggestion {
    // «No line holds "dividng". Did you mean: dividing (7,447 lines)?», or without "Did you mean"
    // when a word has nothing near it.
    std::string message;
    // The typed text with each of those words replaced by its nearest word; empty when one of them
    // has nothing near it.
    std::string words;
};
using WordLookUp = std::function<WordIndexLookupOfWord(std::string_view word)>;
// nullopt when every word typed is held by some line.
std::optional<WordsSuggestion> suggestWords(std::string_view typed, const WordLookUp& lookUp);

} // namespace jov::query
