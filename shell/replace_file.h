#pragma once
// Replacing a file's content at once: the new content goes to a file beside it, which then takes
// its name, so that a failed write leaves the old file whole.

#include <filesystem>
#include <string>

namespace jov {

// Writes bytes as the new content of path (through a link, to the file it names), keeping the old
// file's permissions. Returns why it failed ("the file is read-only", "its folder does not exist",
// the system's reason ...), or empty.
std::string replaceFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace jov
