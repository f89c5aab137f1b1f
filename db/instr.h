#pragma once
// Substring search of the query and import windows.

#include <string_view>

namespace jov {

// The 1-based byte position of the first place where sought occurs in text (bytes compared
// exactly, so case matters), or 0 when it occurs nowhere. Only occurrence 1 is supported: any
// other occurrence number gives 0, and so does a sought text longer than text. An empty sought
// text is found at position 1 of a non-empty text; in an empty text nothing is found.
int InStr(std::string_view text, std::string_view sought, int occurrence);

} // namespace jov
