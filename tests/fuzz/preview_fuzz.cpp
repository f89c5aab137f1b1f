// Any bytes as the intermediate file of the import: the preview reads them into rows or refuses them
// with a clear error, and its rows then browse and edit (tests/fuzz/preview_check.h).
#include "tests/fuzz/preview_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The preview reads from a file: an anonymous in-memory one, reached through /proc.
    static const int fd = memfd_create("preview_fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::string fault = jov::fuzz::previewFault(path, bytes); !fault.empty()) {
        std::fprintf(stderr, "Preview fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
