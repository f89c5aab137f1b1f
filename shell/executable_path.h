#pragma once
// Where the running program's executable is.

#include <filesystem>

namespace jov {

// The executable's own path. The link the system keeps gives its bytes as they are; Qt's
// applicationFilePath, the fallback, decodes them and is empty when a folder's name is not UTF-8.
std::filesystem::path executablePath();

} // namespace jov
