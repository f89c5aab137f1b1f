// Any text as the Words criterion: it must give no condition, or a match expression of quoted
// phrases that the word index accepts, in statements that the engine runs (tests/fuzz/words_check.h).
#include "tests/fuzz/words_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::string fault = jov::fuzz::wordsFault(text); !fault.empty()) {
        std::fprintf(stderr, "Words criterion fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
