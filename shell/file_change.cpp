#include "shell/file_change.h"

#include "db/daily_backup.h"
#include "db/extras.h"
#include "db/sqlite_query.h"
#include "shell/desktop.h"
#include "shell/pending_writes.h"
#include "shell/task_window.h"
#include "shell/timestamp.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>

namespace jov {

namespace {

// The end of a change's line, "… (change <id>)", and of its "done" and its mark.
constexpr std::string_view ellipsis = "\xE2\x80\xA6"; // U+2026
constexpr std::string_view idOpening = " (change ";

std::string now() {
    return timestampNow().toStdString();
}

std::string withId(const std::string& text, const std::string& id) {
    return text + std::string(idOpening) + id + ")";
}

std::string doneLine(const std::string& id, const std::string& note = {}) {
    return withId(now() + "  " + std::string(ellipsis) + " done" + note, id);
}

std::string notInTheFileLine(const std::string& id, const std::string& why) {
    return withId(now() + "  " + std::string(ellipsis) + " not in the file: " + why, id);
}

// Unique among the changes of every copy of the program: the time, the process and a count.
std::string newChangeId() {
    static std::atomic<unsigned> count{0};
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return std::string(stamp) + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

std::string capitalised(std::string text) {
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

const char* const changesDdl =
    "create table jovapp_file_changes (id text primary key, time text not null, line text not null)";
// Enough for the next start to settle the last changes of several copies of the program.
constexpr int changesKept = 100;

} // namespace

void ChangeRun::logChange(const std::string& heading, const std::vector<std::string>& details) {
    if (!id_.empty())
        throw std::logic_error("logChange: a change has one line of its own");
    id_ = newChangeId();
    ensureExtra(connection_, fileChangesTable, 1, changesDdl);
    const std::string task = connection_.task();
    Query(connection_, "insert into jovapp_file_changes (id, time, line) values (?1, datetime('now', 'localtime'), ?2)",
          task)
        .bind(id_)
        .bind(heading)
        .run();
    Query(connection_,
          "delete from jovapp_file_changes where rowid not in (select rowid from jovapp_file_changes order by rowid "
          "desc limit " +
              std::to_string(changesKept) + ")",
          task)
        .run();
    log_.line(withId(now() + "  " + heading + " " + std::string(ellipsis), id_));
    for (const std::string& line : details)
        log_.line(line);
    log_.flush();
    log_.check();
}

void tellWindowsTheFileChanged() {
    // A copy of the list: a window's refresh must not change what is gone over.
    const std::vector<TaskWindow*> windows = taskWindows();
    for (TaskWindow* w : windows)
        guarded([w] { w->fileChanged(); })();
}

ChangeOutcome changeWholeFile(const FileChange& change) {
    const std::string name = capitalised(change.name);

    // 1. The file holds what the windows hold before rows change under them.
    if (writePendingFirst(name + " waits until they are written. Retry the writes, or cancel " + change.name + "?") !=
        PendingAnswer::Written)
        return ChangeOutcome::Cancelled;

    // The change's connection first: a file that cannot be opened at all stops the change before it
    // asks about its copy.
    auto headed = [&](const std::exception& e) { return std::runtime_error(change.notMade + "\n" + e.what()); };
    std::optional<Connection> connection;
    try {
        connection.emplace(change.database, Connection::Mode::ReadWrite, change.task);
    } catch (const std::exception& e) {
        if (change.notMade.empty())
            throw;
        throw headed(e);
    }

    // 2. The day's copy, before the first change of the day.
    try {
        takeDailyBackup(change.database, change.day.empty() ? localDay() : change.day);
    } catch (const BackupError& e) {
        const QString question = QString::fromStdString(
            "The day's backup copy of " + change.database.string() + " could not be made: " + e.what() +
            "\n\nGo on with " + change.name + " without a backup copy of today, or cancel " + change.name + "?");
        if (Desktop::current().choose(question, {QStringLiteral("&Go on without it"), QStringLiteral("&Cancel")}, 1) !=
            0)
            return ChangeOutcome::Cancelled;
    }

    // 3. and 4. The write lock first, then the log: a change that a lock stops leaves no line.
    std::exception_ptr stopped;
    std::optional<LogWriter> log;
    std::string id;
    bool logFailedBefore = false;
    {
        std::optional<Transaction> transaction;
        std::optional<ChangeRun> run;
        try {
            if (change.prepare)
                change.prepare(*connection);
            transaction.emplace(*connection, Transaction::Kind::Immediate);
            log.emplace(change.log, change.logMode, change.logWhat, change.logHanding);
            log->check();
            run.emplace(*connection, *log);
            stopped = change.operation(*run);
            id = run->changeId();
            // What the log could not take before the commit, the operation knew of (the change's own
            // line unmakes the change; an operation that ends early says so in its error).
            logFailedBefore = log->failed();
            transaction->commit();
        } catch (const std::exception& e) {
            transaction.reset(); // taken back before its log says so
            if (log && !log->failed()) {
                if (run && !run->changeId().empty())
                    log->line(notInTheFileLine(run->changeId(), firstLine(e.what())));
                else if (!change.rolledBackLine.empty() && log->wroteAnything())
                    log->line(change.rolledBackLine);
            }
            if (log)
                log->finish();
            if (change.notMade.empty())
                throw;
            throw headed(e);
        }
    }

    connection.reset();
    // After the commit: the change is in the file, whatever the log says now.
    if (!id.empty()) {
        log->line(doneLine(id));
        log->flush();
    }
    if (!stopped && change.committedLine)
        log->line(change.committedLine());
    log->finish();
    // 5.
    tellWindowsTheFileChanged();
    if (log->failed() && !(stopped && logFailedBefore)) {
        std::string text = log->message() + "\n" + name + " is in the file all the same.";
        if (stopped) {
            try {
                std::rethrow_exception(stopped);
            } catch (const std::exception& e) {
                text = std::string(e.what()) + "\n\n" + text;
            }
        }
        throw LogError(text);
    }
    if (stopped)
        std::rethrow_exception(stopped);
    return ChangeOutcome::Made;
}

namespace {

// The lines of the end of a log: a change line left without its "done" lies near the end, since
// every start settles the ones before.
std::vector<std::string> lastLines(const std::filesystem::path& path) {
    constexpr std::streamoff tail = 1 << 20;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    if (!in)
        return lines;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff from = size > tail ? size - tail : 0;
    in.seekg(from);
    std::string line;
    bool first = from > 0; // a line cut by the tail is no line
    while (std::getline(in, line)) {
        if (first) {
            first = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct Unfinished {
    std::filesystem::path log;
    std::string line; // the change's line, without its id
    std::string id;
};

// Whether the file holds the change's id: nullopt when that cannot be read.
std::optional<bool> fileHolds(const std::filesystem::path& database, const std::string& id, std::string& why) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(database, ec)) {
            why = database.string() + " is not there";
            return std::nullopt;
        }
        Connection c(database, Connection::Mode::ReadOnly, "The changes left unfinished");
        if (!Query(c, "select 1 from main.sqlite_schema where type = 'table' and name = 'jovapp_file_changes'",
                   c.task())
                 .step())
            return false;
        Query q(c, "select 1 from jovapp_file_changes where id = ?1", c.task());
        q.bind(id);
        return q.step();
    } catch (const std::exception& e) {
        why = e.what();
        return std::nullopt;
    }
}

} // namespace

std::string settleUnfinishedChanges(const std::filesystem::path& database,
                                    const std::vector<std::filesystem::path>& logs) {
    std::vector<Unfinished> open;
    for (const std::filesystem::path& log : logs) {
        std::vector<Unfinished> begun;
        std::set<std::string> settled;
        for (const std::string& line : lastLines(log)) {
            if (!line.ends_with(")"))
                continue;
            const std::size_t at = line.rfind(idOpening);
            if (at == std::string::npos)
                continue;
            const std::string id = line.substr(at + idOpening.size(), line.size() - 1 - at - idOpening.size());
            const std::string text = line.substr(0, at);
            if (id.empty() || id.find(' ') != std::string::npos)
                continue;
            if (text.ends_with(" " + std::string(ellipsis)))
                begun.push_back({log, text, id});
            else if (text.find("  " + std::string(ellipsis) + " ") != std::string::npos)
                settled.insert(id);
        }
        for (Unfinished& u : begun)
            if (!settled.contains(u.id))
                open.push_back(std::move(u));
    }
    std::string notInFile, unknown;
    for (const Unfinished& u : open) {
        std::string why;
        const std::optional<bool> holds = fileHolds(database, u.id, why);
        if (!holds) {
            // Not marked: told again at the next start, when the file may be readable.
            unknown += "\n\n" + u.line + "\n(in " + u.log.string() + "): " + why;
            continue;
        }
        LogWriter log(u.log, LogWriter::Mode::Append, "the log");
        if (*holds) {
            // The program ended between the commit and its "done": the change is whole in the file.
            log.line(doneLine(u.id, ", as the file holds it"));
            log.finish();
            continue;
        }
        log.line(notInTheFileLine(u.id, "the program ended before the change was written, and the file does not "
                                        "hold it"));
        log.finish();
        notInFile += "\n\n" + u.line + "\n(in " + u.log.string() + ")";
        if (log.failed())
            notInFile += "\n" + log.message();
    }
    std::string told;
    if (!notInFile.empty())
        told = "The program ended during a change to the whole file, before the change was written: the file " +
               database.string() +
               " does not hold it, and is as it was before it. Its line in the log is marked so:" + notInFile;
    if (!unknown.empty())
        told += std::string(told.empty() ? "" : "\n\n") +
                "The program ended during a change to the whole file, and whether the file holds it cannot be "
                "told now:" +
                unknown;
    return told;
}

} // namespace jov
