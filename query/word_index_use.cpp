/*
 * Decides before a query with Words whether the word index can serve it, builds the index when it
 * cannot, and judges after a failed or empty query whether the index was to blame. Two fields
 * carry this from call to call: known_ holds the last check, and is empty when the next prepare
 * must look again; damaged_ overrules a check that finds the index sound, until a build succeeds.
 * File errors such as a lock are kept apart from index faults throughout, since making the index
 * again would not cure them.
 */
#include "query/word_index_use.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "shell/desktop.h"

#include <sqlite3.h>

namespace jov::query {

namespace {

const std::string task(wordIndexTable);

// A lock, a full disk, a file that cannot be written: the file's state, not the index's.
bool isFileState(int code) {
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_WRITE, 778,
    // gives 10, SQLITE_IOERR.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_READONLY || primary == SQLITE_PERM ||
           primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_NOMEM ||
           primary == SQLITE_INTERRUPT;
}

// A clause for the middle of a sentence. It tells Missing from everything else, so it suits only
// the two states that prepare goes on to build for.
std::string needed(const WordIndexCheck& check) {
    return check.state == WordIndexCheck::State::Missing ? "its word index, which Words needs, is not made yet"
                                                         : "its word index is out of step and must be made again";
}

// An empty result means that the state could not be read, not that the index is bad.
std::optional<WordIndexCheck> checkedNow(const std::filesystem::path& file) {
    try {
        Connection db(file, Connection::Mode::ReadOnly, task);
        return checkWordIndex(db);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

void WordIndexUse::checkAtStart(const std::filesystem::path& file) {
    known_ = checkedNow(file);
}

WordIndexUse::Outcome WordIndexUse::prepare(const std::filesystem::path& file, QWidget* parent) {
    reason_.clear();
    if (known_ && known_->state == WordIndexCheck::State::Sound && !damaged_)
        return Outcome::Ready;
    Connection db(file, Connection::Mode::ReadWrite, task);
    WordIndexCheck check = checkWordIndex(db);
    // The check can miss a fault that a query ran into, so Sound is not believed here and the
    // index goes on to be rebuilt.
    if (damaged_ && check.state == WordIndexCheck::State::Sound)
        check.state = WordIndexCheck::State::Stale;
    known_ = check;
    switch (check.state) {
    case WordIndexCheck::State::Sound:
        return Outcome::Ready;
    case WordIndexCheck::State::Unavailable:
        return unavailable(check.reason);
    case WordIndexCheck::State::Missing:
    case WordIndexCheck::State::Stale:
        break;
    }
    // SQLite may open a write-protected file read-only although writing was asked for, so the
    // connection itself is asked before a build is begun.
    if (sqlite3_db_readonly(db, "main") == 1)
        return unavailable("Words cannot be used now: the file is read-only, and " + needed(check) + ".");
    // A damage that a query met was told then.
    if (check.state == WordIndexCheck::State::Stale && !damaged_)
        Desktop::current().message(QString::fromStdString(check.reason) +
                                   QStringLiteral(" It is made again now, before the query runs."));
    try {
        // After a cancel damaged_ stays as it was, so a damaged index is not taken for sound at
        // the next use.
        if (!build(db, parent)) {
            known_.reset();
            reason_ = QStringLiteral("The word index was not made, and Words needs it: the next query with Words "
                                     "offers to make it again.");
            return Outcome::Stopped;
        }
    } catch (const DatabaseError& e) {
        known_.reset();
        // Only errors of the file's state become Unavailable; any other goes on to the caller.
        if (!isFileState(e.code()))
            throw;
        return unavailable("Words cannot be used now: " + needed(check) + ", and the file refuses the writes (" +
                           e.message() + "). Another program may hold it locked.");
    }
    // Cleared only once the build has succeeded. The lookup found by the check before the build is
    // carried over.
    damaged_ = false;
    known_ = WordIndexCheck{WordIndexCheck::State::Sound, {}, check.lookup};
    return Outcome::Ready;
}

void WordIndexUse::damaged() {
    damaged_ = true;
    known_.reset();
}

bool WordIndexUse::queryFailed(const std::filesystem::path& file, const std::exception& error) {
    // Forgotten whatever the error was, so even a failure that is not the index's leads to a new
    // check.
    known_.reset();
    const auto* engine = dynamic_cast<const DatabaseError*>(&error);
    if (!engine || isFileState(engine->code()))
        return false;
    const std::optional<WordIndexCheck> check = checkedNow(file);
    const bool stale = check && check->state == WordIndexCheck::State::Stale;
    const std::string& message = engine->message();
    // A fresh check may still find nothing wrong, so the engine's code and message count too.
    // Corruption counts whichever table it was met in.
    const bool ours = stale || (engine->code() & 0xff) == SQLITE_CORRUPT ||
                      message.find(wordIndexTable) != std::string::npos || message.find("fts5") != std::string::npos;
    if (!ours)
        return false;
    damaged();
    Desktop::current().message(
        QString::fromStdString(stale ? check->reason
                                     : "The word index cannot be searched: the engine reports \"" + message + "\".") +
        QStringLiteral(" It is made again at the next query with Words; the other criteria work as before."));
    return true;
}

std::optional<WordsSuggestion> WordIndexUse::foundNothing(const std::filesystem::path& file, const std::string& typed) {
    try {
        Connection db(file, Connection::Mode::ReadOnly, task);
        const WordIndexCheck check = checkWordIndex(db);
        if (check.state == WordIndexCheck::State::Stale) {
            damaged();
            // The empty second part offers no corrected words, as the fault is not in what was
            // typed.
            return WordsSuggestion{check.reason + " It is made again at the next query with Words.", {}};
        }
        if (check.state != WordIndexCheck::State::Sound)
            return std::nullopt;
        // The words are looked up on the connection opened above, which stays open until
        // suggestWords returns.
        return suggestWords(typed, [&](std::string_view word) { return lookUpWord(db, word); });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

WordIndexUse::Outcome WordIndexUse::unavailable(const std::string& reason) {
    reason_ = QString::fromStdString(reason);
    // The setting is tested first: while boxes are off no reason is recorded as shown, so it can
    // still appear once they are turned on. A reason with a different text gets a box of its own.
    if (tellsInBox_ && reported_.insert(reason_).second)
        Desktop::current().message(reason_ + QStringLiteral(" The other criteria work as before; this is not "
                                                            "reported again until the program starts anew."));
    return Outcome::Unavailable;
}

bool WordIndexUse::build(sqlite3* db, QWidget* parent) {
    // Modal to the whole program: no other window writes the file while the build holds it.
    const auto dialog = Desktop::current().progress(parent, {QStringLiteral("Word index"), true, 0});
    // Told after every batch; between batches the user's input reaches the dialog alone.
    const auto tell = [&dialog](std::int64_t done, std::int64_t total) {
        // A total of 0 means that no count is known yet, and the text then leaves it out.
        const QString lines = total > 0 ? QStringLiteral(": %L1 of %L2 lines").arg(done).arg(total) : QString();
        return dialog->tell(QStringLiteral("Making the word index that Words searches, once for this file%1. "
                                           "Cancel leaves the file as it was.")
                                .arg(lines),
                            done, total);
    };
    // Puts the text in the dialog before the first batch is done.
    tell(0, 0);
    // Any result but Built counts as not made, which prepare reports as Stopped; errors arrive
    // there as exceptions.
    return buildWordIndex(db, tell) == WordIndexBuild::Built;
}

} // namespace jov::query
