#pragma once
// Sorting a dataset's rows by one field, as a click on a grid's column title does. The rows read
// are sorted where they are: no statement runs again.
//
// A field's numbers come first, by value (a text that is a number in full, such as "12" in a text
// column, counts as that number), then its texts, by the collator with case and accents ignored,
// then its empty values (null or empty text), which stay last in either direction. Descending
// turns the numbers and texts round, texts first. Equal values keep the statement's order.

#include "db/dataset.h"

#include <QCollator>
#include <Qt>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace jov {

// Sorts as above, keeping what it read and its buffers from one sort to the next: a grid keeps
// one. The field last sorted by is read once into an array of 64-bit keys, kept for as long as the
// dataset's values stay as they were (Dataset::valuesVersion), so that a click on the same title
// again, or back on it, reads no row; and a sort after the first allocates nothing for its numbers.
class RowSorter {
public:
    // The dataset's rows, as numbered now, in the order of field, good until the next sort. Each
    // distinct text is given its collation key once.
    const std::vector<int>& sortedRows(const Dataset& dataset, int field, Qt::SortOrder order,
                                       const QCollator& collator);

    // Puts the dataset's rows in the order of field, by the user's locale, keeping the current row.
    // An edit in progress is posted (or cancelled when it changed nothing) first, as a move does.
    void sortRows(Dataset& dataset, int field, Qt::SortOrder order);

    // Bytes held for what was read and for the buffers, for the benchmarks.
    std::size_t memoryUsage() const;

private:
    // Values of one group (the numbers, or the texts) as keys in their ascending order, each with
    // its place in the statement's order, listed in that order.
    struct Keyed {
        std::vector<std::uint64_t> keys;
        std::vector<int> places;
        std::uint64_t differ = 0; // the bits in which the keys differ
        // For each byte in which the keys differ, from the lowest, its place in the keys and how
        // many keys hold each value of it.
        std::vector<int> shifts;
        std::vector<std::array<std::size_t, 256>> counts;
        void clear();
        void add(std::uint64_t key, int place);
        void count();
    };
    // The order as places in the statement's order, good until the next sort.
    const std::vector<int>& sortedPlaces(const Dataset& dataset, int field, Qt::SortOrder order,
                                         const QCollator& collator);
    void read(const Dataset& dataset, int field, const QCollator& collator);
    void keyNumbers(const std::vector<unsigned char>& real);
    void keyTexts(const std::vector<std::string_view>& texts, const QCollator& collator);
    // Puts group's places in order into places_ from at.
    void putInOrder(const Keyed& group, bool descending, std::size_t at);

    // What was read of the field: its key, and the dataset's values version then.
    const Dataset* dataset_ = nullptr;
    int field_ = -1;
    const QCollator* collator_ = nullptr;
    std::uint64_t version_ = 0;
    Keyed numbers_, texts_;
    std::vector<int> empties_; // places in the statement's order

    std::vector<int> statement_; // the rows in the statement's order, as numbered now
    std::vector<std::uint64_t> keySpare_[2];
    std::vector<int> placeSpare_[2];
    std::vector<int> places_;         // the order, as places in the statement's order
    std::vector<int> rows_;           // the same as rows numbered now, for sortedRows
    std::optional<QCollator> locale_; // the user's locale, made at the first sort
};

// The same with buffers of their own, for a single sort.
std::vector<int> sortedRows(const Dataset& dataset, int field, Qt::SortOrder order, const QCollator& collator);
void sortRows(Dataset& dataset, int field, Qt::SortOrder order);

} // namespace jov
