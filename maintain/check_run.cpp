/*
 * Runs the index checks on a thread of its own, over a read-only connection. work publishes its
 * progress and its connection under mutex_, and at the end the outcome or the error together with
 * done_. Callers poll with wait and step, may call stop, and collect the result with outcome,
 * which blocks until done_ is set.
 */
#include "maintain/check_run.h"

#include "db/connection.h"
#include "maintain/check_marks.h"

#include <sqlite3.h>

#include <utility>

namespace jov::maintain {

CheckRun::CheckRun(std::filesystem::path file) : file_(std::move(file)) {
    // Started in the body, when the members that work uses have been constructed.
    thread_ = std::thread([this] { work(); });
}

// The thread uses this object's members, so it must end before they go; stop shortens the wait.
CheckRun::~CheckRun() {
    stop();
    if (thread_.joinable())
        thread_.join();
}

void CheckRun::work() {
    const auto began = std::chrono::steady_clock::now();
    CheckOutcome outcome;
    std::exception_ptr error;
    try {
        Connection c(file_, Connection::Mode::ReadOnly, checkTask);
        {
            std::lock_guard lock(mutex_);
            db_ = c.get();
        }
        // The connection is given back before it closes, so that stop() never reaches a closed one.
        struct Forget {
            CheckRun& run;
            ~Forget() {
                std::lock_guard lock(run.mutex_);
                run.db_ = nullptr;
            }
        } forget{*this};
        bool stopped = false;
        std::vector<Finding> found = runChecks(
            c,
            [this](std::size_t i) {
                // Returning false asks runChecks to stop, which covers a stop that falls between
                // statements, where an interrupt has nothing to cut short.
                std::lock_guard lock(mutex_);
                step_ = i;
                return !stopRequested_;
            },
            &stopped);
        outcome.stopped = stopped;
        if (!stopped)
            outcome.findings = unmarked(std::move(found), CheckMarks::read(c), outcome.marked);
    } catch (...) {
        error = std::current_exception();
    }
    // Held to the end, so a stop request comes either before this test and counts, or after done_
    // and changes nothing.
    std::lock_guard lock(mutex_);
    // A statement that stop() interrupted fails: that is the stop, not an error.
    if (stopRequested_) {
        outcome = {};
        outcome.stopped = true;
        error = nullptr;
    }
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    outcome_ = std::move(outcome);
    error_ = error;
    done_ = true;
    doneSignal_.notify_all();
}

bool CheckRun::wait(std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex_);
    // False means the time ran out with the run still going; the condition also guards against
    // spurious wakeups.
    return doneSignal_.wait_for(lock, atMost, [this] { return done_; });
}

std::size_t CheckRun::step() const {
    std::lock_guard lock(mutex_);
    return step_;
}

void CheckRun::stop() {
    std::lock_guard lock(mutex_);
    if (done_)
        return;
    stopRequested_ = true;
    if (db_)
        sqlite3_interrupt(db_);
}

// Rethrows the thread's exception in the caller. The result is moved out, so it should be
// collected once.
CheckOutcome CheckRun::outcome() {
    std::unique_lock lock(mutex_);
    doneSignal_.wait(lock, [this] { return done_; });
    if (error_)
        std::rethrow_exception(error_);
    return std::move(outcome_);
}

} // namespace jov::maintain
