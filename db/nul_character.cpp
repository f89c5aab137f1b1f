/*
 * Tests a text for a zero byte and builds the messages that refuse one.
 */
#include "db/nul_character.h"

namespace jov {

bool holdsNul(std::string_view text) {
    // The view carries its length, so a NUL in the middle or at the end is found too.
    return text.find('\0') != std::string_view::npos;
}

std::string holdsNulMessage(std::string_view field) {
    return "The " + std::string(field) +
           " criterion holds a NUL character (code 0), which a query cannot search for. Remove it and run the "
           "query again.";
}

std::string nulInFieldMessage(std::string_view field) {
    return "the text of field '" + std::string(field) +
           "' holds a NUL character (code 0), which the index does not keep. Remove it and post again.";
}

} // namespace jov
