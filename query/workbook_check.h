#pragma once
// The workbook writer does not notice when its temporary files cannot be written (a full disk, a
// file-size limit): it packs what it has and reports success, and the workbook's sheet ends in
// the middle of a row. So a workbook is read back once it is written: every part of the package
// must unpack to its recorded size and checksum, and the sheet must end with its closing tag.
// The package is a zip file as that writer makes it: one disk, no comment, sizes below 4 GB.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jov::query {

// Why the workbook at path is not whole ("the sheet ends before its last row" ...), or empty.
std::string workbookProblem(const std::filesystem::path& path);

// The writer also writes every number with 16 significant digits, which reads back as another double
// when one needs 17 (0.30000000000000004 as 0.3). Such a cell's number is set afterwards, in the
// sheet of the written package, as the text given.
struct SheetNumber {
    std::uint32_t row; // from 0, as the writer counts them
    std::uint16_t column;
    std::string text;
};
// A cell's reference in the sheet: "A1" for row 0, column 0; "AB12".
std::string cellReference(std::uint32_t row, std::uint16_t column);
// Sets the numbers of the sheet's cells, given in the order of the sheet (by row, then column), and
// writes the workbook anew. Returns why it could not, or empty.
std::string setSheetNumbers(const std::filesystem::path& path, const std::vector<SheetNumber>& numbers);

} // namespace jov::query
