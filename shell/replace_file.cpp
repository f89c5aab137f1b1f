/*
 * Puts new content in place by renaming a finished temporary file over the old one. The
 * constructor settles the names and finds what stands in the way, the caller writes and closes the
 * temporary file, and commit() renames it. The destructor removes it if that last step was not
 * reached or failed.
 */
#include "shell/replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace jov {

namespace fs = std::filesystem;

ReplacementFile::ReplacementFile(const fs::path& path) : target_(path) {
    std::error_code ec;
    // Renaming onto a link would replace the link itself, so the target becomes the file behind
    // it.
    if (fs::is_symlink(path, ec))
        target_ = fs::weakly_canonical(path, ec);
    temp_ = target_;
    temp_ += ".new-" + std::to_string(::getpid());
    if (fs::is_directory(target_, ec))
        problem_ = "a folder of that name is in the way";
    else if (!fs::is_directory(target_.parent_path(), ec))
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
    if (existed_)
        fs::permissions(temp_, fs::status(target_, ec).permissions(), ec);
    fs::rename(temp_, target_, ec);
    if (ec)
        return ec.message();
    committed_ = true;
    return {};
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
