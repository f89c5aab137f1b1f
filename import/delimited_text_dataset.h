#pragma once
// The preview of the import: a dataset over the '|'-delimited intermediate file. The title line
// names the columns; every later line is one row. The rows live in memory only: the user may edit,
// insert and delete them before a run, and nothing is ever written back to the file.

#include "db/arena.h"
#include "db/navigable_dataset.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jov {

// The fields of one line of the file, by the reading rules of the preview: codes 1 to 32 before a
// field are skipped; a field that begins with a quotation mark runs to the next quotation mark that
// is followed by the separator or the end of the line, two quotation marks inside it standing for
// one; any other field runs to the next separator; blanks (codes 1 to 32) at the end of a value are
// dropped. out is reused, so that reading many lines allocates little.
void splitDelimitedLine(std::string_view line, char separator, std::vector<std::string>& out);
std::vector<std::string> splitDelimitedLine(std::string_view line, char separator = '|');

class DelimitedTextDataset : public NavigableDataset {
public:
    explicit DelimitedTextDataset(std::string name);
    ~DelimitedTextDataset() override;
    DelimitedTextDataset(const DelimitedTextDataset&) = delete;
    DelimitedTextDataset& operator=(const DelimitedTextDataset&) = delete;

    // A new file name acts at the next open.
    void setFileName(const std::filesystem::path& path) { fileName_ = path; }
    const std::filesystem::path& fileName() const { return fileName_; }
    void setSeparator(char c) { separator_ = c; }
    // The fields the dataset offers, each bound to the column of the title line with that name
    // (the same spelling first, else without regard to case). Without declared fields, every
    // column of the title line is a field.
    void setDeclaredFields(std::vector<std::string> names) { declared_ = std::move(names); }

    // Dataset
    std::string name() const override { return name_; }
    // Reads every line of the file; does nothing when already open. Throws std::runtime_error
    // naming the file when it cannot be read, has no title line, or lacks a declared column;
    // the dataset then stays closed.
    void open() override;
    void close() override;
    bool active() const override { return active_; }

    // The data rows: the title line is not a row.
    int recordCount() const override { return static_cast<int>(rows_.size()); }

    // Always text; an empty field is the empty text.
    Value value(int row, int field) const override;
    ValueView valueView(int row, int field) const override;
    // The text of a value in a row, without building a Value.
    std::string_view text(int row, int field) const;
    void setValue(int field, Value v) override;
    void setText(int field, std::string_view text) override;

    void insert() override;
    bool modified() const override;

    // Bytes held for the rows (row table and row storage), for the benchmarks.
    std::size_t memoryUsage() const;
    // Bytes of the values themselves, the yardstick of memoryUsage.
    std::size_t valueBytes() const;

private:
    void startEdit(DatasetState state);
    void beginEdit(int row) override;
    void storeEdit(int row) override;
    void endEdit() override;
    void dropInsertedRow(int row) override;
    void deleteRow(int row) override;
    void dropRows();
    // A row as the number of values stored, then the length and bytes of each, one after another,
    // each number in the codec's length coding (db/row_codec.h): the first count of values,
    // without the empty ones at the end.
    const char* encode(const std::vector<std::string>& values, std::size_t count);
    std::string_view decode(const char* data, int field) const;

    std::string name_;
    std::filesystem::path fileName_;
    char separator_ = '|';
    std::vector<std::string> declared_;

    bool active_ = false;
    std::vector<const char*> rows_; // nullptr for an inserted row not yet posted
    Arena arena_;

    std::vector<std::string> buffer_;
    std::vector<std::string> original_;
};

} // namespace jov
