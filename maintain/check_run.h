#pragma once
// The checks of the index run on a thread of their own, on a read-only connection of their own, so
// that the window waiting for them stays responsive and can stop them: it asks now and then whether
// they are done and which step runs, and stops them on the user's Cancel. Plain C++.

#include "maintain/index_checks.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace jov::maintain {

struct CheckOutcome {
    std::vector<Finding> findings; // those that no mark "Not a mistake" holds
    std::size_t marked = 0;        // the findings left out for their marks
    bool stopped = false;          // stopped by stop() before the end: no findings
    std::chrono::milliseconds took{0};
};

class CheckRun {
public:
    // Starts the run on file.
    explicit CheckRun(std::filesystem::path file);
    // Stops the run when it is not done, and waits for its thread.
    ~CheckRun();
    CheckRun(const CheckRun&) = delete;
    CheckRun& operator=(const CheckRun&) = delete;

    // Waits at most for the time given; true once the run is done.
    bool wait(std::chrono::milliseconds atMost);
    // The step of checkSteps() running now.
    std::size_t step() const;
    // Stops the run: the statement running now is interrupted, and no other step begins.
    void stop();
    // Once done: what the run found. Throws what stopped it otherwise (the file missing, not an
    // index, held by another program longer than the busy timeout).
    CheckOutcome outcome();

private:
    void work();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::condition_variable doneSignal_;
    bool done_ = false;
    bool stopRequested_ = false;
    std::size_t step_ = 0;
    sqlite3* db_ = nullptr; // while the run's connection is open, for stop()
    CheckOutcome outcome_;
    std::exception_ptr error_;
    std::thread thread_;
};

} // namespace jov::maintain
