#pragma once
// Helpers of the database tests: a fresh index database in a temporary working folder; plain SQL
// against it goes through tests/common/sql_file.h.

#include "db/dataset.h"
#include "db/schema.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace jov::test {

// A temporary working folder holding a new index database "JOV_idx.db".
struct IndexDb {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    IndexDb() { createIndexDatabase(path); }
};

// Values written short, for the tables of cases.
inline Value I(std::int64_t i) {
    return Value{i};
}
inline Value T(const std::string& s) {
    return Value{s};
}

} // namespace jov::test
