// jov_make_demo PATH: makes the fictional demo index (about 60 issues) at PATH.
// jov_make_demo --bench PATH: makes the benchmarks' index of 200,000 lines; --bench=LINES of that
// many lines (1000000 for the benchmarks' larger size), with authors and subjects in proportion.
// An existing file is never overwritten.

#include "db/tools/demo_index.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
    // The lines of the benchmark index, or 0 for the demo.
    int benchLines = 0;
    bool usage = !(argc == 2 && argv[1][0] != '-');
    if (argc == 3) {
        const std::string_view option = argv[1];
        if (option == "--bench") {
            benchLines = jov::kBenchIndex.lines;
        } else if (option.starts_with("--bench=")) {
            const std::string_view n = option.substr(8);
            auto r = std::from_chars(n.data(), n.data() + n.size(), benchLines);
            if (r.ec != std::errc() || r.ptr != n.data() + n.size() || benchLines < 100)
                benchLines = 0;
        }
        usage = benchLines == 0;
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s [--bench | --bench=LINES] PATH (LINES at least 100)\n", argv[0]);
        return 2;
    }
    const bool bench = benchLines > 0;
    const char* path = argv[argc - 1];
    try {
        std::filesystem::path p(path);
        if (p.has_parent_path())
            std::filesystem::create_directories(p.parent_path());
        jov::makeDemoIndex(p, bench ? jov::benchIndex(benchLines) : jov::kDemoIndex);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("made %s index: %s\n", bench ? "the benchmark" : "the demo", path);
    return 0;
}
