/*
 * Sends log text to a C stdio stream until the first failure, which is kept for the caller to ask
 * about. The constructor chooses and opens the file, write() and line() fill it, and finish()
 * closes it and, for a rewritten log, renames it into place. That rename is why notAFileReason()
 * is asked first, on both names. Once failure_ is set, writes and the rename are skipped, so the
 * earlier log keeps its name.
 */
#include "db/log_writer.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace jov {

PathKind pathKind(const std::filesystem::path& path) {
    std::error_code ec;
    const auto link = std::filesystem::symlink_status(path, ec);
    // The link itself is examined first, so that a dangling link is not taken for an empty place.
    // A path that cannot be examined ends here too, leaving fopen to report why.
    if (ec || !std::filesystem::exists(link))
        return PathKind::FileOrNothing;
    const auto target = std::filesystem::status(path, ec);
    // A dangling link, or a loop of links.
    if ((ec || !std::filesystem::exists(target)) && std::filesystem::is_symlink(link))
        return PathKind::LinkToNowhere;
    if (ec || !std::filesystem::exists(target) || std::filesystem::is_regular_file(target))
        return PathKind::FileOrNothing;
    if (std::filesystem::is_directory(target))
        return PathKind::Folder;
    if (std::filesystem::is_character_file(target) || std::filesystem::is_block_file(target))
        return PathKind::Device;
    return PathKind::OtherSpecial;
}

std::string notAFileReason(const std::filesystem::path& path) {
    switch (pathKind(path)) {
    case PathKind::FileOrNothing:
        return {};
    case PathKind::Folder:
        return "is a folder, not a file";
    case PathKind::Device:
        return "is a device, not a file";
    case PathKind::LinkToNowhere:
        return "is a link that leads nowhere";
    case PathKind::OtherSpecial:
        break;
    }
    return "is not a regular file";
}

LogWriter::LogWriter(std::filesystem::path path, Mode mode, std::string what, Handing handing)
    : path_(std::move(path)), mode_(mode), what_(std::move(what)), handing_(handing) {
    written_ = path_;
    if (mode_ == Mode::Rewrite)
        written_ += std::string(partSuffix);
    std::error_code ec;
    // Asked before fopen, which creates the file; afterwards the destructor could not tell a new
    // log from an old one.
    existed_ = std::filesystem::exists(path_, ec);
    // A log that is rewritten takes its name by a rename, which would put a file in the place of a
    // device or a folder that stands there: such a place is refused before anything is written. An
    // appended log is only written to, and the system says why it cannot be.
    if (mode_ == Mode::Rewrite) {
        if (std::string reason = notAFileReason(path_); !reason.empty()) {
            fail(reason);
            return;
        }
        if (std::string reason = notAFileReason(written_); !reason.empty()) {
            fail(written_.filename().string() + " " + reason);
            return;
        }
    }
    // "wb" empties a .part left by an earlier run.
    file_ = std::fopen(written_.c_str(), mode_ == Mode::Append ? "ab" : "wb");
    if (!file_)
        fail("could not be opened", errno);
    else if (handing_ == Handing::InPieces)
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

LogWriter::~LogWriter() {
    if (!file_)
        return;
    std::fclose(file_);
    if (mode_ == Mode::Append && !existed_ && !wrote_) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

void LogWriter::write(std::string_view text) {
    wrote_ = true;
    if (failed() || !file_)
        return;
    // Cleared so that an errno left by an earlier call is not reported as the reason.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        (handing_ == Handing::EachWrite && std::fflush(file_) != 0))
        fail("could not be written", errno);
}

void LogWriter::flush() {
    if (failed() || !file_)
        return;
    errno = 0;
    if (std::fflush(file_) != 0)
        fail("could not be written", errno);
}

void LogWriter::line(std::string_view text) {
    // Joined into one write(), so that EachWrite flushes once for the line.
    std::string l(text);
    l += "\r\n";
    write(l);
}

void LogWriter::finish() {
    if (finished_)
        return;
    finished_ = true;
    // With file_ null, the destructor does not close the stream again and later writes do nothing.
    std::FILE* f = std::exchange(file_, nullptr);
    if (f) {
        errno = 0;
        if (std::fclose(f) != 0 && !failed())
            fail("could not be written", errno);
    }
    // Comes after the close, because fclose still writes buffered text and a full disk may show
    // only there.
    if (mode_ == Mode::Rewrite && !failed()) {
        std::error_code ec;
        std::filesystem::rename(written_, path_, ec);
        if (ec)
            fail("could not take its name from " + written_.filename().string() + ": " + ec.message());
    }
}

std::string LogWriter::message() const {
    if (!failed())
        return {};
    return "Cannot write " + what_ + " " + path_.string() + ": it " + failure_;
}

void LogWriter::check() const {
    if (failed())
        throw LogError(message());
}

void LogWriter::fail(const char* what, int error) {
    fail(std::string(what) + ": " + (error ? std::strerror(error) : "the system gave no reason"));
}

void LogWriter::fail(const std::string& text) {
    // Later failures often follow from the first, so they do not replace its reason.
    if (failure_.empty())
        failure_ = text;
}

} // namespace jov
