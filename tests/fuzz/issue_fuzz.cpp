// Any text as the Issue criterion: normalised, checked and translated, it must give a condition made
// only of the fixed fragments and the text's own digits, or none, or "incomplete" (tests/fuzz/issue_check.h).
#include "tests/fuzz/issue_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::string fault = jov::fuzz::issueFault(text); !fault.empty()) {
        std::fprintf(stderr, "Issue condition fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
