#pragma once
// A reader of Excel 97-2003 (BIFF8) workbooks: the worksheets with each cell's text as the spreadsheet
// shows it. The whole file is read when the workbook is opened; afterwards nothing refers to the file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/xls/cell_sheet.h"
#include "import/xls/xls_error.h"

namespace jov::xls {

struct Globals;

class Sheet final : public CellSheet {
public:
    const std::string& name() const { return name_; }
    // Whether any row holds a cell or has a height of its own.
    bool hasRows() const override { return hasRows_; }
    // The highest 0-based index of a row that holds a cell or has a height of its own; 0 when there is none.
    std::uint32_t lastRow() const override { return lastRow_; }
    // The cell's text in UTF-8: text as stored, numbers by their format (non-integral ones with the decimal
    // separator of the current LC_NUMERIC locale), "TRUE"/"FALSE", error codes ("#DIV/0!"), a formula's
    // cached result; empty for an empty cell or none.
    std::string cellText(std::uint32_t row, std::uint32_t col) const override;
    // Whether the row holds a cell with a value.
    bool rowHasCells(std::uint32_t row) const override {
        return hasRows_ && row <= lastRow_ && rowStart_[row] != rowStart_[row + 1];
    }
    // Cells that hold a value (blank cells with only a format are not counted).
    std::size_t cellCount() const { return cells_.size(); }

private:
    friend class SheetLoader;
    friend class WorkbookLoader;
    enum class Kind : std::uint8_t { Number, SharedText, OwnText, Bool, Error };
    struct Cell {
        std::uint16_t row;
        std::uint16_t col;
        Kind kind;
        std::uint8_t code; // boolean or error code
        std::uint16_t xf;
        union {
            double number;
            std::uint32_t index;
        };
    };
    const Cell* find(std::uint32_t row, std::uint32_t col) const;

    std::string name_;
    bool hasRows_ = false;
    std::uint32_t lastRow_ = 0;
    std::vector<Cell> cells_;             // sorted by row, then column
    std::vector<std::uint32_t> rowStart_; // index of each row's first cell, lastRow_ + 2 entries
    std::vector<std::string> ownTexts_;   // texts stored in the cell itself, not in the shared table
    std::shared_ptr<const Globals> globals_;
};

struct ReadOptions {
    // Leave every worksheet but the first unread.
    bool firstWorksheetOnly = false;
};

class Workbook {
public:
    using Options = ReadOptions;

    // Throws WorkbookOpenError, WorkbookFormatError or WorkbookEncryptedError, naming the file.
    static Workbook open(const std::string& path, Options options);
    static Workbook open(const std::string& path) { return open(path, Options{}); }
    // The same from bytes in memory; name stands for the file in error texts.
    static Workbook fromBytes(std::string_view bytes, const std::string& name, Options options = {});

    // The sheets belong to the workbook: asking a temporary workbook for them does not compile.
    const std::vector<Sheet>& worksheets() const& { return sheets_; }
    const std::vector<Sheet>& worksheets() const&& = delete;
    // Throws WorkbookFormatError when the workbook has no worksheet.
    const Sheet& firstWorksheet() const&;
    const Sheet& firstWorksheet() const&& = delete;
    bool dates1904() const;

private:
    Workbook() = default;
    std::string name_;
    std::vector<Sheet> sheets_;
    std::shared_ptr<const Globals> globals_;
    friend class WorkbookLoader;
};

} // namespace jov::xls
