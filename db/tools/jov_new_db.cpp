// jov_new_db PATH: makes a new, empty index database (tables, indexes, view and the import's
// staging table) at PATH, or in an existing empty (zero-byte) file there. A file that holds
// anything is never overwritten.

#include "db/schema.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s PATH\n  makes a new, empty index database at PATH (e.g. JOV_idx.db), or fills an empty "
                     "file there\n",
                     argv[0]);
        return 2;
    }
    try {
        jov::createIndexDatabase(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("made a new, empty index database: %s\n", argv[1]);
    return 0;
}
