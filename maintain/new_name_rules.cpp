#include "maintain/new_name_rules.h"

namespace jov::maintain {

NewNameRules::NewNameRules() = default;

std::vector<std::optional<std::pair<std::size_t, int>>>
NewNameRules::like(NameKind kind, const std::vector<std::string>& newNames, const std::vector<std::string>& fileNames) {
    Kind& k = kind == NameKind::Authors ? authors_ : subjects_;
    if (fileNames != k.names) {
        // A name keeps its key from one asking to the next, so that the finder reads only the
        // names that are new to it.
        std::vector<NameRow> rows;
        rows.reserve(fileNames.size());
        k.at.clear();
        for (std::size_t i = 0; i < fileNames.size(); ++i) {
            auto [it, added] = k.keys.try_emplace(fileNames[i], k.next);
            if (added)
                ++k.next;
            rows.push_back({it->second, fileNames[i], 0});
            k.at.emplace(it->second, i);
        }
        k.finder.update(rows, {});
        k.names = fileNames;
    }
    std::vector<std::optional<std::pair<std::size_t, int>>> found;
    found.reserve(newNames.size());
    for (const std::optional<LikeRow>& r : k.finder.likeOf(newNames)) {
        if (r)
            found.emplace_back(std::make_pair(k.at.at(r->row.key), r->tier));
        else
            found.emplace_back();
    }
    return found;
}

} // namespace jov::maintain
