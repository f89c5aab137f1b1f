#pragma once
// A reader of OpenDocument spreadsheets (.ods): the first table, each cell as the spreadsheet shows it:
// numbers, percentages, currencies, dates and times through the cell's data style turned into a number
// format, booleans as "TRUE" and "FALSE", text with its spaces, tabs and line breaks, several paragraphs
// joined by line breaks. Repeated rows and columns are kept as runs; a repeated run of empty cells or rows,
// which often reaches the sheet's end, makes nothing.

#include <string>
#include <string_view>

#include "import/xls/text_sheet.h"

namespace jov {

class ZipPackage;

// Throws the WorkbookError kinds, naming the file as name.
TextSheet readOds(std::string_view bytes, const std::string& name);

// The first table of an opened package. Throws xls::Fault.
TextSheet readOdsSheet(ZipPackage& zip);

} // namespace jov
