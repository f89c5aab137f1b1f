// jov_new_db PATH: makes a new, empty index database (tables, indexes, view and the import's
// staging table) at PATH, or in an existing empty (zero-byte) file there. A file that holds
// anything is never overwritten.
// jov_new_db --remove-extras PATH: takes the program's own "jovapp_" objects out of an index
// database, leaving the index itself as it is.

#include "db/extras.h"
#include "db/schema.h"

#include <cstdio>
#include <exception>
#include <string_view>

namespace {

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s PATH\n"
                 "  makes a new, empty index database at PATH (e.g. JOV_idx.db), or fills an empty file there\n"
                 "usage: %s --remove-extras PATH\n"
                 "  removes the program's own tables, triggers, indexes and views (named jovapp_...) from the\n"
                 "  index database at PATH, and leaves everything else in it as it is\n",
                 self, self);
    return 2;
}

int removeExtras(const char* path) {
    const auto removed = jov::removeExtras(path);
    if (removed.empty()) {
        std::printf("%s holds none of the program's own objects (named jovapp_...): nothing was removed\n", path);
        return 0;
    }
    std::printf("removed from %s:\n", path);
    for (const auto& r : removed)
        std::printf("  %s %s\n", r.type.c_str(), r.name.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool remove = argc == 3 && std::string_view(argv[1]) == "--remove-extras";
    if (argc != 2 && !remove)
        return usage(argv[0]);
    if (argc == 2 && std::string_view(argv[1]).starts_with("--"))
        return usage(argv[0]);
    try {
        if (remove)
            return removeExtras(argv[2]);
        jov::createIndexDatabase(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("made a new, empty index database: %s\n", argv[1]);
    return 0;
}
