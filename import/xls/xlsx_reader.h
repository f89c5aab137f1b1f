#pragma once
// A reader of Excel workbooks (.xlsx, Office Open XML): the first worksheet in the workbook's order, each
// cell as the spreadsheet shows it: shared and inline strings (rich text runs joined), numbers through the
// workbook's number formats and the built-in ones, booleans, error values, formulas by their cached value.

#include <string>
#include <string_view>

#include "import/xls/text_sheet.h"

namespace jov {

class ZipPackage;

// Throws the WorkbookError kinds, naming the file as name.
TextSheet readXlsx(std::string_view bytes, const std::string& name);

// The first worksheet of an opened package whose main part (its workbook) is workbookPart. Throws xls::Fault.
TextSheet readXlsxSheet(ZipPackage& zip, const std::string& workbookPart);

} // namespace jov
