#pragma once
// A deterministic, fictional index of the magazine: the demo database of the run command and,
// larger, the index the benchmarks work on.

#include <filesystem>

namespace jov {

struct DemoSize {
    int lines;
    int authors;
    int subjects;
    int articlesPerIssue; // on average
};

inline constexpr DemoSize kDemoIndex{1500, 150, 40, 25};
inline constexpr DemoSize kBenchIndex{200000, 20000, 2000, 25};

// Makes a new index database at path (refusing an existing file, as createIndexDatabase does)
// and fills it. The same size always gives the same rows.
void makeDemoIndex(const std::filesystem::path& path, const DemoSize& size);

} // namespace jov
