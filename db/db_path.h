#pragma once
#include <filesystem>

namespace jov {

// The index database file: "JOV_idx.db" in the working directory as it is at the moment of the call.
std::filesystem::path databasePath();

} // namespace jov
