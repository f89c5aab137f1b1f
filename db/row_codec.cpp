/*
 * Turns a row of values into one run of bytes in an arena and back. Writing takes two passes, one
 * to sum the sizes and one to fill the space; reading walks from the first value, since values
 * vary in length and no offsets are kept. Replacing a value encodes a new row and leaves the old
 * bytes as they were.
 */
#include "db/row_codec.h"

#include <cstring>

namespace jov::row_codec {

// The cell of a text points into v, so v must outlive it.
Cell cellOf(const Value& v) {
    Cell c;
    switch (v.index()) {
    case 1:
        c.kind = Cell::Integer;
        c.integer = std::get<std::int64_t>(v);
        break;
    case 2:
        c.kind = Cell::Real;
        c.real = std::get<double>(v);
        break;
    case 3: {
        const std::string& s = std::get<std::string>(v);
        c.kind = Cell::Text;
        c.bytes = s.data();
        c.length = s.size();
        break;
    }
    default:
        break;
    }
    return c;
}

const char* encode(Arena& arena, const std::vector<Value>& values) {
    // The same encoder as for the engine's values, a cell at a time, with no list of cells to make.
    std::size_t size = 0;
    for (const Value& v : values)
        size += detail::encodedSize(cellOf(v));
    // A null value still takes its tag byte, so only a row of no values has size 0.
    if (size == 0)
        return nullptr;
    char* data = arena.allocate(size);
    char* p = data;
    for (const Value& v : values)
        p = detail::put(p, cellOf(v));
    return data;
}

namespace {
Value valueOf(const Cell& c) {
    switch (c.kind) {
    case Cell::Integer:
        return c.integer;
    case Cell::Real:
        return c.real;
    case Cell::Text:
        return std::string(c.bytes, c.length);
    default:
        return {};
    }
}
} // namespace

Value decode(const char* data, int field) {
    if (!data)
        return {};
    const char* p = data;
    for (int i = 0; i < field; ++i)
        p = skip(p);
    return valueOf(readCell(p));
}

std::vector<Value> decodeAll(const char* data, std::size_t count) {
    std::vector<Value> values(count);
    if (!data)
        return values;
    const char* p = data;
    for (auto& v : values) {
        v = valueOf(readCell(p));
        p = skip(p);
    }
    return values;
}

const char* withValue(Arena& arena, const char* data, std::size_t count, int field, const Value& v) {
    std::vector<Value> values = decodeAll(data, count);
    values.at(static_cast<std::size_t>(field)) = v;
    return encode(arena, values);
}

std::string changedFields(const char* before, const char* after, std::size_t count) {
    // Without bytes on one side there is nothing to compare, so every field counts as changed.
    if (!before || !after)
        return std::string(count, '1');
    std::string mask(count, '0');
    for (std::size_t f = 0; f < count; ++f) {
        const char* b = skip(before);
        const char* a = skip(after);
        // Lengths are compared first, so memcmp runs only over equal spans: 5 becoming 300 goes
        // from 2 bytes to 3 and is marked at once.
        if (b - before != a - after || std::memcmp(before, after, static_cast<std::size_t>(b - before)) != 0)
            mask[f] = '1';
        before = b;
        after = a;
    }
    return mask;
}

} // namespace jov::row_codec
