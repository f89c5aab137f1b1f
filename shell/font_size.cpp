/*
 * Judges a font size in two steps, whole number first and range second; the range test and the
 * refusal text use the same two limits.
 */
#include "shell/font_size.h"

#include "db/whole_number.h"

namespace jov {

bool fontSizeInRange(std::int64_t points) {
    return points >= minFontSize && points <= maxFontSize;
}

std::string fontSizeOutsideText(std::string_view shown) {
    return "The font size " + std::string(shown) + " is outside " + std::to_string(minFontSize) + " to " +
           std::to_string(maxFontSize) + " points";
}

FontSize parseFontSize(std::string_view text) {
    const WholeNumber n = parseWholeNumber(text);
    FontSize size;
    // 97 is whole but Outside, and points stays 0; text that is no whole number keeps NotWhole.
    if (n.status == WholeNumber::Status::TooLarge || (n.ok() && !fontSizeInRange(n.value)))
        size.status = FontSize::Status::Outside;
    else if (n.ok()) {
        size.status = FontSize::Status::Ok;
        size.points = static_cast<int>(n.value);
    }
    return size;
}

} // namespace jov
