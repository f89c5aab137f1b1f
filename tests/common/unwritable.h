#pragma once
// A file or a folder that the tests' own user cannot write, root included.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jov::test {

// Keeps everyone from writing a file, or making files in a folder, for as long as it lives. An
// ordinary user is kept out by the write bits; root, whom the bits do not stop, by the immutable
// attribute, which leaves the files inside a folder writable. why says what failed when neither
// could be set.
class Unwritable {
public:
    explicit Unwritable(const std::filesystem::path& folder) : folder_(folder) {
        if (geteuid() != 0) {
            bits_ = std::filesystem::status(folder).permissions();
            std::filesystem::permissions(folder,
                                         std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
            made_ = true;
            return;
        }
        fd_ = open(folder.c_str(), O_RDONLY);
        int flags = 0;
        if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) {
            why_ = std::string("cannot read the attributes: ") + std::strerror(errno);
            return;
        }
        flags |= FS_IMMUTABLE_FL;
        if (ioctl(fd_, FS_IOC_SETFLAGS, &flags) != 0) {
            why_ = std::string("cannot set the immutable attribute: ") + std::strerror(errno);
            return;
        }
        made_ = true;
    }
    ~Unwritable() {
        if (made_ && fd_ >= 0) {
            int flags = 0;
            if (ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        } else if (made_) {
            std::filesystem::permissions(folder_, bits_);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool made() const { return made_; }
    const std::string& why() const { return why_; }

private:
    std::filesystem::path folder_;
    std::filesystem::perms bits_{};
    int fd_ = -1;
    bool made_ = false;
    std::string why_;
};

} // namespace jov::test
