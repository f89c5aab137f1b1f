#pragma once
// The one writer of the program's logs: the query log, the import log, the undo's line and the merge
// log. Lines end with CR LF; each write is handed to the system at once, so what a killed program had
// written is in the file; a log of many lines (the import's, a line for each staged row) may instead
// hand them over in large pieces and at flush(). Plain C++: the path goes to the system as the file
// system's own bytes.
//
// Appending keeps what the log held. Rewriting writes the new log as NAME.part beside it and gives it
// its own name at finish(), so that a log that must never be half-true (the import's) is either the
// whole new one or the old one, and a killed run leaves its .part behind for the next start to find.
//
// Nothing here throws while writing: the first failure is kept with the system's reason, for the
// caller to report (or throw with check()), and nothing is written after it.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jov {

// A log that could not be written; its text names the log, the file and the reason.
class LogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LogWriter {
public:
    enum class Mode { Append, Rewrite };
    // When the text goes to the system: at each write, or in large pieces and at flush() and finish().
    enum class Handing { EachWrite, InPieces };

    // what names the log in messages ("the import log"). The file is opened at once; for a rewritten
    // log, a path that is in the way (a folder, a device, a link that leads nowhere) fails here, before
    // anything is written.
    LogWriter(std::filesystem::path path, Mode mode, std::string what, Handing handing = Handing::EachWrite);
    // An appended log that nothing was written to and that did not exist before is removed again; a
    // rewritten log that was not finished keeps its .part.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Where the text goes until finish(): NAME.part when rewriting, else the log itself.
    const std::filesystem::path& writtenPath() const { return written_; }

    // The text as it is.
    void write(std::string_view text);
    // The text and CR LF.
    void line(std::string_view text);
    // Hands what is written so far to the system, so that a failure shows now.
    void flush();
    // Closes the log; a rewritten one takes its own name. What could not be stored is a failure too.
    void finish();

    // Whether anything was handed to write() or line(), written or not.
    bool wroteAnything() const { return wrote_; }
    bool failed() const { return !failure_.empty(); }
    // What failed and the system's reason ("could not be opened: Is a directory"); empty while all is well.
    const std::string& failure() const { return failure_; }
    // "Cannot write the import log /x/ins_xls_JOV_idx.log: No space left on device"; empty while all is well.
    std::string message() const;
    // Throws LogError with message() when something failed.
    void check() const;

    // The suffix of a log being rewritten.
    static constexpr std::string_view partSuffix = ".part";

private:
    void fail(const char* what, int error);
    void fail(const std::string& text);

    std::filesystem::path path_;
    std::filesystem::path written_;
    Mode mode_;
    std::string what_;
    Handing handing_;
    std::FILE* file_ = nullptr;
    bool existed_ = false;
    bool wrote_ = false;
    bool finished_ = false;
    std::string failure_;
};

// What stands at a path where a file of the program's is to be: nothing yet or a regular file (or a
// link to one), or something else in the way.
enum class PathKind { FileOrNothing, Folder, Device, LinkToNowhere, OtherSpecial };
PathKind pathKind(const std::filesystem::path& path);

// Why path cannot take a log or a file of the program's: "is a folder", "is a device, not a file",
// "is a link that leads nowhere"; empty when it is a regular file, a link to one, or nothing yet.
std::string notAFileReason(const std::filesystem::path& path);

} // namespace jov
