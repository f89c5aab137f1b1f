#pragma once
// The one rule for a whole number typed by the user, in every window: blanks around, an optional
// sign and decimal digits, within 64 bits. Plain C++, no Qt.

#include <cstdint>
#include <string>
#include <string_view>

namespace jov {

struct WholeNumber {
    enum class Status { Ok, NotWhole, TooLarge };
    Status status = Status::NotWhole;
    std::int64_t value = 0;

    bool ok() const { return status == Status::Ok; }
};

// Blanks are spaces and tabs. "+5" and " -7 " are whole numbers; "5.0", "1e3", "0x1A", "", "-"
// and "5 5" are not; a number whose digits do not fit in 64 bits is TooLarge.
WholeNumber parseWholeNumber(std::string_view text);

// The message for a criterion or field that is not a whole number, naming the field and the text:
// «The Line criterion "5x" is not a whole number.» or «... is too large for a whole number.»
std::string wholeNumberMessage(std::string_view what, std::string_view text, WholeNumber::Status status);

} // namespace jov
