#pragma once
// The word index: an FTS5 table of the program's own, jovapp_words, over the five texts a reader
// searches by words (title, key words, notes, author name, subject), one row for each line of
// jov_idx under its pk_jov_idx as rowid. It keeps no copy of the texts: it reads them through the
// view jovapp_words_src, which folds the letters that do not decompose (db/letter_fold.h) with the
// engine's own replace(), and splits them with the engine's own tokenizers (porter over unicode61),
// so that any program whose SQLite has FTS5 keeps writing the file. Triggers on jov_idx, authors and
// subjects keep it in step with every writer: the maintenance windows, the import run and any other
// program. Two vocabulary tables over it, jovapp_words_vocab and jovapp_words_places, give the words
// it holds for "Did you mean". A file without it works as before; jov_new_db --remove-extras removes it with the
// program's other objects. Plain C++, no Qt.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace jov {

inline constexpr std::string_view wordIndexTable = "jovapp_words";
inline constexpr int wordIndexVersion = 2;
// The view the index reads its texts through, and the table where a trigger keeps, for the length
// of one change, the texts that the index holds for the lines the change is about to alter.
inline constexpr std::string_view wordIndexContent = "jovapp_words_src";
inline constexpr std::string_view wordIndexPending = "jovapp_words_old";
// The index's words with the number of lines that hold each, and the places of each word (its line,
// column and the word's number in the column), recorded together as an object of their own.
inline constexpr std::string_view wordIndexVocabulary = "jovapp_words_vocab";
inline constexpr std::string_view wordIndexPlaces = "jovapp_words_places";
inline constexpr int wordIndexVocabularyVersion = 1;

// The triggers, in the order they are made: on jov_idx, on authors and on subjects, for an insert,
// a delete and an update each, before and after it.
inline constexpr std::string_view wordIndexTriggers[] = {
    "jovapp_words_bi",         "jovapp_words_ai",         "jovapp_words_bd",         "jovapp_words_ad",
    "jovapp_words_bu",         "jovapp_words_au",         "jovapp_words_author_bi",  "jovapp_words_author_ai",
    "jovapp_words_author_bd",  "jovapp_words_author_ad",  "jovapp_words_author_bu",  "jovapp_words_author_au",
    "jovapp_words_subject_bi", "jovapp_words_subject_ai", "jovapp_words_subject_bd", "jovapp_words_subject_ad",
    "jovapp_words_subject_bu", "jovapp_words_subject_au"};

// The index's columns, in its order. A line's rank: db/word_rank.h.
inline constexpr std::string_view wordIndexColumns[] = {"article_title", "key_word", "notes", "author_name", "subject"};

// A text split into words as the index splits its texts: the letters of db/letter_fold.h folded,
// lower case, accents taken off, punctuation a separator, and each word cut to its English stem
// ("clocks" is "clock", "dividing" is "divid"). With prefix, the text is read as a prefix that a
// query looks for. The engine's own tokenizer does it, so that a query's words are the index's words
// exactly.
std::vector<std::string> wordIndexTokens(std::string_view text, bool prefix = false);

