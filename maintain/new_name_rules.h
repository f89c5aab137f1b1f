#pragma once
// The rules of duplicates asked of names that are not in the file yet: the new authors and subjects
// of an import, each against the names of the file. The file's names are kept between askings,
// read and compared again only where they changed, so that a preview edited again and again costs
// little. Plain code, without a window.

#include "maintain/duplicate_groups.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jov::maintain {

class NewNameRules {
public:
    NewNameRules();

    // Of each new name, the index among fileNames (the file's names of that kind, each once) of the
    // name the tiers join it with, the surest first, and the tier (1 one name, 2 surely one, 3
    // perhaps one); none for a name joined with none.
    std::vector<std::optional<std::pair<std::size_t, int>>>
    like(NameKind kind, const std::vector<std::string>& newNames, const std::vector<std::string>& fileNames);

private:
    struct Kind {
        explicit Kind(NameKind k) : finder(k, false) {}
        DuplicateFinder finder;
        std::vector<std::string> names;                     // as last given
        std::unordered_map<std::string, std::int64_t> keys; // each name's key in the finder, kept
        std::unordered_map<std::int64_t, std::size_t> at;   // each key's index among names
        std::int64_t next = 1;
    };
    Kind authors_{NameKind::Authors};
    Kind subjects_{NameKind::Subjects};
};

} // namespace jov::maintain
