#pragma once
// Which reader a file needs, told by what the file holds, never by its name: the compound-file signature
// of an .xls workbook, a zip archive whose "[Content_Types].xml" names an Excel workbook (.xlsx) or whose
// "mimetype" names an OpenDocument spreadsheet (.ods), and text otherwise (.csv, .txt). Any other kind of
// file is refused with what it is.

#include <memory>
#include <string>
#include <string_view>

#include "import/xls/cell_sheet.h"

namespace jov {

class ZipPackage;

enum class WorkbookKind { Xls, Xlsx, Ods, Text, Other };

// The file dialog's filters for the workbooks this program reads, Qt's way: the filters separated by ";;".
inline constexpr std::string_view workbookDialogFilter = "Workbooks (*.xls *.xlsx *.ods *.csv);;"
                                                         "Excel 97\xE2\x80\x93"
                                                         "2003 workbooks (*.xls);;"
                                                         "Excel workbooks (*.xlsx);;"
                                                         "OpenDocument spreadsheets (*.ods);;"
                                                         "Text files (*.csv *.txt);;"
                                                         "All files (*)";

struct ZipContents {
    WorkbookKind kind = WorkbookKind::Other;
    std::string mainPart; // .xlsx: the workbook's part, such as "xl/workbook.xml"
    std::string what;     // Other: what the archive is ("a Word document", "a zip archive that holds no workbook")
};
// Throws xls::Fault.
ZipContents zipContents(ZipPackage& zip);

// The first worksheet of the file, read by the reader its content needs. Throws the WorkbookError kinds,
// naming the file; a file of another kind gives a WorkbookKindError that says what it is.
std::unique_ptr<CellSheet> readFirstSheet(const std::string& path);
// The same from bytes in memory; name stands for the file in error texts.
std::unique_ptr<CellSheet> readFirstSheetFromBytes(std::string_view bytes, const std::string& name);

} // namespace jov