// One word of a text, with the bytes of the text it stands for.
struct WordIndexToken {
    std::string word;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A stored text split as wordIndexTokens splits it, each stem with its place in the text: to show
// which of the text's words a search found.
std::vector<WordIndexToken> wordIndexTokenSpans(std::string_view text);

// The same words before they are cut to their stems ("dividing"), each with its place in the text:
// what a reader typed, and how the texts spell a word.
std::vector<WordIndexToken> wordIndexWordSpans(std::string_view text);

// How a query over the view v_jov_idx finds a line's row of the word index. By its key, where the
// view shows pk_jov_idx, the index's rowid. By its five texts, where the view does not show the key:
// whether a line matches, and how well, depends on its texts alone, and the view shows all five, so
// the lines whose texts are those of a matching line of jov_idx are exactly the matching lines.
enum class WordIndexLookup { ByKey, ByTexts };

struct WordIndexCheck {
    enum class State {
        Sound,      // made, in step with jov_idx, with every object it needs
        Missing,    // not made yet: a build makes it
        Stale,      // out of step with jov_idx, or damaged: a build makes it again
        Unavailable // the file cannot have one: Words cannot be used on it
    };
    State state = State::Missing;
    std::string reason; // why it is stale or unavailable, as the user reads it; empty otherwise
    WordIndexLookup lookup = WordIndexLookup::ByKey;
};

// What the word index of the file open on db is, read without writing: Unavailable when jov_idx has
// no integer row key pk_jov_idx (a key declared text, or not the table's rowid); Missing when
// jovapp_words is not there; Stale when an older program made it, one of its objects is missing, its
// own tables cannot be read, the line count in its record of averages differs from jov_idx's, or it
// does not find a line by that line's own words; else Sound. Whatever the state, lookup tells
// whether the view v_jov_idx shows pk_jov_idx. Throws DatabaseError when the file cannot be read.
WordIndexCheck checkWordIndex(sqlite3* db);

// Told the rows indexed so far and the lines in all, after each batch; returns false to cancel.
using WordIndexProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

enum class WordIndexBuild { Built, Cancelled };

// Makes the word index, or makes it again when it is there (an older one, or one whose own tables
// are damaged so that the engine cannot even drop it), with its view, triggers and vocabulary and
// every line of jov_idx, in one transaction: a cancel or a failure rolls it back and leaves the file
// as it was, byte for byte. Throws std::runtime_error with the reason when the file cannot have one
// (checkWordIndex says Unavailable), and DatabaseError when the file refuses the writes (read-only,
// locked by another program, full disk).
WordIndexBuild buildWordIndex(sqlite3* db, const WordIndexProgress& progress = {});

// For a run that adds many lines, authors and subjects at once (the import), inside the run's
// transaction on db: setAside before the rows are added sets the index's insert triggers aside (each
// would index its row alone, and a name's would look through every line for that name's);
// indexAdded after them indexes with one statement the lines they added (addedLines, an SQL query
// of their pk_jov_idx; empty: those above the highest pk_jov_idx before), and the older lines whose
// author or subject they added, and puts the triggers back as they were. Both go with the caller's
// transaction, or not at all. Without a word index of this program's version, both do nothing.
class WordIndexAddition {
public:
    void setAside(sqlite3* db);
    void indexAdded(sqlite3* db, const std::string& addedLines = {});

private:
    std::vector<std::pair<std::string, std::string>> aside_; // the triggers set aside, with their SQL
    std::int64_t highest_ = 0;
};

// The same around addRows, in a savepoint: what addRows throws rolls this step back and goes on.
void addRowsKeepingWordIndex(sqlite3* db, const std::function<void()>& addRows);

// For a run that removes many authors and subjects at once (the undo of an import): runs removeRows,
// which only deletes rows, inside the caller's transaction on db with the triggers that a name's
// delete fires set aside (each would look through every line for that name's), then takes the lines
// whose author or subject it removed out of the index with the name and puts them in without it, and
// puts the triggers back. All of it goes with the caller's transaction, or not at all. Without a
// word index of this program's version, removeRows just runs.
void removeRowsKeepingWordIndex(sqlite3* db, const std::function<void()>& removeRows);

// What the index holds of one typed word (a word of wordIndexWordSpans): whether any line holds
// it, and when none does, the words of the index within an edit distance of 1 (2 for a word of 8
// letters or more) of it, each in the spelling that the texts of its lines use most, with the
// number of lines that hold it, the most lines first.
struct WordIndexAlternative {
    std::string spelling;
    std::int64_t lines = 0;
};
struct WordIndexLookupOfWord {
    bool held = false;
    std::vector<WordIndexAlternative> alternatives;
};
WordIndexLookupOfWord lookUpWord(sqlite3* db, std::string_view word);

// n with its thousands grouped by commas, as the messages write counts: 7,447.
std::string groupedCount(std::int64_t n);

} // namespace jov
