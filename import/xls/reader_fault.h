#pragma once
// What the .xlsx, .ods and text readers share: a reader's Fault turned into the error the user reads, naming
// the file.

#include <string>

#include "import/xls/cfb.h"
#include "import/xls/xls_error.h"

namespace jov {

// NotWorkbook: the detail says what the file is ("a PDF document"); Damaged: what is wrong; Unsafe: why it
// is refused; Encrypted: nothing.
[[noreturn]] void throwWorkbookError(const xls::Fault& fault, const std::string& name);

} // namespace jov
