#pragma once
// The pass that writes every window's pending changes at once: at program end, and as the first
// step of every change to the whole file (shell/file_change.h), so that the file holds what the
// windows hold before rows change under them; and the one question asked when some cannot be.

#include <cstddef>
#include <string>
#include <vector>

namespace jov {

struct UnwrittenChanges {
    std::string dataset; // its name, "Sqlite3DS_authors"
    std::size_t count;   // the changes still pending
    std::string reason;  // the error that stopped them
};

// Over every task window's written datasets, in creation order: posts a modified edit in
// progress (cancels an unmodified one), then writes the pending changes. A change that cannot be
// written keeps only itself pending: the dataset's other changes, and the other datasets, are still
// written; a dataset whose file fails (locked) keeps its changes and its edit. Edits whose rows
// another program deleted can never be written: they are reported through the error report and not
// returned. Returns what is left unwritten.
std::vector<UnwrittenChanges> writeAllPendingChanges();

// "1 change", "3 changes": how every text about unwritten changes counts them.
std::string changeCount(std::size_t n);

// One dataset's unwritten changes on one line: «Sqlite3DS_authors: 2 changes (<reason>)», the
// reason's first line without the dataset's name that begins it.
std::string unwrittenLine(const UnwrittenChanges& u);

// The error of a dataset that could not write its changes as its window closes at the end:
// «<dataset>: 2 changes were not written to <file> and will be lost when the program ends.» and
// the reason on the next line.
std::string lostAtEndMessage(const std::string& dataset, std::size_t count, const std::string& file,
                             const std::string& reason);

// The heading of every text about changes that could not be written.
inline constexpr const char* unwrittenHeading = "These changes could not be written to the database file:";

// The question: the heading, one unwrittenLine a dataset, and then ask, the sentence that says what
// waits and what the answers do.
std::string unwrittenQuestion(const std::vector<UnwrittenChanges>& left, const std::string& ask);

// What the user chose when some changes could not be written.
enum class PendingAnswer {
    Written,   // everything is written (at once, or after a retry)
    Cancelled, // "&Cancel": what waited is not done
    Lost,      // "&Lose them" (offered at program end only): what could not be written is dropped
};

// Writes every pending change; while some cannot be, asks the one question, with the answers
// "&Retry" and "&Cancel", and "&Lose them" where loseOffered. Lost: the caller drops them
// (dropAllPendingChanges); nothing is dropped here.
PendingAnswer writePendingFirst(const std::string& ask, bool loseOffered = false);

// Over the same datasets: closes them without writing, so that what could not be written is
// dropped. For the end of the program, once the user chose to lose it.
void dropAllPendingChanges();

} // namespace jov
