#include "shell/replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace jov {

namespace fs = std::filesystem;

std::string replaceFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(path, ec))
        target = fs::weakly_canonical(path, ec);
    if (fs::is_directory(target, ec))
        return "a folder of that name is in the way";
    if (!fs::is_directory(target.parent_path(), ec))
        return "its folder does not exist";
    const bool existed = fs::exists(target, ec);
    if (existed && ::access(target.c_str(), W_OK) != 0)
        return "the file is read-only";
    fs::path temp = target;
    temp += ".new-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return std::strerror(errno);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            const std::string reason = std::strerror(errno);
            fs::remove(temp, ec);
            return reason;
        }
    }
    if (existed)
        fs::permissions(temp, fs::status(target, ec).permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ec.message();
    }
    return {};
}

} // namespace jov
