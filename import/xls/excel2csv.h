#pragma once
// The conversion of a workbook's first worksheet into the intermediate file that the import previews
// and loads: one line per row, ten '|'-separated fields, UTF-8, lines ended by CR LF.

#include <cstdint>
#include <filesystem>
#include <string>

#include "import/xls/cell_sheet.h"
#include "import/xls/xls_error.h"

namespace jov {

// Truncates outFile (before the workbook is touched), then writes rows 0 to the last row of the first
// worksheet of excelFile, read by what the file holds: an .xls, .xlsx or .ods workbook, or delimited text.
// Throws CsvFileError when outFile cannot be created or written (the file is closed holding the lines written
// so far) and the WorkbookError kinds when the workbook cannot be read (the file is left empty). A workbook
// that is outFile itself is refused with WorkbookIsOutputError, and outFile is left as it was.
void excelToCsv(const std::string& excelFile, const std::filesystem::path& outFile = "fromExcel_JOV2CSV.csv");

// The rows of a sheet into outFile, as excelToCsv writes them.
void sheetToCsv(const CellSheet& sheet, const std::filesystem::path& outFile);

// One line of the intermediate file, without its CR LF: columns 0 to 9 of the row.
std::string csvLine(const CellSheet& sheet, std::uint32_t row);

} // namespace jov
