#pragma once
// A window's rows exported or printed with the dialogs, as the query window does it with its result
// and as start-up hands it to the windows of the other layers (shell/rows_output.h): the save dialog
// in the working folder (a workbook or a CSV file), a progress dialog shown when the work takes longer
// than half a second, the message naming the rows a workbook cut and the error naming the file; the
// print dialog and the printed table.

#include "shell/rows_output.h"

#include <optional>

namespace jov::query {

std::optional<OutputDone> exportWithDialog(const RowsOutput& output);
std::optional<OutputDone> printWithDialog(const RowsOutput& output);

} // namespace jov::query
