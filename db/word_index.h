#pragma once
// The word index: an FTS5 table of the program's own, jovapp_words, over the five texts a reader
// searches by words (title, key words, notes, author name, subject), one row for each line of
// jov_idx under its pk_jov_idx as rowid. It keeps its own copy of the texts, so that a delete never
// needs the old values, and five triggers keep it in step with every writer of the file: the
// maintenance windows, the import run and any other program whose engine has FTS5. A file without
// it works as before; jov_new_db --remove-extras removes it with the program's other objects.
// Plain C++, no Qt.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov {

inline constexpr std::string_view wordIndexTable = "jovapp_words";
inline constexpr int wordIndexVersion = 1;

// The five triggers, in the order they are made.
inline constexpr std::string_view wordIndexTriggers[] = {"jovapp_words_ai", "jovapp_words_ad", "jovapp_words_au",
                                                         "jovapp_words_author", "jovapp_words_subject"};

// The index's texts split into words as the index splits them (unicode61, remove_diacritics 2):
// lower case, accents taken off, punctuation a separator. With prefix, the text is read as a prefix
// that a query looks for. The engine's own tokenizer does it, so that a query's words are the
// index's words exactly.
std::vector<std::string> wordIndexTokens(std::string_view text, bool prefix = false);

// One word of a text as the index keeps it, with the bytes of the text it stands for.
struct WordIndexToken {
    std::string word;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A stored text split as wordIndexTokens splits it, each word with its place: to show which of the
// text's words a search found.
std::vector<WordIndexToken> wordIndexTokenSpans(std::string_view text);

// How a query over the view v_jov_idx finds a line's row of the word index. By its key, where the
// view shows pk_jov_idx, the index's rowid. By its five texts, where the view does not show the key:
// whether a line matches, and how well, depends on its texts alone, the view shows all five and the
// index keeps its own copy of them, so the lines whose texts are a matching row's texts are exactly
// the matching lines.
enum class WordIndexLookup { ByKey, ByTexts };

struct WordIndexCheck {
    enum class State {
        Sound,      // made, with as many rows as jov_idx and its five triggers
        Missing,    // not made yet: a build makes it
        Stale,      // out of step with jov_idx: a build makes it again
        Unavailable // the file cannot have one: Words cannot be used on it
    };
    State state = State::Missing;
    std::string reason; // why it is stale or unavailable, as the user reads it; empty otherwise
    WordIndexLookup lookup = WordIndexLookup::ByKey;
};

// What the word index of the file open on db is, read without writing: Unavailable when jov_idx has
// no integer row key pk_jov_idx (a key declared text, or not the table's rowid); Missing when jovapp_words is not
// there; Stale when its row count differs from jov_idx's, a trigger is missing, or an older program made it; else
// Sound. Whatever the state, lookup tells whether the view v_jov_idx shows pk_jov_idx. Throws DatabaseError when the
// file cannot be read.
WordIndexCheck checkWordIndex(sqlite3* db);

// Told the rows indexed so far and the lines in all, after each batch; returns false to cancel.
using WordIndexProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

enum class WordIndexBuild { Built, Cancelled };

// Makes the word index, or makes it again when it is there, with its triggers and every line of
// jov_idx, in one transaction: a cancel or a failure rolls it back and leaves the file as it was,
// byte for byte. Throws std::runtime_error with the reason when the file cannot have one
// (checkWordIndex says Unavailable), and DatabaseError when the file refuses the writes (read-only,
// locked by another program, full disk).
WordIndexBuild buildWordIndex(sqlite3* db, const WordIndexProgress& progress = {});

} // namespace jov
