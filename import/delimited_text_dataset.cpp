/*
 * Reads a delimited text file into memory and serves it as an editable dataset of text fields.
 * open() cuts the file into lines, matches the title line to the declared fields, splits each
 * further line and packs it with encode() into a record in arena_; rows_ holds one pointer for
 * each row. Reads go through text(), which decodes a record or, for the row being edited, takes
 * buffer_. An edit works on buffer_ beside original_, and storeEdit() packs it into a new record.
 */
#include "import/delimited_text_dataset.h"

#include "db/row_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace jov {
namespace {

// Control characters from 1 up count as blanks along with the space; NUL does not, nor do bytes
// from 128 up, which the unsigned cast keeps from turning negative.
bool isBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace

void splitDelimitedLine(std::string_view line, char separator, std::vector<std::string>& out) {
    std::size_t used = 0;
    // Hands out the strings already in out before adding new ones, so that a caller passing the
    // same vector for each line reuses their memory.
    auto nextValue = [&]() -> std::string& {
        if (used == out.size())
            out.emplace_back();
        std::string& s = out[used++];
        s.clear();
        return s;
    };
    const std::size_t n = line.size();
    std::size_t pos = 0;
    for (;;) {
        while (pos < n && isBlank(line[pos]))
            ++pos;
        // A value is taken before looking for more, so an empty line gives one empty value and
        // "a," with a comma as separator gives two.
        std::string& value = nextValue();
        if (pos < n && line[pos] == '"') {
            ++pos;
            while (pos < n) {
                const char c = line[pos];
                if (c == '"') {
                    // Pairs first: the conversion writes a mark inside a value as two, and a pair
                    // followed by the separator is still inside the value.
                    if (pos + 1 < n && line[pos + 1] == '"') {
                        value += '"';
                        pos += 2;
                        continue;
                    }
                    // A single mark closes the value only at the line's end or right before the
                    // separator; elsewhere it is text, so "5" pipe" gives 5" pipe. Without a
                    // closing mark the value runs to the end of the line.
                    if (pos + 1 == n || line[pos + 1] == separator) {
                        ++pos;
                        break;
                    }
                }
                value += c;
                ++pos;
            }
        } else {
            std::size_t end = line.find(separator, pos);
            if (end == std::string_view::npos)
                end = n;
            value.assign(line.substr(pos, end - pos));
            pos = end;
        }
        // Blanks at the end go from quoted values too.
        while (!value.empty() && isBlank(value.back()))
            value.pop_back();
        if (pos < n && line[pos] == separator) {
            ++pos;
            continue;
        }
        break;
    }
    // Drops the strings left from a longer line before.
    out.resize(used);
}

std::vector<std::string> splitDelimitedLine(std::string_view line, char separator) {
    std::vector<std::string> out;
    splitDelimitedLine(line, separator, out);
    return out;
}

// ---- the dataset

DelimitedTextDataset::DelimitedTextDataset(std::string name) : name_(std::move(name)) {}

DelimitedTextDataset::~DelimitedTextDataset() = default;

// A record is the number of stored values, then each value's length and bytes. For "ab", "", "c",
// "" three values are stored; a row of empty values still gets a record, holding the count 0.
const char* DelimitedTextDataset::encode(const std::vector<std::string>& values, std::size_t count) {
    // The values after the last one that holds text are not stored, so that a short line costs what
    // its own text costs, however many columns the title line names.
    std::size_t stored = std::min(count, fields_.size());
    while (stored > 0 && values[stored - 1].empty())
        --stored;
    using row_codec::lengthSize, row_codec::putLength;
    // The size is added up first, so that the record takes one allocation; this sum and the
    // writing below must stay in step.
    std::size_t size = lengthSize(stored);
    for (std::size_t f = 0; f < stored; ++f)
        size += lengthSize(values[f].size()) + values[f].size();
    char* data = arena_.allocate(size);
    char* p = putLength(data, stored);
    for (std::size_t f = 0; f < stored; ++f) {
        const std::size_t len = values[f].size();
        p = putLength(p, len);
        if (len)
            std::memcpy(p, values[f].data(), len);
        p += len;
    }
    return data;
}

// Null is a row inserted and not yet stored; it reads as empty, as do the fields that encode() cut
// off. The records have no offsets, so reaching a field walks over those before it. The view
// points into the record itself and is good until the arena is cleared.
std::string_view DelimitedTextDataset::decode(const char* data, int field) const {
    if (!data)
        return {};
    std::size_t stored = 0;
    const char* p = row_codec::getLength(data, stored);
    if (static_cast<std::size_t>(field) >= stored)
        return {};
    std::size_t len = 0;
    for (int f = 0;; ++f) {
        p = row_codec::getLength(p, len);
        if (f == field)
            return {p, len};
        p += len;
    }
}

void DelimitedTextDataset::open() {
    if (active_)
        return;
    // Binary, so that line ends arrive unchanged on each platform and are handled below.
    std::ifstream in(fileName_, std::ios::binary);
    if (!in)
        throw std::runtime_error(name_ + ": cannot read " + fileName_.string() + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error(name_ + ": cannot read " + fileName_.string() + ": " + std::strerror(errno));

    // These views point into bytes, which must stay unchanged until every row is encoded.
    std::vector<std::string_view> lines;
    // A last line without a line feed counts, and a final line feed adds no empty line: "a\nb\n"
    // is two lines. An empty line in between stays as a row.
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t end = bytes.find('\n', pos);
        std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        if (end > pos && bytes[end - 1] == '\r')
            --end;
        lines.emplace_back(bytes.data() + pos, end - pos);
        pos = next;
    }
    if (lines.empty())
        throw std::runtime_error(name_ + ": " + fileName_.string() +
                                 " has no title line: the workbook's first row must hold the column titles");

    std::vector<std::string> titles = splitDelimitedLine(lines[0], separator_);
    std::vector<Field> fields;
    std::vector<int> columnOf; // the file's column of each field
    if (declared_.empty()) {
        for (std::size_t c = 0; c < titles.size(); ++c) {
            fields.push_back(Field{titles[c], FieldType::Text, 0});
            columnOf.push_back(static_cast<int>(c));
        }
    } else {
        // All missing columns are gathered first, so that one message names them all.
        std::string missing;
        for (const std::string& name : declared_) {
            // An exact title wins over one that differs only in case, wherever they stand in the
            // line.
            auto it = std::find(titles.begin(), titles.end(), name);
            if (it == titles.end())
                it = std::find_if(titles.begin(), titles.end(),
                                  [&](const std::string& t) { return equalsNoCase(t, name); });
            if (it == titles.end())
                missing += (missing.empty() ? "\"" : ", \"") + name + "\"";
            fields.push_back(Field{name, FieldType::Text, 0});
            // For a missing title this is one past the last column, but the exception below is
            // thrown before it is used.
            columnOf.push_back(static_cast<int>(it - titles.begin()));
        }
        if (!missing.empty())
            throw std::runtime_error(name_ + ": the title line of " + fileName_.string() + " has no column " + missing);
    }

    // Up to here only locals were filled, so a failed read or a missing column leaves the dataset
    // as it was.
    fields_ = std::move(fields);
    std::vector<const char*> rows;
    rows.reserve(lines.size() - 1);
    std::vector<std::string> pieces;
    std::vector<std::string> values(fields_.size());
    for (std::size_t l = 1; l < lines.size(); ++l) {
        splitDelimitedLine(lines[l], separator_, pieces);
        if (declared_.empty()) {
            // Every column is a field, in the file's order.
            rows.push_back(encode(pieces, pieces.size()));
            continue;
        }
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const auto c = static_cast<std::size_t>(columnOf[f]);
            // A line shorter than its titles gives empty values; clearing matters because values
            // still holds the line before.
            if (c < pieces.size())
                values[f].assign(pieces[c]);
            else
                values[f].clear();
        }
        rows.push_back(encode(values, values.size()));
    }
    rows_ = std::move(rows);
    active_ = true;
    setState(DatasetState::Browse);
    resetCursor();
    // Told last, so that listeners find the rows, state and cursor already in place.
    notify(DatasetEvent::Opened);
}

