#pragma once
// A text of the user's (a name, a value) as a message, a question or a log line shows it: every
// control character as a visible escape, so that two names that differ only by one read as two, and
// none of them ends a line or is lost on screen. A NUL reads \0, a tab \t, a line feed \n, a
// carriage return \r, any other character below a blank and DEL \xHH (\x1B), and a control character
// of the Latin-1 range \uHHHH (\u0085). Everything else stays as it is, including bytes that are no
// UTF-8. Plain C++, no Qt.

#include <string>
#include <string_view>

namespace jov {

std::string visibleText(std::string_view text);

} // namespace jov
