#pragma once
// The word index as the query window uses it: looked at once at start, built (or built again when
// it is out of step or damaged) the first time Words is used on the file, with a progress dialog
// that can cancel, and Words given up with the reason where the file cannot have a sound index now
// (no integer row key, read-only, locked by another program). The reason is shown in a message box
// once in a run, and in the window's message line at every use. A query that the index itself
// fails (its own tables damaged or gone), or that finds nothing because the index lost its words,
// says so once, and the index is made again at the next use; a query that finds nothing on a sound
// index offers "Did you mean".

#include "db/word_index.h"
#include "query/words_match.h"

#include <QString>

#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

class QWidget;

namespace jov::query {

class WordIndexUse {
public:
    enum class Outcome {
        Ready,       // the index is sound: the query can use it
        Unavailable, // Words cannot be used now; reason() says why
        Stopped      // the user cancelled the build: no query now
    };

    // Reads the index's state without writing. Never throws: a file that cannot be read now is
    // looked at again at the first use of Words.
    void checkAtStart(const std::filesystem::path& file);

    // Before a query that uses Words. A sound index found at start is trusted (its triggers keep it
    // in step); any other state is looked at again now, since the file may have changed meanwhile,
    // and an index found damaged by a query is made again whatever it looks like.
    // Throws what the build throws, but for a file that refuses its writes (Unavailable).
    Outcome prepare(const std::filesystem::path& file, QWidget* parent);

    // Why the last prepare gave Unavailable or Stopped.
    const QString& reason() const { return reason_; }

    // How the query finds its lines in the index, after prepare gave Ready.
    WordIndexLookup lookup() const { return known_ ? known_->lookup : WordIndexLookup::ByKey; }

    // A query with Words failed with error. When the fault is the word index's (one of its tables
    // damaged or gone, an engine error of the index), says so once in a message, has the index made
    // again at its next use, and returns true: the caller reports nothing more. Else returns false,
    // and the index is looked at again at its next use.
    bool queryFailed(const std::filesystem::path& file, const std::exception& error);

    // A query with Words found no line. When the index has lost its words, it is handled as a query
    // that the index failed (above) and the message is returned; else "Did you mean" for the words
    // typed, or nullopt when every word is held by some line. Never throws: a file that cannot be
    // read now offers nothing.
    std::optional<WordsSuggestion> foundNothing(const std::filesystem::path& file, const std::string& typed);

    // A query with Words failed for another reason: the index is looked at again at its next use.
    void forget() { known_.reset(); }

    // Whether a reason that Words cannot be used is shown in a message box, once in a run (the
    // default); a window that says it on a line of its own turns that off.
    void setTellsInMessageBox(bool on) { tellsInBox_ = on; }

private:
    Outcome unavailable(const std::string& reason);
    bool build(sqlite3* db, QWidget* parent);
    void damaged();

    std::optional<WordIndexCheck> known_;
    bool damaged_ = false; // found damaged by a query, and said so: made again at the next use
    QString reason_;
    std::set<QString> reported_; // the reasons already shown in a message box in this run
    bool tellsInBox_ = true;
};

} // namespace jov::query
