#pragma once
// The findings that the user marked "Not a mistake": kept in the file, in the program's own table
// jovapp_check_ok, each by its check, what it is about and the values it names. A mark holds while
// those values stay the same: once they change, the finding is listed again. Plain C++.

#include "maintain/index_checks.h"

#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace jov::maintain {

inline constexpr std::string_view checkOkTable = "jovapp_check_ok";

class CheckMarks {
public:
    // The marks of the file on db; none when it has no table of them. Throws DatabaseError.
    static CheckMarks read(sqlite3* db);

    bool holds(const Finding& f) const;
    std::size_t size() const { return keys_.size(); }

private:
    std::set<std::string> keys_;
};

// Records the findings as "Not a mistake", all in one transaction, making the table the first time.
// Throws DatabaseError (the file locked by another program, or not writable) with nothing recorded.
void markNotMistakes(const std::filesystem::path& file, std::span<const Finding> findings);

// The findings that no mark holds, in their order; hidden is set to how many were left out.
std::vector<Finding> unmarked(std::vector<Finding> findings, const CheckMarks& marks, std::size_t& hidden);

} // namespace jov::maintain
