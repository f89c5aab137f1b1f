#pragma once
// The one rule for a NUL character (code 0) in a text the user typed, in every window: no statement
// can carry one and no query can search for one, so a criterion that holds one is refused, and so
// is a field's text at the post. Plain C++, no Qt.

#include <string>
#include <string_view>

namespace jov {

bool holdsNul(std::string_view text);

// The message for a criterion that holds a NUL, naming the field:
// «The Notes criterion holds a NUL character (code 0), which a query cannot search for. ...»
std::string holdsNulMessage(std::string_view field);

// The message for a text typed into a field that holds a NUL, naming the field.
std::string nulInFieldMessage(std::string_view field);

} // namespace jov
