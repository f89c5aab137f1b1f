#pragma once
// The query result written to a file for other programs: an Excel workbook (.xlsx, through
// libxlsxwriter) or a CSV file (RFC 4180, UTF-8). Every row of the dataset is written in its
// order, under a title row, column by column as given. Nothing here knows a widget.

#include "db/dataset.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::query {

enum class ExportFormat { Xlsx, Csv };

// The save dialog's filters, one for each format.
inline constexpr std::string_view xlsxFilter = "Excel workbook (*.xlsx)";
inline constexpr std::string_view csvFilter = "CSV, UTF-8 (*.csv)";

// The file that a name chosen in the save dialog stands for: its extension, .xlsx or .csv in any
// case, chooses the format; otherwise the filter chosen does (the CSV filter, or else the workbook),
// and its extension is added to the name.
struct ExportTarget {
    std::filesystem::path path;
    ExportFormat format = ExportFormat::Xlsx;
};
ExportTarget exportTarget(const std::filesystem::path& chosen, std::string_view chosenFilter);

struct ExportColumn {
    std::string field; // the dataset's field, matched without regard to case; absent: empty cells
    std::string title;
    int width = 64; // pixels, as the grid shows the column
};

// A workbook cell holds at most this many characters (UTF-16 code units, as the spreadsheet
// counts them); a longer text is cut there, in the workbook only.
inline constexpr std::size_t cellCharacterLimit = 32767;

// Told now and then how many rows are written; returns false to cancel the export.
using ExportProgress = std::function<bool(int rowsWritten, int rowCount)>;

struct ExportOutcome {
    enum class Status { Written, Cancelled, Failed };
    Status status = Status::Written;
    std::string failure;      // why it failed, for the user
    std::vector<int> cutRows; // the workbook's row numbers (the title row is 1) with a value cut
};

// Writes the dataset's rows to path in the format given. A real number in a workbook is the shortest
// text that reads back as the same double; a text with a NUL holds it as _x0000_, the format's way. The file is written
// under a temporary name beside path and takes path's name only when it is complete: a failure or a cancel leaves an
// earlier file at path as it was, and no temporary file behind. A name that something other than a file holds is
// refused: «r.csv is a device, not a file; choose another name». First it removes the temporary files that killed
// exports left in that folder more than a day ago.
ExportOutcome exportResult(const Dataset& dataset, const std::vector<ExportColumn>& columns,
                           const std::filesystem::path& path, ExportFormat format, const ExportProgress& progress = {});

// The CSV field for a value: a text that begins with =, +, -, @, a tab or a CR gets a leading
// apostrophe, so that a spreadsheet program does not take it for a formula, and a field holding a
// comma, a quote, a CR or an LF is enclosed in quotes with its quotes doubled. A blob's bytes are
// written as blobText.
std::string csvField(const Value& value, bool blob = false);

// A blob in both formats, as SQL writes one: x' and its bytes in hexadecimal digits, and '.
std::string blobText(std::string_view bytes);

// The length of the longest beginning of text that holds at most limit UTF-16 code units and ends
// between two characters.
std::size_t cutLength(std::string_view text, std::size_t limit);

// The message for the rows whose values a workbook cut, naming them; empty when none was cut.
std::string cutRowsMessage(const std::vector<int>& cutRows);

} // namespace jov::query
