// A merge of two authors in a process of its own, for the test that kills it during its commit:
// merge_child DIR KEPT REMOVED. It merges the author keyed REMOVED into the one keyed KEPT in
// DIR/JOV_idx.db, logging to DIR/merge_JOV.log, and is killed, as a crash would end it, when the
// merge's transaction is about to commit.
#include "maintain/duplicates.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

int dieAtCommit(void*) {
    std::raise(SIGKILL);
    return 0;
}

int hookEveryConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, dieAtCommit, nullptr);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::filesystem::path dir = argv[1];
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(hookEveryConnection));
    try {
        jov::maintain::mergeNames(dir / "JOV_idx.db", jov::maintain::NameKind::Authors, std::atoll(argv[2]),
                                  std::atoll(argv[3]), dir / jov::maintain::mergeLogName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
