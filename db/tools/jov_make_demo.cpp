// jov_make_demo PATH: makes the fictional demo index (about 60 issues) at PATH.
// jov_make_demo --bench PATH: makes the benchmarks' index of 200,000 lines.
// An existing file is never overwritten.

#include "db/tools/demo_index.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    bool bench = argc == 3 && std::strcmp(argv[1], "--bench") == 0;
    if (!(argc == 2 && argv[1][0] != '-') && !bench) {
        std::fprintf(stderr, "usage: %s [--bench] PATH\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    try {
        std::filesystem::path p(path);
        if (p.has_parent_path())
            std::filesystem::create_directories(p.parent_path());
        jov::makeDemoIndex(p, bench ? jov::kBenchIndex : jov::kDemoIndex);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("made %s index: %s\n", bench ? "the benchmark" : "the demo", path);
    return 0;
}
