/*
 * Turns a reader's fault into the exception type that matches its kind, with the quoted file name
 * and, except for encrypted files, the fault's own detail in the message.
 */
#include "import/xls/reader_fault.h"

namespace jov {

void throwWorkbookError(const xls::Fault& fault, const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    switch (fault.kind()) {
    case xls::Fault::Kind::NotWorkbook:
        throw WorkbookKindError(quoted + " is not a workbook that this program can read: it is " + fault.what() + ".");
    case xls::Fault::Kind::Encrypted:
        throw WorkbookEncryptedError("The workbook " + quoted +
                                     " is password-protected. Save it without a password and try again.");
    case xls::Fault::Kind::Unsafe:
        throw WorkbookUnsafeError("The workbook " + quoted + " is refused and nothing of it is read: " + fault.what() +
                                  ".");
    case xls::Fault::Kind::OldFormat:
    case xls::Fault::Kind::Damaged:
    // Kinds without a case of their own count as damage, so control cannot leave the switch and
    // the [[noreturn]] promise holds.
    default:
        throw WorkbookFormatError("The workbook " + quoted + " is damaged or truncated: " + fault.what() + ".");
    }
}

} // namespace jov
