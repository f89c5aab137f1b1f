#pragma once
// A worksheet whose cells were turned into their texts while the file was read: what the .xlsx, .ods and
// text readers give. Rows and cells are kept as runs (an .ods file repeats a row or a cell by a count), so
// its memory follows what the file holds, never the size a worksheet declares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/xls/cell_sheet.h"

namespace jov {

// The size of a worksheet: 1,048,576 rows of 16,384 columns.
inline constexpr std::uint32_t maxSheetRows = 1u << 20;
inline constexpr std::uint32_t maxSheetColumns = 1u << 14;

class TextSheet final : public CellSheet {
public:
    bool hasRows() const override { return !rows_.empty(); }
    std::uint32_t lastRow() const override { return lastRow_; }
    bool rowHasCells(std::uint32_t row) const override { return row < rowIndex_.size() && rowIndex_[row] != 0; }
    std::string cellText(std::uint32_t row, std::uint32_t col) const override;
    // Cells that hold a value, a repeated cell counted once for each of its places.
    std::uint64_t cellCount() const;

private:
    friend class TextSheetBuilder;
    struct Cell {
        std::uint32_t col;
        std::uint32_t count; // columns col to col + count - 1
        std::uint64_t offset;
        std::uint32_t size;
    };
    struct Row {
        std::uint32_t first;
        std::uint32_t count; // rows first to first + count - 1
        std::uint32_t cellBegin;
        std::uint32_t cellEnd;
    };
    std::string texts_;
    std::vector<Cell> cells_;             // each row's cells sorted by column, not overlapping
    std::vector<Row> rows_;               // sorted, not overlapping, each with at least one cell
    std::vector<std::uint32_t> rowIndex_; // for each row up to the last: 1 + its index in rows_, or 0
    std::uint32_t lastRow_ = 0;
};

// Collects the rows of a sheet in any order. A cell given twice keeps its last value; a row given twice holds
// the cells of both.
class TextSheetBuilder {
public:
    // A text kept once and referred to by many cells (a shared string): its place in the sheet's texts.
    struct TextRef {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
    };
    TextRef keepText(std::string_view text);

    // The rows first to first + count - 1 hold the cells added until the next beginRow or finish. Rows beyond
    // the worksheet's last are left out.
    void beginRow(std::uint32_t first, std::uint32_t count = 1);
    // Columns beyond the worksheet's last are left out.
    void addCell(std::uint32_t col, std::string_view text, std::uint32_t count = 1) {
        addCell(col, keepText(text), count);
    }
    void addCell(std::uint32_t col, TextRef text, std::uint32_t count = 1);

    TextSheet finish();

private:
    void endRow();
    TextSheet sheet_;
    bool open_ = false;
    TextSheet::Row row_{};
    bool sorted_ = true;
};

} // namespace jov