// The pointers in rows_ lead into arena_, so both must go together.
void DelimitedTextDataset::dropRows() {
    rows_.clear();
    rows_.shrink_to_fit();
    arena_.clear();
    fields_.clear();
    buffer_.clear();
    original_.clear();
    resetCursor();
}

void DelimitedTextDataset::close() {
    if (!active_)
        return;
    // The edits live in memory only: closing drops them, and the file stays as it was.
    dropRows();
    active_ = false;
    setState(DatasetState::Inactive);
    notify(DatasetEvent::Closed);
}

// ---- fields and values

std::string_view DelimitedTextDataset::text(int row, int field) const {
    checkValueAt(row, field);
    // A view of the edited row points into buffer_, so it holds only until that field is set again
    // or the edit ends.
    if (editsRow(row))
        return buffer_[static_cast<std::size_t>(field)];
    return decode(rows_[static_cast<std::size_t>(row)], field);
}

Value DelimitedTextDataset::value(int row, int field) const {
    return std::string(text(row, field));
}

ValueView DelimitedTextDataset::valueView(int row, int field) const {
    ValueView v;
    v.kind = ValueView::Kind::Text;
    v.text = text(row, field);
    return v;
}

void DelimitedTextDataset::setText(int field, std::string_view text) {
    checkEditable(field);
    std::string& slot = buffer_[static_cast<std::size_t>(field)];
    // Setting the same text again sends no event.
    if (slot == text)
        return;
    slot.assign(text);
    notify(DatasetEvent::ValueChanged, field);
}

