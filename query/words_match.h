#pragma once
// The Words criterion: the text a reader types, turned into a match expression of the word index
// (db/word_index.h). The text is the reader's words, not a query language: words separated by
// blanks must all appear, in any order and in any of the indexed texts; a word ending in "*" is a
// prefix; text in double quotes is a phrase (an unclosed quote runs to the end); a word or phrase
// with a leading "-" must not appear. Nothing else is syntax: AND, OR, NOT, NEAR, "^", ":" or
// "title:x" are words or separators like any other. Case and accents do not count.

#include <string>
#include <string_view>
#include <vector>

namespace jov::query {

struct WordsMatch {
    // Every piece is a quoted phrase of the index's own words, the operators "OR" and "NOT", or
    // parentheses; empty when the text leaves nothing to look for (no condition).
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

// One typed word or quoted phrase as the index's words: they must stand together, the last one as
// a prefix when prefix is set; an excluded piece must not appear.
struct WordsPiece {
    std::vector<std::string> words;
    bool prefix = false;
    bool excluded = false;
};

// The pieces of a typed text in their order, as wordsMatch reads them; a piece that holds no word
// of the index is left out.
std::vector<WordsPiece> wordsPieces(std::string_view typed);

} // namespace jov::query
