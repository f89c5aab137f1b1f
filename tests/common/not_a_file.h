#pragma once
// A name that something other than a file holds, as a user's folder may have it: a character device
// where the test runs as root (major 1, minor 3, as /dev/null, so that nothing is lost should a write
// reach it), else a FIFO, which is not a regular file either and which a read would wait on for ever.

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace jov::test {

// Makes the node at path; returns how the program names what stands there.
inline std::string makeNotAFile(const std::filesystem::path& path) {
    if (geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return "is a device, not a file";
    mkfifo(path.c_str(), 0666);
    return "is not a regular file";
}

// Whether the node that makeNotAFile made is still there as it was made.
inline bool stillNotAFile(const std::filesystem::path& path) {
    const auto s = std::filesystem::symlink_status(path);
    return std::filesystem::is_character_file(s) || std::filesystem::is_fifo(s);
}

} // namespace jov::test
