#pragma once
// Replacing a file's content at once: the new content goes to a file beside it, which then takes
// its name, so that a failed write leaves the old file whole.

#include <filesystem>
#include <string>

namespace jov {

// The new content of a file, written under a temporary name beside it (through a link, beside the
// file it names) and given the file's name by commit(). Until then the old file stays as it was;
// a replacement that is not committed removes its temporary file when it goes.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::filesystem::path& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Why the file cannot be replaced at all ("a folder of that name is in the way", "its folder
    // does not exist", "the file is read-only"), found before anything is written; empty when it can.
    const std::string& problem() const { return problem_; }
    // Where the new content is to be written.
    const std::filesystem::path& temporaryPath() const { return temp_; }
    // Gives the temporary file the old file's permissions and its name. Returns why that failed
    // (the temporary file is then removed), or empty.
    std::string commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::string problem_;
    bool existed_ = false;
    bool committed_ = false;
};

// Writes bytes as the new content of path, keeping the old file's permissions. Returns why it
// failed (ReplacementFile's problems, the system's reason ...), or empty.
std::string replaceFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace jov
