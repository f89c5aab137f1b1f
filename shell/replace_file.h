#pragma once
// Replacing a file's content at once: the new content goes to a file beside it, which then takes
// its name, so that a failed write leaves the old file whole.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace jov {

// The new content of a file, written under a temporary name beside it (through a link, beside the
// file it names) and given the file's name by commit(). Until then the old file stays as it was;
// a replacement that is not committed removes its temporary file when it goes.
//
// The temporary file is named ".NAME.jovapp-tmp-PID" (the process's id), so that one a killed
// program left behind is known for what it is: see removeLeftoverTemporaries.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::filesystem::path& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Why the file cannot be replaced at all, found before anything is written; empty when it can.
    // What stands at its name and is not a file ("r.csv is a device, not a file", "r.csv is a
    // folder, not a file", "r.csv is a link that leads nowhere": the rename would put a file in its
    // place), "its folder does not exist", "the file is read-only".
    const std::string& problem() const { return problem_; }
    // Whether problem() is about what stands at the file's name, which another name would avoid.
    bool nameInTheWay() const { return nameInTheWay_; }
    // Where the new content is to be written.
    const std::filesystem::path& temporaryPath() const { return temp_; }
    // Gives the temporary file the old file's permissions and its name. Returns why that failed
    // (the temporary file is then removed), or empty; what took the name meanwhile and is not a
    // file is refused as in problem().
    std::string commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::string problem_;
    bool nameInTheWay_ = false;
    bool existed_ = false;
    bool committed_ = false;
};

// The part of a temporary file's name after the replaced file's name, before the process's id.
inline constexpr std::string_view temporaryMark = ".jovapp-tmp-";

// Removes the temporary files that a replacement left in folder when its program was killed: named
// as ReplacementFile names them, regular files last changed longer than olderThan ago, of a process
// that is no longer running. Returns how many it removed; a file it cannot remove stays.
int removeLeftoverTemporaries(const std::filesystem::path& folder,
                              std::chrono::seconds olderThan = std::chrono::hours(24));

// Writes bytes as the new content of path, keeping the old file's permissions. Returns why it
// failed (ReplacementFile's problems, the system's reason ...), or empty.
std::string replaceFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace jov
