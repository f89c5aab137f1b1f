#pragma once
// The pass that writes every window's pending changes at once: at program end, and before an
// import stages its rows (a new author pending in the authors window already holds its key).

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

// Over the same datasets: closes them without writing, so that what could not be written is
// dropped. For the end of the program, once the user chose to lose it.
void dropAllPendingChanges();

} // namespace jov
