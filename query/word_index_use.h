#pragma once
// The word index as the query window uses it: looked at once at start, built (or built again when
// it is out of step) the first time Words is used on the file, with a progress dialog that can
// cancel, and Words given up with the reason where the file cannot have a sound index now (no
// integer row key, read-only, locked by another program). The reason is shown in a message box
// once in a run, and in the window's message line at every use.

#include "db/word_index.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <set>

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
    // in step); any other state is looked at again now, since the file may have changed meanwhile.
    // Throws what the build throws, but for a file that refuses its writes (Unavailable).
    Outcome prepare(const std::filesystem::path& file, QWidget* parent);

    // Why the last prepare gave Unavailable or Stopped.
    const QString& reason() const { return reason_; }

    // How the query finds its lines in the index, after prepare gave Ready.
    WordIndexLookup lookup() const { return known_ ? known_->lookup : WordIndexLookup::ByKey; }

    // A query with Words failed: the index is looked at again at its next use.
    void forget() { known_.reset(); }

    // Whether a reason that Words cannot be used is shown in a message box, once in a run (the
    // default); a window that says it on a line of its own turns that off.
    void setTellsInMessageBox(bool on) { tellsInBox_ = on; }

private:
    Outcome unavailable(const std::string& reason);
    bool build(sqlite3* db, QWidget* parent);

    std::optional<WordIndexCheck> known_;
    QString reason_;
    std::set<QString> reported_; // the reasons already shown in a message box in this run
    bool tellsInBox_ = true;
};

} // namespace jov::query
