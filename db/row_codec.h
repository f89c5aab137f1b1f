#pragma once
// How the table dataset stores its rows: each row's values encoded one after the other in an
// arena. Rows read by open and rows made by a post are encoded by the same function, from the same
// description of a value, so that equal values are always equal bytes: apply finds the columns an
// edit changed by comparing those bytes.

#include "db/dataset.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jov::row_codec {

// One value to store, as the engine gives it or as a Value holds it; the bytes of a text are
// borrowed, not owned.
struct Cell {
    enum Kind : unsigned char { Null, Integer, Real, Text };
    Kind kind = Null;
    std::int64_t integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    std::size_t length = 0;
};

Cell cellOf(const Value& v);

// Large blocks that rows are carved from; everything goes at once.
class Arena {
public:
    char* allocate(std::size_t n);
    void clear();
    std::size_t bytes() const { return bytes_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t bytes_ = 0;
};

// The one encoder: the row of cells in the arena; nullptr for a row of no values.
const char* encode(Arena& arena, const std::vector<Cell>& cells);
const char* encode(Arena& arena, const std::vector<Value>& values);

// A stored row's values. A null row (an inserted row not yet posted) holds nulls.
Value decode(const char* data, int field);
std::vector<Value> decodeAll(const char* data, std::size_t count);

// The stored value at p, its text borrowed from the row, and where the next value starts.
Cell readCell(const char* p);
const char* skip(const char* p);

// '1' for each of the count fields whose stored value differs between two rows, '0' otherwise.
std::string changedFields(const char* before, const char* after, std::size_t count);

} // namespace jov::row_codec
