#pragma once
// A reader of delimited text (.csv, .txt): the delimiter (comma, semicolon or tab) found from the first
// lines; UTF-8 with or without its byte-order mark, UTF-16 with its mark, Windows-1252 otherwise; fields in
// quotation marks may hold the delimiter, line breaks and doubled quotation marks. Each field is a cell
// holding its text as written; an empty field is an empty cell.

#include <string>
#include <string_view>

#include "import/xls/text_sheet.h"

namespace jov {

// Throws the WorkbookError kinds, naming the file as name.
TextSheet readDelimitedText(std::string_view bytes, const std::string& name);
// The same, reading the bytes where they lie.
TextSheet readDelimitedText(std::string&& bytes, const std::string& name);

// The text in UTF-8 as read: the byte-order mark dropped, UTF-16 and Windows-1252 converted.
std::string textAsUtf8(std::string_view bytes);

// The delimiter that the first lines of UTF-8 text use most steadily: ',', ';' or '\t'.
char findDelimiter(std::string_view text);

} // namespace jov
