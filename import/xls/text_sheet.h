#pragma once
// A worksheet whose cells were turned into their texts while the file was read: what the .xlsx, .ods and
// text readers give. Rows and cells are kept as runs (an .ods file repeats a row or a cell by a count), so
// its memory follows what the file holds, never the size a worksheet declares. The texts lie in blocks, one
// for each piece of the file read on a thread of its own, so that joining the pieces copies no text.

#include <algorithm>
#include <cstdint>
#include <deque>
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
        std::uint32_t count;  // columns col to col + count - 1
        std::uint64_t offset; // the block's index, shifted by blockShift, and the place in it
        std::uint32_t size;
    };
    static constexpr int blockShift = 48;
    static constexpr std::uint64_t placeMask = (std::uint64_t(1) << blockShift) - 1;
    struct Row {
        std::uint32_t first;
        std::uint32_t count; // rows first to first + count - 1
        std::uint32_t cellBegin;
        std::uint32_t cellEnd;
    };
    std::vector<std::string> texts_; // the blocks
    std::uint64_t textBytes_ = 0;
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
    // Room for this many cells, when the reader can tell beforehand.
    void expectCells(std::size_t n) { sheet_.cells_.reserve(std::min<std::size_t>(n, std::size_t(1) << 26)); }
    // Takes the whole of text as the first of the sheet's texts (the builder must hold none yet): cells may
    // then refer to pieces of it by their place, with no copy. Returns where it begins.
    TextRef adoptText(std::string&& text);
    // A cell that refers to the index-th of a table of texts kept apart (an .xlsx file's shared strings, read
    // while the worksheet is), until resolveTable brings them in.
    static TextRef tableEntry(std::uint32_t index) { return {index, tableFlag}; }
    // Takes the table's texts, in blocks where entries lie (textPlace), and points each cell that refers to an
    // entry at its text; an index past the table's end is an empty text.
    void resolveTable(std::vector<std::string>&& blocks, const std::vector<TextRef>& entries);
    // A place in blocks of texts kept apart, and back.
    static std::uint64_t textPlace(std::size_t block, std::uint64_t place) {
        return (std::uint64_t(block) << TextSheet::blockShift) | place;
    }
    static std::size_t blockOf(TextRef r) { return std::size_t(r.offset >> TextSheet::blockShift); }
    static std::uint64_t placeOf(TextRef r) { return r.offset & TextSheet::placeMask; }

    // The rows first to first + count - 1 hold the cells added until the next beginRow or finish. Rows beyond
    // the worksheet's last are left out.
    void beginRow(std::uint32_t first, std::uint32_t count = 1);
    // Columns beyond the worksheet's last are left out.
    void addCell(std::uint32_t col, std::string_view text, std::uint32_t count = 1) {
        addCell(col, keepText(text), count);
    }
    void addCell(std::uint32_t col, TextRef text, std::uint32_t count = 1);

    // Takes the rows another builder collected, rowOffset rows further down (rows that then lie beyond the
    // worksheet's last are left out); their texts come along.
    void append(TextSheetBuilder&& other, std::uint64_t rowOffset);
    // Room for the rows and cells of all of these, which are to be appended.
    void reserveFor(const std::deque<TextSheetBuilder>& others);

    TextSheet finish();

private:
    static constexpr std::uint32_t tableFlag = 0xFFFFFFFFu;
    // More blocks than a sheet keeps: the texts of further pieces are copied into the last block.
    static constexpr std::size_t maxBlocks = 1 << 12;
    // The size of a piece's texts below which they are copied into the last block rather than kept apart.
    static constexpr std::size_t smallBlock = 1 << 16;
    void countText(std::uint64_t bytes);
    void resolveJoined(std::vector<std::string>&& blocks, const std::vector<TextRef>& entries);
    void endRow();
    TextSheet sheet_;
    bool open_ = false;
    TextSheet::Row row_{};
    bool sorted_ = true;
};

} // namespace jov
