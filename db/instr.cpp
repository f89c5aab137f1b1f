/*
 * Byte-wise substring search with 1-based results: "b" in "abc" is found at 1 and returned as 2.
 */
#include "db/instr.h"

namespace jov {

int InStr(std::string_view text, std::string_view sought, int occurrence) {
    if (occurrence != 1 || text.empty() || sought.size() > text.size())
        return 0;
    auto pos = text.find(sought);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

} // namespace jov
