/*
 * Settles and applies the edits of every task window's written datasets, and turns what stays
 * pending into one question for the user. Failures are collected per dataset instead of ending the
 * pass, so one locked file doesn't hold up the next dataset. writePendingFirst repeats the pass on
 * Retry and gathers the datasets afresh each round. Dropping is a separate call, left to the
 * caller.
 */
#include "shell/pending_writes.h"

#include "db/table_dataset.h"
#include "shell/desktop.h"
#include "shell/task_window.h"

#include <algorithm>
#include <exception>

namespace jov {

namespace {
// Every window's written datasets, each once, in creation order.
std::vector<TableDataset*> writtenDatasets() {
    std::vector<TableDataset*> all;
    for (TaskWindow* w : taskWindows())
        for (TableDataset* ds : w->writtenDatasets())
            if (ds && std::find(all.begin(), all.end(), ds) == all.end())
                all.push_back(ds);
    return all;
}
} // namespace

std::vector<UnwrittenChanges> writeAllPendingChanges() {
    std::vector<UnwrittenChanges> left;
    for (TableDataset* ds : writtenDatasets()) {
        if (!ds->active())
            continue;
        try {
            // Comes before the count: an edit posted here becomes a pending change, which a count
            // taken earlier would miss.
            ds->settleEdit();
            if (ds->pendingCount() > 0)
                ds->applyUpdates();
        } catch (const ChangesNotWrittenError& e) {
            // Everything else of the dataset was written. An edit whose row is gone can never be
            // written and is dropped already: the user is told, and nothing is left to retry for it.
            // What the file refused stays pending, each change named with its reason.
            if (e.gone() > 0)
                reportError(e.only(true));
            // One error can take both branches: with 1 gone and 2 kept, the gone edit is reported
            // and the dataset is still returned. With gone edits alone nothing is added, so the
            // caller sees the dataset as written.
            if (e.kept() > 0)
                left.push_back({ds->name(), ds->pendingCount(), e.only(false).summary()});
        } catch (const std::exception& e) {
            std::size_t n = ds->pendingCount();
            if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)
                ++n; // the edit that could not be posted
            left.push_back({ds->name(), n, e.what()});
        }
    }
    return left;
}

void dropAllPendingChanges() {
    for (TableDataset* ds : writtenDatasets()) {
        // The open edit is cancelled and saving turned off before close(), so that closing finds
        // nothing to write.
        if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)
            ds->cancel();
        ds->setSaveOnClose(false);
        ds->close();
    }
}

std::string changeCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " change" : " changes");
}

std::string unwrittenLine(const UnwrittenChanges& u) {
    // Without a newline, find gives npos and substr keeps the whole reason.
    std::string reason = u.reason.substr(0, u.reason.find('\n'));
    // For dataset "A", "A: locked" becomes "locked", as the returned line puts the name in front
    // itself.
    if (reason.starts_with(u.dataset + ": "))
        reason.erase(0, u.dataset.size() + 2);
    return u.dataset + ": " + changeCount(u.count) + " (" + reason + ")";
}

std::string unwrittenQuestion(const std::vector<UnwrittenChanges>& left, const std::string& ask) {
    std::string text = std::string(unwrittenHeading) + "\n";
    for (const UnwrittenChanges& u : left)
        text += "\n" + unwrittenLine(u);
    return text + "\n\n" + ask;
}

PendingAnswer writePendingFirst(const std::string& ask, bool loseOffered) {
    // The values are positions in answers, so both must keep the same order.
    enum { Retry, Cancel, Lose };
    QStringList answers{QStringLiteral("&Retry"), QStringLiteral("&Cancel")};
    if (loseOffered)
        answers << QStringLiteral("&Lose them");
    for (;;) {
        const std::vector<UnwrittenChanges> left = writeAllPendingChanges();
        if (left.empty())
            return PendingAnswer::Written;
        const int answer =
            Desktop::current().choose(QString::fromStdString(unwrittenQuestion(left, ask)), answers, Cancel);
        if (answer == Retry)
            continue;
        // Anything but an offered Lose counts as Cancelled, so an unexpected answer loses nothing.
        return answer == Lose && loseOffered ? PendingAnswer::Lost : PendingAnswer::Cancelled;
    }
}

std::string lostAtEndMessage(const std::string& dataset, std::size_t count, const std::string& file,
                             const std::string& reason) {
    return dataset + ": " + std::to_string(count) + (count == 1 ? " change was" : " changes were") +
           " not written to " + file + " and will be lost when the program ends.\n" + reason;
}

} // namespace jov
