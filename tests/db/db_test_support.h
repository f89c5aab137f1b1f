#pragma once
// Helpers of the database tests: a fresh index database in a temporary working folder; plain SQL
// against it goes through tests/common/sql_file.h.

#include "db/schema.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <filesystem>

namespace jov::test {

// A temporary working folder holding a new index database "JOV_idx.db".
struct IndexDb {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    IndexDb() { createIndexDatabase(path); }
};

} // namespace jov::test
