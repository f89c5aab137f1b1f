#pragma once
// The font sizes the program takes, from the settings file and from the font dialog. Outside them
// the menu cannot be read, and so the font dialog that would undo the choice cannot be reached.

#include <cstdint>
#include <string>
#include <string_view>

namespace jov {

inline constexpr int minFontSize = 4;
inline constexpr int maxFontSize = 96;

bool fontSizeInRange(std::int64_t points);

// «The font size <shown> is outside 4 to 96 points»: how every refusal of a size out of range
// begins; each caller ends it with what it keeps.
std::string fontSizeOutsideText(std::string_view shown);

// A "FontSize" text read by the program's one rule for whole numbers (db/whole_number.h). A whole
// number too large for 64 bits is Outside, as is any other beyond the range.
struct FontSize {
    enum class Status { Ok, NotWhole, Outside };
    Status status = Status::NotWhole;
    int points = 0; // when Ok
};
FontSize parseFontSize(std::string_view text);

} // namespace jov
