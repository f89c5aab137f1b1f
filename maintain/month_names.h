#pragma once
// The month of an issue as the index prints it: one of the twelve English names, their usual short
// forms ("Sep", "Sept", "Sept.") or two of them joined by "/" for a double issue ("Jul/Aug"), in any
// case. A text that is none of these is a slip that a query by month misses; the nearest name is
// offered for it ("Febuary" → "February"). Plain C++.

#include <optional>
#include <string>
#include <string_view>

namespace jov::maintain {

// Whether text names a month, or two joined by "/" (with a blank on either side of it or none).
bool isMonthName(std::string_view text);

// The name nearest to a text that is no month's name: each part (of one, or of two joined by "/")
// becomes the full name or short form that it is one or two slips away from (a letter missing, one
// too many, another letter, two letters swapped), in that form's own spelling. nullopt when some part
// is near no name.
std::optional<std::string> nearestMonthName(std::string_view text);

} // namespace jov::maintain
