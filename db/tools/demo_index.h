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
// The benchmarks' index of that many lines: an author for every ten lines, a subject for every
// hundred, as the magazine's index grows.
constexpr DemoSize benchIndex(int lines) {
    return {lines, lines / 10, lines / 100, 25};
}
inline constexpr DemoSize kBenchIndex = benchIndex(200000);
// The benchmarks' two sizes: the index of today, and five times as large, to show how each figure grows.
inline constexpr int kBenchLines[] = {200000, 1000000};

// Makes a new index database at path (refusing an existing file, as createIndexDatabase does)
// and fills it. The same size always gives the same rows.
void makeDemoIndex(const std::filesystem::path& path, const DemoSize& size);

} // namespace jov
