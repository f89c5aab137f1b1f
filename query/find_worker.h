#pragma once
// The Find window's searches, run on a thread of their own so that typing never waits for them: one
// read-only connection (query/find_run.h), opened at the first request. A new search stops the one
// still running (sqlite3_interrupt) and drops what older searches left waiting; every answer comes
// back on the window's thread with the number of its request, and the window shows the last one
// asked for alone.

#include "query/find_run.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace jov::query {

class FindWorker : public QObject {
    Q_OBJECT
public:
    explicit FindWorker(std::filesystem::path file, QObject* parent = nullptr);
    // Stops what runs and waits for the thread.
    ~FindWorker() override;

    // Each returns the number of its request, counted from 1.
    int search(const FindSearch& search, const FindWords& words, const FindFilterLines& lines);
    // The search again when another connection changed the file since the last search read it;
    // otherwise its answer comes without a result (the one on view stands).
    int searchIfChanged(const FindSearch& search, const FindWords& words, const FindFilterLines& lines);
    // The rows of search of after read; one list of it again for a filter line. Nothing comes once a
    // later search is asked for.
    void more(int of, int read);
    void list(int of, FindList list, const std::string& filterLine);
    // An issue's articles; a later request for contents drops this one.
    int contents(std::int64_t issue);

    // The search asked for last.
    int lastSearch() const;

signals:
    void searched(int request, std::shared_ptr<jov::query::FindResult> result);
    void moreRead(int of, std::shared_ptr<jov::query::FoundRows::Batch> rows);
    void listed(int of, jov::query::FindList list, std::shared_ptr<std::vector<jov::query::FindCount>> counts);
    void contentsRead(int request, std::int64_t issue, std::shared_ptr<jov::query::FoundRows::Batch> rows);
    // A request that failed, but for being stopped, with its error.
    void failed(int request, bool ofSearch, std::exception_ptr error);

private:
    enum class Kind { Search, More, List, Contents };
    struct Job {
        Kind kind = Kind::Search;
        int request = 0; // its own number, or the search's for More and List
        std::function<void(FindRun&)> run;
    };
    // make is given the job's number and returns its work.
    int enqueue(Kind kind, int of, const std::function<std::function<void(FindRun&)>(int request)>& make);
    void loop();
    bool superseded(const Job& job) const; // with mutex_ held
    // Runs f on the window's thread, unless the worker is gone by then.
    void post(std::function<void()> f);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::optional<Job> running_;
    FindRun* run_ = nullptr; // the thread's, once its connection is open
    int nextRequest_ = 1;
    int lastSearch_ = 0;
    int lastContents_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace jov::query
