#pragma once
// The group of five spellings that the duplicates benchmarks merge: five authors of the benchmark
// index renamed, outside any timing, into five spellings of one person whose surname no other author
// has, each keeping its own index lines.

#include "bench/common/plain_sqlite.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jov::bench {

// Surnames that the benchmark index does not hold, nor any alike: one for each group made.
inline const std::array<const char*, 16> groupSurnames{
    "Abercrombie", "Blennerhassett", "Cholmondeley", "Dalrymple",  "Featherstonehaugh", "Grosvenor",
    "Ingleby",     "Jermyn",         "Kingsmill",    "Lethbridge", "Mainwaring",        "Pendarves",
    "Quarrington", "Scudamore",      "Trelawny",     "Urquhart"};

// Makes the authors keyed first to first + 4 (made again where a merge before removed them) the
// spellings of group n; returns their keys, the most used spelling's first.
inline std::vector<std::int64_t> makeGroupOfFive(const std::filesystem::path& file, std::int64_t first, std::size_t n) {
    const std::string s = groupSurnames[n % groupSurnames.size()];
    const std::string spellings[] = {"Quentin R. " + s, s + ", Quentin R.", "Q.R. " + s, "Q. R. " + s, s + " Q.R."};
    std::string sql = "begin;";
    std::vector<std::int64_t> keys;
    for (std::int64_t i = 0; i < 5; ++i) {
        keys.push_back(first + i);
        sql += "insert or replace into authors (pk_authors, author_name) values (" + std::to_string(first + i) + ", '" +
               spellings[i] + "');";
    }
    // The first one the most used, so that the window keeps it, as a user would.
    sql += "update jov_idx set cod_author = " + std::to_string(first) +
           " where pk_jov_idx in (select pk_jov_idx from jov_idx where cod_author not between " +
           std::to_string(first) + " and " + std::to_string(first + 4) + " limit 30);";
    execFile(file, sql + "commit;");
    return keys;
}

// Puts on view in the duplicates window the group that holds key; false when there is none.
template <class Window> bool showGroupOf(Window& w, std::int64_t key) {
    for (std::size_t g = 0; g < w.groups().size(); ++g)
        for (const auto& r : w.groups()[g].spellings)
            if (r.key == key) {
                w.selectGroup(static_cast<int>(g));
                return true;
            }
    return false;
}

} // namespace jov::bench
