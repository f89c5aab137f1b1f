#pragma once
// The rank of a line that the word index finds, worked out on the program's own connections.
//
// The engine's bm25 needs the number of words of each line it ranks, and an index that keeps no
// sizes (db/word_index.h) makes it read the line's five texts again through the index's view (three
// lookups and the letter fold) and cut every word of them to its stem, only to count them: a search
// for one common word spends most of its time there. Two functions give the same rank, to the last
// bit, from what a query reads anyway:
// - jovapp_hits(jovapp_words, weight, ...), an auxiliary function of the index: the engine's own
//   figures for the line's matches, weighted by column as bm25 weighs them (a blob);
// - jovapp_rank(hits, text, ...): bm25 from those figures and the words of the line's texts, which
//   the query hands over as it reads them, as an integer that sorts as bm25's value does (rankKey),
//   since the engine sorts integers faster than reals; null for null hits.
// A word count needs no stems (porter hands on each word it is given, one for one), so the count is
// the engine's unicode61 split of the texts as the view folds them: done here, character by
// character as the engine reads them, for the characters whose kind the engine told once (ASCII,
// the alphabets of Europe and their neighbours, the quotes and dashes), else by the engine itself.
// Nothing in the file uses the functions, so other programs that write it never need them; every
// connection that db/connection.h makes has them.
//
// jovapp_folded(value) is what the index's view folds a text into (foldLettersSql), where that is
// another text, and null where the fold leaves the value as it is: wordIndexFolded gives the view's
// value with a fifth of the work, for the program's own statements that index many lines at once.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace jov {

// Registers jovapp_hits, jovapp_rank and jovapp_folded on db. Does nothing where the engine has no
// FTS5 (such a file can have no word index). Throws DatabaseError when the engine refuses them.
void registerWordRank(sqlite3* db);

// The figures of a matching row of jovapp_words with the index's column weights: title and key words
// above author and subject, and those above the notes.
inline constexpr std::string_view wordIndexHits = "jovapp_hits(jovapp_words, 10.0, 10.0, 1.0, 5.0, 5.0)";

// The same rank as the engine computes it, for comparison: it reads each row's texts again.
inline constexpr std::string_view wordIndexEngineRank = "bm25(jovapp_words, 10.0, 10.0, 1.0, 5.0, 5.0)";

// The rank (lower is better, as bm25's) of a row from its hits (an SQL expression) and the five
// texts that the index holds for it (SQL expressions in any order, joined by commas).
std::string wordIndexRankOf(std::string_view hits, std::string_view texts);

// The value of the SQL expression expr (evaluated twice) as the index's view folds it.
std::string wordIndexFolded(std::string_view expr);

// A rank as jovapp_rank gives it, from the engine's bm25 value, and back: one integer is less than
// another exactly where its value is less.
std::int64_t rankKey(double rank);
double rankOfKey(std::int64_t key);

} // namespace jov
