#pragma once
// What the conversion to the intermediate file reads of a worksheet, whichever kind of file it came from:
// each cell's text by row and column, the last row, and whether a row holds any cell.

#include <cstdint>
#include <string>

namespace jov {

class CellSheet {
public:
    virtual ~CellSheet() = default;
    // Whether any row counts (see lastRow).
    virtual bool hasRows() const = 0;
    // The highest 0-based index of a row that counts; 0 when there is none. An .xls worksheet counts the rows
    // that hold a cell or have a height of their own; the other kinds count the rows that hold a value.
    virtual std::uint32_t lastRow() const = 0;
    // Whether the row holds a cell with a value.
    virtual bool rowHasCells(std::uint32_t row) const = 0;
    // The cell's text in UTF-8 as the spreadsheet shows it; empty for an empty cell or none.
    virtual std::string cellText(std::uint32_t row, std::uint32_t col) const = 0;

protected:
    CellSheet() = default;
    CellSheet(const CellSheet&) = default;
    CellSheet(CellSheet&&) = default;
    CellSheet& operator=(const CellSheet&) = default;
    CellSheet& operator=(CellSheet&&) = default;
};

} // namespace jov