void DelimitedTextDataset::setValue(int field, Value v) {
    setText(field, displayText(v));
}

bool DelimitedTextDataset::modified() const {
    if (!editing())
        return false;
    // Compares contents, so a value changed and then changed back counts as unmodified.
    return buffer_ != original_;
}

// ---- editing

void DelimitedTextDataset::startEdit(DatasetState state) {
    // buffer_ must already hold the row's values, since this copy is what modified() compares
    // with.
    original_ = buffer_;
    setState(state);
}

void DelimitedTextDataset::insert() {
    checkActive("insert into");
    // Comes before the position is worked out, because settling an edit can remove an inserted row
    // and shift the others.
    settleEdit();
    buffer_.assign(fields_.size(), std::string());
    const int at = insertPosition();
    // The null pointer stands for the new row until storeEdit() gives it a record.
    rows_.insert(rows_.begin() + at, nullptr);
    enterRow(at);
    startEdit(DatasetState::Insert);
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
}

void DelimitedTextDataset::beginEdit(int row) {
    // One pass over the row: a row of many columns is as quick to edit as it was to read.
    buffer_.assign(fields_.size(), std::string());
    if (const char* p = rows_[static_cast<std::size_t>(row)]) {
        std::size_t stored = 0, len = 0;
        p = row_codec::getLength(p, stored);
        // Fields past the stored ones keep the empty strings assigned above.
        for (std::size_t f = 0; f < stored; ++f, p += len) {
            p = row_codec::getLength(p, len);
            buffer_[f].assign(p, len);
        }
    }
    startEdit(DatasetState::Edit);
}

void DelimitedTextDataset::endEdit() {
    setState(DatasetState::Browse);
    buffer_.clear();
    original_.clear();
}

void DelimitedTextDataset::storeEdit(int row) {
    // Only the pointer is replaced; the former record is not freed by itself, and dropRows()
    // clears the arena as a whole.
    rows_[static_cast<std::size_t>(row)] = encode(buffer_, buffer_.size());
}

void DelimitedTextDataset::dropInsertedRow(int row) {
    rows_.erase(rows_.begin() + row);
}

void DelimitedTextDataset::deleteRow(int row) {
    rows_.erase(rows_.begin() + row);
}

std::size_t DelimitedTextDataset::memoryUsage() const {
    return sizeof(*this) + rows_.capacity() * sizeof(const char*) + arena_.bytes() + fields_.capacity() * sizeof(Field);
}

std::size_t DelimitedTextDataset::valueBytes() const {
    std::size_t n = 0;
    // Goes through text(), so a row being edited counts with its buffered values.
    for (int r = 0; r < recordCount(); ++r)
        for (int f = 0; f < fieldCount(); ++f)
            n += text(r, f).size();
    return n;
}

} // namespace jov
