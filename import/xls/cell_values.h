#pragma once
// Cell values as the .xlsx and .ods files write them, turned into what the number formats take.

#include <optional>
#include <string>
#include <string_view>

namespace jov {

// A number written in the XML's own form ("12.5", "-1E-3"), read the same whatever the locale.
std::optional<double> xmlNumber(std::string_view text);

// An ISO 8601 date or date and time ("2020-01-15", "2020-01-15T10:30:00.5", a zone left as it is) as the
// spreadsheet's serial number of days: since 1904-01-01 in the 1904 date system, else since 1899-12-30 with
// the 1900 system's day 60, the 29th of February 1900 that never was.
std::optional<double> isoDateSerial(std::string_view text, bool date1904);

// An ISO 8601 duration of hours, minutes and seconds ("PT10H30M00S", "-PT1H") in days.
std::optional<double> isoDurationDays(std::string_view text);

// Characters that an .xlsx file writes as "_xHHHH_" (a carriage return is "_x000D_"), in UTF-8; "_x005F_"
// stands for the underscore itself.
void decodeXmlEscapes(std::string& text);

// Appends the character c in UTF-8 (a surrogate or a code past U+10FFFF as U+FFFD). The reader includes
// nothing of shell/, which has its own for file names.
void appendCodePoint(std::string& out, char32_t c);

} // namespace jov
