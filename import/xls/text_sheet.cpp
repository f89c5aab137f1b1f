/*
 * Holds a worksheet as runs in flat arrays and builds it from cells arriving row by row. A row
 * names a range of cells_, and a cell names its text by a block number and a place in that block,
 * packed into one offset. The text comes first, since addCell takes its reference; beginRow opens
 * a row, addCell fills it, and finish orders the runs where needed and builds the row index that
 * cellText reads. Parts built separately are joined by append, and cells that point into a table
 * carry an entry number until resolveTable gives them real places.
 */
#include "import/xls/text_sheet.h"

#include <algorithm>
#include <stdexcept>

#include "import/xls/cfb.h"

namespace jov {

namespace {

// More text than any index workbook holds: a file that expands to this much is refused rather than read on.
constexpr std::uint64_t maxTextBytes = std::uint64_t(1) << 30;

} // namespace

// rowIndex_ gives the position of the row's run plus one, and a binary search over that run's
// cells finds the column. The search relies on the ascending runs without overlap that finish
// leaves.
std::string TextSheet::cellText(std::uint32_t row, std::uint32_t col) const {
    if (!rowHasCells(row))
        return {};
    const Row& r = rows_[rowIndex_[row] - 1];
    const auto first = cells_.begin() + r.cellBegin;
    const auto last = cells_.begin() + r.cellEnd;
    // The first run that ends after col.
    const auto it =
        std::upper_bound(first, last, col, [](std::uint32_t k, const Cell& c) { return k < c.col + c.count; });
    // The run found ends after col but may also start after it: with runs over columns 0-1 and
    // 5-6, a search for column 3 lands on the second, and 5 > 3 shows the gap.
    if (it == last || it->col > col || it->size == 0)
        return {};
    return texts_[std::size_t(it->offset >> blockShift)].substr(std::size_t(it->offset & placeMask), it->size);
}

// Repeats are multiplied out: a run of 3 columns in a row repeated 4 times adds 12.
std::uint64_t TextSheet::cellCount() const {
    std::uint64_t n = 0;
    for (const Row& r : rows_)
        for (std::uint32_t i = r.cellBegin; i < r.cellEnd; ++i)
            n += std::uint64_t(cells_[i].count) * r.count;
    return n;
}

// Checks before adding, so a refused text leaves the total as it was. The limit also keeps the
// size of a text within the 32 bits that a reference has for it.
void TextSheetBuilder::countText(std::uint64_t bytes) {
    if (sheet_.textBytes_ + bytes > maxTextBytes)
        throw xls::Fault(xls::Fault::Kind::Unsafe, "its cells hold more than a gigabyte of text");
    sheet_.textBytes_ += bytes;
}

TextSheetBuilder::TextRef TextSheetBuilder::keepText(std::string_view text) {
    countText(text.size());
    auto& blocks = sheet_.texts_;
    if (blocks.empty())
        blocks.emplace_back();
    std::string& block = blocks.back();
    // The place is the block's length before the append; read afterwards, it would point past the
    // text.
    const TextRef ref{(std::uint64_t(blocks.size() - 1) << TextSheet::blockShift) | block.size(),
                      std::uint32_t(text.size())};
    block.append(text);
    return ref;
}

// Makes the whole buffer block 0 without copying it, so a plain position in the buffer serves as
// an offset. It has to come before other text, because clearing the blocks would break references
// already given out.
TextSheetBuilder::TextRef TextSheetBuilder::adoptText(std::string&& text) {
    if (sheet_.textBytes_ > 0)
        throw std::logic_error("adoptText: the sheet holds texts already");
    countText(text.size());
    const auto size = std::uint32_t(text.size());
    sheet_.texts_.clear();
    sheet_.texts_.push_back(std::move(text));
    return {0, size};
}

// A cell whose size is tableFlag holds an entry number in its offset. The table's blocks are taken
// over here and those numbers replaced by places; the entries count blocks from the table's own
// first one.
void TextSheetBuilder::resolveTable(std::vector<std::string>&& blocks, const std::vector<TextRef>& entries) {
    std::uint64_t bytes = 0;
    for (const std::string& b : blocks)
        bytes += b.size();
    countText(bytes);
    const std::size_t base = sheet_.texts_.size();
    if (base + blocks.size() > maxBlocks) {
        // Too many blocks to keep apart: one, with the places moved.
        std::vector<std::uint64_t> starts;
        std::string joined;
        joined.reserve(std::size_t(bytes));
        for (std::string& b : blocks) {
            starts.push_back(joined.size());
            joined += b;
            // Releases each block once it is copied, so that the table is not held twice until the
            // loop ends.
            b = std::string();
        }
        std::vector<TextRef> moved;
        moved.reserve(entries.size());
        // Blocks of 10 and 5 bytes start at 0 and 10, so place 3 in the second block becomes place
        // 13 in the joined one.
        for (const TextRef& e : entries)
            moved.push_back({blockOf(e) < starts.size() ? starts[blockOf(e)] + placeOf(e) : 0, e.size});
        std::vector<std::string> one;
        one.push_back(std::move(joined));
        resolveJoined(std::move(one), moved);
        return;
    }
    resolveJoined(std::move(blocks), entries);
}

void TextSheetBuilder::resolveJoined(std::vector<std::string>&& blocks, const std::vector<TextRef>& entries) {
    // Taken before the blocks are added: it shifts the table's block numbers past those the sheet
    // already has.
    const std::size_t base = sheet_.texts_.size();
    for (std::string& b : blocks)
        sheet_.texts_.push_back(std::move(b));
    for (TextSheet::Cell& c : sheet_.cells_) {
        if (c.size != tableFlag)
            continue;
        if (c.offset < entries.size()) {
            const TextRef& e = entries[std::size_t(c.offset)];
            c.offset = textPlace(base + blockOf(e), placeOf(e));
            c.size = e.size;
        } else {
            // An entry number past the end of the table becomes an empty text.
            c.offset = 0;
            c.size = 0;
        }
    }
}

// Closes the row before it, so callers need not call endRow between rows. A row outside the sheet
// leaves nothing open, and addCell then ignores its cells; a repeat that runs over the end is cut
// there.
void TextSheetBuilder::beginRow(std::uint32_t first, std::uint32_t count) {
    endRow();
    if (first >= maxSheetRows || count == 0)
        return;
    open_ = true;
    row_ = {first, std::min(count, maxSheetRows - first), std::uint32_t(sheet_.cells_.size()), 0};
}

void TextSheetBuilder::addCell(std::uint32_t col, TextRef text, std::uint32_t count) {
    if (!open_ || col >= maxSheetColumns || count == 0)
        return;
    // Rows refer to cells by 32-bit positions, so the count has to stay below that range.
    if (sheet_.cells_.size() >= 0xFFFFFFF0u)
        throw xls::Fault(xls::Fault::Kind::Unsafe, "it holds more cells than a worksheet can");
    count = std::min(count, maxSheetColumns - col);
    auto& cells = sheet_.cells_;
    // Compares with the previous run of the same row: after a run over columns 2-4, a cell at
    // column 4 or before sends finish down its sorting path.
    if (cells.size() > row_.cellBegin && cells.back().col + cells.back().count > col)
        sorted_ = false;
    cells.push_back({col, count, text.offset, text.size});
}

void TextSheetBuilder::endRow() {
    if (!open_)
        return;
    open_ = false;
    row_.cellEnd = std::uint32_t(sheet_.cells_.size());
    // A row without cells leaves no run, so it reads as empty through the index.
    if (row_.cellEnd == row_.cellBegin)
        return;
    auto& rows = sheet_.rows_;
    if (!rows.empty() && rows.back().first + rows.back().count > row_.first)
        sorted_ = false;
    rows.push_back(row_);
}

// Makes room once for everything the later append calls add; the extra one per builder allows for
// a row still open.
void TextSheetBuilder::reserveFor(const std::deque<TextSheetBuilder>& others) {
    std::size_t cells = sheet_.cells_.size(), rows = sheet_.rows_.size() + 1, blocks = sheet_.texts_.size();
    for (const TextSheetBuilder& b : others) {
        cells += b.sheet_.cells_.size();
        rows += b.sheet_.rows_.size() + 1;
        blocks += b.sheet_.texts_.size();
    }
    sheet_.cells_.reserve(cells);
    sheet_.rows_.reserve(rows);
    sheet_.texts_.reserve(std::min(blocks, maxBlocks));
}

// Adds the other's rows below rowOffset, moving its texts and rewriting the offsets of its cells.
// The other builder ends up empty and ready for reuse.
void TextSheetBuilder::append(TextSheetBuilder&& other, std::uint64_t rowOffset) {
    endRow();
    other.endRow();
    countText(other.sheet_.textBytes_);
    // Where each of the other's blocks begins here: a big one is taken as it is, a small one copied to the end
    // of the last block.
    auto& blocks = sheet_.texts_;
    std::vector<std::uint64_t> where;
    where.reserve(other.sheet_.texts_.size());
    for (std::string& b : other.sheet_.texts_) {
        if (b.size() >= smallBlock && blocks.size() < maxBlocks) {
            where.push_back(std::uint64_t(blocks.size()) << TextSheet::blockShift);
            blocks.push_back(std::move(b));
            continue;
        }
        if (blocks.empty())
            blocks.emplace_back();
        where.push_back((std::uint64_t(blocks.size() - 1) << TextSheet::blockShift) | blocks.back().size());
        blocks.back().append(b);
    }
    auto& cells = sheet_.cells_;
    auto& rows = sheet_.rows_;
    for (const TextSheet::Row& r : other.sheet_.rows_) {
        // Added in 64 bits, so a large offset cannot wrap round to a row inside the sheet.
        const std::uint64_t first = r.first + rowOffset;
        if (first >= maxSheetRows)
            break;
        if (cells.size() + (r.cellEnd - r.cellBegin) >= 0xFFFFFFF0u)
            throw xls::Fault(xls::Fault::Kind::Unsafe, "it holds more cells than a worksheet can");
        TextSheet::Row moved{std::uint32_t(first),
                             std::uint32_t(std::min<std::uint64_t>(r.count, maxSheetRows - first)),
                             std::uint32_t(cells.size()), 0};
        for (std::uint32_t i = r.cellBegin; i < r.cellEnd; ++i) {
            TextSheet::Cell c = other.sheet_.cells_[i];
            // Cells still waiting for the table keep their entry number, which does not depend on
            // blocks; this lets resolveTable run after the parts are joined.
            if (c.size != tableFlag && !where.empty())
                c.offset = where[std::size_t(c.offset >> TextSheet::blockShift)] + (c.offset & TextSheet::placeMask);
            cells.push_back(c);
        }
        moved.cellEnd = std::uint32_t(cells.size());
        // Both parts may be in order and still overlap where they meet, so the join is checked as
        // well.
        if (!rows.empty() && rows.back().first + rows.back().count > moved.first)
            sorted_ = false;
        rows.push_back(moved);
    }
    sorted_ = sorted_ && other.sorted_;
    other = TextSheetBuilder();
}

TextSheet TextSheetBuilder::finish() {
    endRow();
    auto& rows = sheet_.rows_;
    auto& cells = sheet_.cells_;
    if (!sorted_) {
        // Rows or cells out of order, or given twice: each row's cells are gathered, sorted by column and a
        // cell given twice keeps its last value; a later row overlapping an earlier one takes its place there.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TextSheet::Row& a, const TextSheet::Row& b) { return a.first < b.first; });
        std::vector<TextSheet::Cell> out;
        std::vector<TextSheet::Row> kept;
        std::vector<TextSheet::Cell> group;
        for (std::size_t i = 0; i < rows.size();) {
            // Rows that start at the same place are one row; a repeated row overlapping later ones is cut.
            std::size_t j = i;
            group.clear();
            while (j < rows.size() && rows[j].first == rows[i].first) {
                group.insert(group.end(), cells.begin() + rows[j].cellBegin, cells.begin() + rows[j].cellEnd);
                ++j;
            }
            std::uint32_t count = rows[j - 1].count;
            for (std::size_t k = i; k < j; ++k)
                count = std::max(count, rows[k].count);
            // Cuts a repeat where the next row starts: a row at 5 repeated 10 times, followed by
            // one at 8, keeps 3 and covers 5-7.
            if (j < rows.size())
                count = std::min(count, rows[j].first - rows[i].first);
            std::stable_sort(group.begin(), group.end(),
                             [](const TextSheet::Cell& a, const TextSheet::Cell& b) { return a.col < b.col; });
            TextSheet::Row r{rows[i].first, count, std::uint32_t(out.size()), 0};
            for (const TextSheet::Cell& c : group) {
                // A later cell replaces whatever an earlier one covered of its columns.
                while (out.size() > r.cellBegin && out.back().col + out.back().count > c.col) {
                    TextSheet::Cell& prev = out.back();
                    if (prev.col >= c.col) {
                        out.pop_back();
                    } else {
                        // A run over columns 2-6 followed by a cell at column 4 is shortened to 2
                        // columns, 2 and 3. A run starting at or after the new cell is removed
                        // instead, and the one before it is looked at next.
                        prev.count = c.col - prev.col;
                        break;
                    }
                }
                out.push_back(c);
            }
            r.cellEnd = std::uint32_t(out.size());
            kept.push_back(r);
            i = j;
        }
        // The new rows hold positions in out, so cells and rows have to be replaced together.
        cells = std::move(out);
        rows = std::move(kept);
        // A row overlapped by a later one gave way to it; the rows are apart now.
    }
    if (!rows.empty()) {
        // With the rows ascending and apart, the last run also ends last.
        sheet_.lastRow_ = rows.back().first + rows.back().count - 1;
        sheet_.rowIndex_.assign(std::size_t(sheet_.lastRow_) + 1, 0);
        // Each sheet row gets its run's position plus one, leaving 0 for rows without cells: if
        // the second run covers rows 2-4, those three entries hold 2.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::uint32_t k = 0; k < rows[i].count; ++k)
                sheet_.rowIndex_[rows[i].first + k] = std::uint32_t(i + 1);
    }
    if (cells.capacity() > cells.size() + cells.size() / 4)
        cells.shrink_to_fit();
    TextSheet done = std::move(sheet_);
    // Puts the builder back to its starting state, so it can build another sheet.
    sheet_ = TextSheet();
    sorted_ = true;
    return done;
}

} // namespace jov
