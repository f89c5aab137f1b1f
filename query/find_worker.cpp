/*
 * Runs searches, further rows, list counts and issue contents one at a time on a thread of its
 * own, so callers never wait for the database. Each request passes through enqueue(), which
 * numbers it, drops what it makes stale and interrupts a stale job already running. loop() takes
 * jobs in order against one FindRun, and post() carries each answer back to this object's thread
 * as a signal with its request number. The queue, the latest numbers and the pointer to the run
 * are shared under mutex_.
 */
#include "query/find_worker.h"

#include <sqlite3.h>

#include <QMetaObject>

namespace jov::query {

// The thread starts in the member list and loop() uses the other members at once, so they must be
// declared before thread_.
FindWorker::FindWorker(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)), thread_([this] { loop(); }) {}

FindWorker::~FindWorker() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
        if (run_)
            run_->interrupt();
    }
    // mutex_ is released by now: loop() needs it to see stop_ and finish, or join() would wait
    // forever.
    wake_.notify_all();
    thread_.join();
}

int FindWorker::lastSearch() const {
    const std::lock_guard lock(mutex_);
    return lastSearch_;
}

// Call with mutex_ held. More and List jobs carry their search's number, so a new search makes
// them stale too, while contents and searches leave each other alone.
bool FindWorker::superseded(const Job& job) const {
    if (stop_)
        return true;
    return job.kind == Kind::Contents ? job.request != lastContents_ : job.request != lastSearch_;
}

// Searches and contents draw from one counter: after search 5 and contents 6, more(5) is still
// accepted; search 7 then drops whatever waits for 5, but not contents 6.
int FindWorker::enqueue(Kind kind, int of, const std::function<std::function<void(FindRun&)>(int request)>& make) {
    int request = of;
    {
        const std::lock_guard lock(mutex_);
        if (kind == Kind::Search || kind == Kind::Contents) {
            request = nextRequest_++;
            (kind == Kind::Search ? lastSearch_ : lastContents_) = request;
        } else if (of != lastSearch_) {
            return of;
        }
        // What waits for an older search (or older contents) is of no use any more.
        std::erase_if(jobs_, [this](const Job& j) { return superseded(j); });
        jobs_.push_back(Job{kind, request, make(request)});
        if (running_ && superseded(*running_) && run_)
            run_->interrupt();
    }
    wake_.notify_one();
    return request;
}

void FindWorker::post(std::function<void()> f) {
    // Queued, so a signal can arrive after a newer request was made; receivers must compare its
    // number.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

int FindWorker::search(const FindSearch& search, const FindWords& words, const FindFilterLines& lines) {
    return enqueue(Kind::Search, 0, [&](int request) {
        return [this, request, search, words, lines](FindRun& run) {
            auto result = std::make_shared<FindResult>(run.search(search, words, lines));
            post([this, request, result] { emit searched(request, result); });
        };
    });
}

int FindWorker::searchIfChanged(const FindSearch& search, const FindWords& words, const FindFilterLines& lines) {
    return enqueue(Kind::Search, 0, [&](int request) {
        return [this, request, search, words, lines](FindRun& run) {
            std::shared_ptr<FindResult> result;
            // An unchanged file gives a null result, yet the request has a new number, which later
            // more() and list() calls must use.
            if (run.changedSinceSearch())
                result = std::make_shared<FindResult>(run.search(search, words, lines));
            post([this, request, result] { emit searched(request, result); });
        };
    });
}

void FindWorker::more(int of, int read) {
    enqueue(Kind::More, of, [&](int) {
        return [this, of, read](FindRun& run) {
            auto rows = std::make_shared<FoundRows::Batch>(run.moreRows(read));
            post([this, of, rows] { emit moreRead(of, rows); });
        };
    });
}

void FindWorker::list(int of, FindList list, const std::string& filterLine) {
    enqueue(Kind::List, of, [&](int) {
        return [this, of, list, filterLine](FindRun& run) {
            auto counts = std::make_shared<std::vector<FindCount>>(run.list(list, filterLine));
            post([this, of, list, counts] { emit listed(of, list, counts); });
        };
    });
}

int FindWorker::contents(std::int64_t issue) {
    return enqueue(Kind::Contents, 0, [&](int request) {
        return [this, request, issue](FindRun& run) {
            auto rows = std::make_shared<FoundRows::Batch>(run.contents(issue));
            post([this, request, issue, rows] { emit contentsRead(request, issue, rows); });
        };
    });
}

void FindWorker::loop() {
    std::optional<FindRun> run;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = Job{job.kind, job.request, {}};
        }
        const bool ofSearch = job.kind != Kind::Contents;
        auto fail = [&](std::exception_ptr error) {
            post([this, request = job.request, ofSearch, error] { emit failed(request, ofSearch, error); });
        };
        try {
            if (!run) {
                // If opening throws, run stays empty: this job reports the failure and the next
                // one tries to open again.
                run.emplace(file_);
                run->setStopCheck([this] {
                    const std::lock_guard lock(mutex_);
                    return running_ && superseded(*running_);
                });
                const std::lock_guard lock(mutex_);
                run_ = &*run;
            }
            for (;;) {
                try {
                    job.run(*run);
                    break;
                } catch (const DatabaseError& e) {
                    // The low byte is the primary SQLite code, so extended interrupt codes count
                    // too; other errors go to failed.
                    if ((e.code() & 0xff) != SQLITE_INTERRUPT)
                        throw;
                    // An interrupt meant for the work before this one may reach this one: it runs again
                    // while it is still the one asked for.
                    const std::lock_guard lock(mutex_);
                    if (superseded(job))
                        break;
                }
            }
        } catch (...) {
            fail(std::current_exception());
        }
        const std::lock_guard lock(mutex_);
        running_.reset();
    }
    {
        const std::lock_guard lock(mutex_);
        // Cleared under the lock before the run is destroyed, so that no interrupt reaches a dead
        // object.
        run_ = nullptr;
    }
    run.reset();
}

} // namespace jov::query
