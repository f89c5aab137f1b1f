#pragma once
// How the table dataset stores its rows: each row's values encoded one after the other in an
// arena. Rows read by open and rows made by a post are encoded by the same function, from the same
// description of a value, so that equal values are always equal bytes: apply finds the columns an
// edit changed by comparing those bytes.

#include "db/arena.h"
#include "db/dataset.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The one encoder: the row of cells in the arena; nullptr for a row of no values. Inline, with
// the reading below, since open and apply run it for every value.
inline const char* encode(Arena& arena, const std::vector<Cell>& cells);
const char* encode(Arena& arena, const std::vector<Value>& values);
// The same, for a reader that summed the cells' sizes as it read them.
inline std::size_t encodedSize(const Cell& c);
inline const char* encode(Arena& arena, const std::vector<Cell>& cells, std::size_t size);

// A stored row's values. A null row (an inserted row not yet posted) holds nulls.
Value decode(const char* data, int field);
// The same value, its text borrowed from the row.
inline ValueView view(const char* data, int field);
std::vector<Value> decodeAll(const char* data, std::size_t count);
// A row of count fields with the value of one field replaced, encoded anew.
const char* withValue(Arena& arena, const char* data, std::size_t count, int field, const Value& v);

// The stored value at p, its text borrowed from the row, and where the next value starts.
inline Cell readCell(const char* p);
inline const char* skip(const char* p);

// '1' for each of the count fields whose stored value differs between two rows, '0' otherwise.
std::string changedFields(const char* before, const char* after, std::size_t count);

// ---- the encoding

// A length in 7 bits a byte, the low bits first, the high bit of each byte but the last set: the
// length of a text here, and the preview's value count and value lengths
// (import/delimited_text_dataset.cpp).
inline std::size_t lengthSize(std::size_t n) {
    std::size_t s = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++s;
    }
    return s;
}

inline char* putLength(char* p, std::size_t n) {
    while (n >= 0x80) {
        *p++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return p;
}

inline const char* getLength(const char* p, std::size_t& n) {
    n = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    return p;
}

namespace detail {

// Each value is a tag byte, then an integer in the fewest of 1, 2, 4 or 8 bytes that hold it,
// 8 bytes for a real, or a length (7 bits a byte) and the bytes for a text.
enum Tag : unsigned char { TagNull = 0, TagInt = 1, TagReal = 2, TagText = 3, TagInt1 = 4, TagInt2 = 5, TagInt4 = 6 };

inline std::size_t intSize(std::int64_t i) {
    if (i >= INT8_MIN && i <= INT8_MAX)
        return 1;
    if (i >= INT16_MIN && i <= INT16_MAX)
        return 2;
    if (i >= INT32_MIN && i <= INT32_MAX)
        return 4;
    return 8;
}

template <class T> inline char* putFixed(char* p, Tag tag, T v) {
    *p++ = static_cast<char>(tag);
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

inline char* putInt(char* p, std::int64_t i) {
    switch (intSize(i)) {
    case 1:
        return putFixed(p, TagInt1, static_cast<std::int8_t>(i));
    case 2:
        return putFixed(p, TagInt2, static_cast<std::int16_t>(i));
    case 4:
        return putFixed(p, TagInt4, static_cast<std::int32_t>(i));
    default:
        return putFixed(p, TagInt, i);
    }
}

template <class T> inline std::int64_t getFixed(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::size_t encodedSize(const Cell& c) {
    switch (c.kind) {
    case Cell::Integer:
        return 1 + intSize(c.integer);
    case Cell::Real:
        return 9;
    case Cell::Text:
        return 1 + lengthSize(c.length) + c.length;
    default:
        return 1;
    }
}

inline char* put(char* p, const Cell& c) {
    switch (c.kind) {
    case Cell::Integer:
        return putInt(p, c.integer);
    case Cell::Real:
        return putFixed(p, TagReal, c.real);
    case Cell::Text:
        *p++ = static_cast<char>(TagText);
        p = putLength(p, c.length);
        if (c.length)
            std::memcpy(p, c.bytes, c.length);
        return p + c.length;
    default:
        *p++ = static_cast<char>(TagNull);
        return p;
    }
}

} // namespace detail

inline std::size_t encodedSize(const Cell& c) {
    return detail::encodedSize(c);
}

inline const char* encode(Arena& arena, const std::vector<Cell>& cells, std::size_t size) {
    if (size == 0)
        return nullptr;
    char* data = arena.allocate(size);
    char* p = data;
    for (const Cell& c : cells)
        p = detail::put(p, c);
    return data;
}

inline const char* encode(Arena& arena, const std::vector<Cell>& cells) {
    std::size_t size = 0;
    for (const Cell& c : cells)
        size += detail::encodedSize(c);
    return encode(arena, cells, size);
}

inline Cell readCell(const char* p) {
    Cell c;
    unsigned char tag = static_cast<unsigned char>(*p++);
    switch (tag) {
    case detail::TagInt1:
        c.kind = Cell::Integer;
        c.integer = detail::getFixed<std::int8_t>(p);
        break;
    case detail::TagInt2:
        c.kind = Cell::Integer;
        c.integer = detail::getFixed<std::int16_t>(p);
        break;
    case detail::TagInt4:
        c.kind = Cell::Integer;
        c.integer = detail::getFixed<std::int32_t>(p);
        break;
    case detail::TagInt:
        c.kind = Cell::Integer;
        c.integer = detail::getFixed<std::int64_t>(p);
        break;
    case detail::TagReal:
        c.kind = Cell::Real;
        std::memcpy(&c.real, p, 8);
        break;
    case detail::TagText:
        c.kind = Cell::Text;
        c.bytes = getLength(p, c.length);
        break;
    default:
        break;
    }
    return c;
}

inline const char* skip(const char* p) {
    switch (static_cast<unsigned char>(*p++)) {
    case detail::TagInt1:
        return p + 1;
    case detail::TagInt2:
        return p + 2;
    case detail::TagInt4:
        return p + 4;
    case detail::TagInt:
    case detail::TagReal:
        return p + 8;
    case detail::TagText: {
        std::size_t n;
        p = getLength(p, n);
        return p + n;
    }
    default:
        return p;
    }
}

inline ValueView view(const char* data, int field) {
    if (!data)
        return {};
    const char* p = data;
    for (int i = 0; i < field; ++i)
        p = skip(p);
    const Cell c = readCell(p);
    static_assert(static_cast<int>(ValueView::Kind::Text) == Cell::Text &&
                  static_cast<int>(ValueView::Kind::Real) == Cell::Real &&
                  static_cast<int>(ValueView::Kind::Integer) == Cell::Integer);
    return {static_cast<ValueView::Kind>(c.kind), c.integer, c.real, std::string_view(c.bytes, c.length)};
}

} // namespace jov::row_codec
