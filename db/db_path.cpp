/*
 * Locates the index database afresh on each call, without creating it.
 */
#include "db/db_path.h"

namespace jov {

std::filesystem::path databasePath() {
    return std::filesystem::current_path() / "JOV_idx.db";
}

} // namespace jov
