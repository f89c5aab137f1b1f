#pragma once
// The rules of duplicates as the import window asks them of its new names (import/import_prediction.h):
// the one place that sees both the import and the rules, which live beside the duplicates window.

#include "import/import_prediction.h"
#include "maintain/new_name_rules.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jov {

inline import::NameMatcher importNameRules() {
    return [rules = std::make_shared<maintain::NewNameRules>()](bool subjects, const std::vector<std::string>& added,
                                                                const std::vector<std::string>& file) {
        std::vector<std::optional<import::NameLikeness>> found;
        for (const auto& f :
             rules->like(subjects ? maintain::NameKind::Subjects : maintain::NameKind::Authors, added, file))
            found.push_back(f ? std::optional(import::NameLikeness{f->first, f->second}) : std::nullopt);
        return found;
    };
}

} // namespace jov
