#include "query/word_index_use.h"

#include "db/database_error.h"
#include "shell/desktop.h"

#include <sqlite3.h>

namespace jov::query {

namespace {

// A connection of the word index's own, closed when it goes.
struct Connection {
    sqlite3* p = nullptr;
    explicit Connection(const std::filesystem::path& file) {
        const int rc = sqlite3_open_v2(file.c_str(), &p, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message =
                (p ? sqlite3_errmsg(p) : sqlite3_errstr(rc)) + std::string(": ") + file.string();
            sqlite3_close(p);
            throw DatabaseError(std::string(wordIndexTable), rc, message);
        }
        // Another program's brief lock is waited out, as the datasets wait it out.
        sqlite3_busy_timeout(p, 2000);
    }
    ~Connection() { sqlite3_close(p); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

bool refusesWrites(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_READONLY || primary == SQLITE_PERM ||
           primary == SQLITE_CANTOPEN;
}

std::string needed(const WordIndexCheck& check) {
    return check.state == WordIndexCheck::State::Missing ? "its word index, which Words needs, is not made yet"
                                                         : "its word index is out of step and must be made again";
}

} // namespace

void WordIndexUse::checkAtStart(const std::filesystem::path& file) {
    known_.reset();
    try {
        Connection db(file);
        known_ = checkWordIndex(db.p);
    } catch (...) {
        // Looked at again when Words is used; the start goes on whatever the file holds.
    }
}

WordIndexUse::Outcome WordIndexUse::prepare(const std::filesystem::path& file, QWidget* parent) {
    reason_.clear();
    if (known_ && known_->state == WordIndexCheck::State::Sound)
        return Outcome::Ready;
    Connection db(file);
    const WordIndexCheck check = checkWordIndex(db.p);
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
    if (sqlite3_db_readonly(db.p, "main") == 1)
        return unavailable("Words cannot be used now: the file is read-only, and " + needed(check) + ".");
    if (check.state == WordIndexCheck::State::Stale)
        Desktop::current().message(QString::fromStdString(check.reason) +
                                   QStringLiteral(" It is made again now, before the query runs."));
    try {
        if (!build(db.p, parent)) {
            known_.reset();
            reason_ = QStringLiteral("The word index was not made, and Words needs it: the next query with Words "
                                     "offers to make it again.");
            return Outcome::Stopped;
        }
    } catch (const DatabaseError& e) {
        known_.reset();
        if (!refusesWrites(e.code()))
            throw;
        return unavailable("Words cannot be used now: " + needed(check) + ", and the file refuses the writes (" +
                           e.message() + "). Another program may hold it locked.");
    }
    known_ = WordIndexCheck{WordIndexCheck::State::Sound, {}, check.lookup};
    return Outcome::Ready;
}

WordIndexUse::Outcome WordIndexUse::unavailable(const std::string& reason) {
    reason_ = QString::fromStdString(reason);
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
        const QString lines = total > 0 ? QStringLiteral(": %L1 of %L2 lines").arg(done).arg(total) : QString();
        return dialog->tell(QStringLiteral("Making the word index that Words searches, once for this file%1. "
                                           "Cancel leaves the file as it was.")
                                .arg(lines),
                            done, total);
    };
    tell(0, 0);
    return buildWordIndex(db, tell) == WordIndexBuild::Built;
}

} // namespace jov::query
