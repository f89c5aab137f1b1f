#pragma once
// The workbook writer does not notice when its temporary files cannot be written (a full disk, a
// file-size limit): it packs what it has and reports success, and the workbook's sheet ends in
// the middle of a row. So a workbook is read back once it is written: every part of the package
// must unpack to its recorded size and checksum, and the sheet must end with its closing tag.

#include <filesystem>
#include <string>

namespace jov::query {

// Why the workbook at path is not whole ("the sheet ends before its last row" ...), or empty.
std::string workbookProblem(const std::filesystem::path& path);

} // namespace jov::query
