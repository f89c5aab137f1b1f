#pragma once
// The errors of the workbook reader and of the conversion to the intermediate file. Their what() is the
// text the user reads, and it names the file concerned.

#include <stdexcept>
#include <string>

namespace jov {

// Any failure to read a workbook.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file cannot be opened or read at all (no name, no such file, no permission).
class WorkbookOpenError : public WorkbookError {
public:
    using WorkbookError::WorkbookError;
};

// The file is not an Excel 97-2003 workbook, or it is damaged or truncated.
class WorkbookFormatError : public WorkbookError {
public:
    using WorkbookError::WorkbookError;
};

// The file is of a kind that no reader here reads (a PDF, an image, a zip archive that holds no workbook ...).
class WorkbookKindError : public WorkbookFormatError {
public:
    using WorkbookFormatError::WorkbookFormatError;
};

// The file would make the reader go beyond what any workbook needs: a zip archive that expands far beyond its
// size, a part named with "..", XML that declares entities. Nothing of it is read.
class WorkbookUnsafeError : public WorkbookFormatError {
public:
    using WorkbookFormatError::WorkbookFormatError;
};

// The file chosen is the intermediate file itself, which the conversion would overwrite while reading it.
class WorkbookIsOutputError : public WorkbookOpenError {
public:
    using WorkbookOpenError::WorkbookOpenError;
};

// The workbook is encrypted with a password.
class WorkbookEncryptedError : public WorkbookError {
public:
    using WorkbookError::WorkbookError;
};

// The intermediate file cannot be created or written.
class CsvFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace jov
