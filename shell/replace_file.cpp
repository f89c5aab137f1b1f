#include "shell/replace_file.h"

#include "db/log_writer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

namespace jov {

namespace fs = std::filesystem;

namespace {

// The folder a file's name stands in: a bare name stands in the working directory.
fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The process id at the end of a temporary file's name, or 0 when the name is not one of ours.
pid_t processOfTemporary(const std::string& name) {
    const std::size_t mark = name.rfind(temporaryMark);
    if (name.size() < 2 || name.front() != '.' || mark == std::string::npos || mark < 2)
        return 0;
    const char* first = name.data() + mark + temporaryMark.size();
    const char* last = name.data() + name.size();
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(first, last, pid);
    return ec == std::errc() && end == last && first != last && pid > 0 ? pid : 0;
}

bool processRuns(pid_t pid) {
    // A process of another user answers EPERM: it runs.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

ReplacementFile::ReplacementFile(const fs::path& path) : target_(path) {
    std::error_code ec;
    // A rename would put the new file in the place of a device, a folder or a link that leads
    // nowhere: such a name is refused before anything is written.
    if (std::string reason = notAFileReason(path); !reason.empty()) {
        problem_ = path.filename().string() + " " + reason;
        nameInTheWay_ = true;
        return;
    }
    if (fs::is_symlink(path, ec))
        target_ = fs::canonical(path, ec);
    temp_ = folderOf(target_) /
            ("." + target_.filename().string() + std::string(temporaryMark) + std::to_string(::getpid()));
    // A temporary file of that name is an earlier process's of the same id: never written through.
    fs::remove(temp_, ec);
    if (!fs::is_directory(folderOf(target_), ec))
        problem_ = "its folder does not exist";
    else if ((existed_ = fs::exists(target_, ec)) && ::access(target_.c_str(), W_OK) != 0)
        problem_ = "the file is read-only";
}

ReplacementFile::~ReplacementFile() {
    if (committed_ || !problem_.empty())
        return;
    std::error_code ignored;
    fs::remove(temp_, ignored);
}

std::string ReplacementFile::commit() {
    if (!problem_.empty())
        return problem_;
    std::error_code ec;
    // Something else may have taken the name while the content was written.
    if (std::string reason = notAFileReason(target_); !reason.empty()) {
        nameInTheWay_ = true;
        return target_.filename().string() + " " + reason;
    }
    if (existed_)
        fs::permissions(temp_, fs::status(target_, ec).permissions(), ec);
    fs::rename(temp_, target_, ec);
    if (ec)
        return ec.message();
    committed_ = true;
    return {};
}

int removeLeftoverTemporaries(const fs::path& folder, std::chrono::seconds olderThan) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        const pid_t pid = processOfTemporary(file.filename().string());
        std::error_code e;
        if (pid == 0 || pid == ::getpid() || !it->is_regular_file(e) || it->is_symlink(e))
            continue;
        const auto changed = fs::last_write_time(file, e);
        if (e || now - changed < olderThan || processRuns(pid))
            continue;
        removed += fs::remove(file, e) ? 1 : 0;
    }
    return removed;
}

std::string replaceFile(const fs::path& path, const std::string& bytes) {
    ReplacementFile file(path);
    if (!file.problem().empty())
        return file.problem();
    std::ofstream out(file.temporaryPath(), std::ios::binary | std::ios::trunc);
    if (!out)
        return std::strerror(errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check brings a full disk to light while the old file is still in place.
    out.flush();
    if (!out)
        return std::strerror(errno);
    out.close();
    return file.commit();
}

} // namespace jov
