#include "db/row_codec.h"

#include <cstring>

namespace jov::row_codec {

namespace {

// Each value is a tag byte, then an integer in the fewest of 1, 2, 4 or 8 bytes that hold it,
// 8 bytes for a real, or a length (7 bits a byte) and the bytes for a text.
enum Tag : unsigned char { TagNull = 0, TagInt = 1, TagReal = 2, TagText = 3, TagInt1 = 4, TagInt2 = 5, TagInt4 = 6 };

constexpr std::size_t kBlockSize = 256 * 1024;

std::size_t intSize(std::int64_t i) {
    if (i >= INT8_MIN && i <= INT8_MAX)
        return 1;
    if (i >= INT16_MIN && i <= INT16_MAX)
        return 2;
    if (i >= INT32_MIN && i <= INT32_MAX)
        return 4;
    return 8;
}

template <class T> char* putFixed(char* p, Tag tag, T v) {
    *p++ = static_cast<char>(tag);
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

char* putInt(char* p, std::int64_t i) {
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

template <class T> std::int64_t getFixed(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::size_t lengthSize(std::size_t n) {
    std::size_t s = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++s;
    }
    return s;
}

char* putLength(char* p, std::size_t n) {
    while (n >= 0x80) {
        *p++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return p;
}

const char* getLength(const char* p, std::size_t& n) {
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

std::size_t encodedSize(const Cell& c) {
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

char* put(char* p, const Cell& c) {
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

} // namespace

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

char* Arena::allocate(std::size_t n) {
    if (n > kBlockSize / 4) {
        // A large row gets a block of its own, so the current block goes on being filled.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
        bytes_ += n;
        return blocks_.back().get();
    }
    if (n > left_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        bytes_ += kBlockSize;
        next_ = blocks_.back().get();
        left_ = kBlockSize;
    }
    char* p = next_;
    next_ += n;
    left_ -= n;
    return p;
}

void Arena::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
    bytes_ = 0;
}

const char* encode(Arena& arena, const std::vector<Cell>& cells) {
    std::size_t size = 0;
    for (const Cell& c : cells)
        size += encodedSize(c);
    if (size == 0)
        return nullptr;
    char* data = arena.allocate(size);
    char* p = data;
    for (const Cell& c : cells)
        p = put(p, c);
    return data;
}

const char* encode(Arena& arena, const std::vector<Value>& values) {
    std::vector<Cell> cells;
    cells.reserve(values.size());
    for (const Value& v : values)
        cells.push_back(cellOf(v));
    return encode(arena, cells);
}

Cell readCell(const char* p) {
    Cell c;
    unsigned char tag = static_cast<unsigned char>(*p++);
    switch (tag) {
    case TagInt1:
        c.kind = Cell::Integer;
        c.integer = getFixed<std::int8_t>(p);
        break;
    case TagInt2:
        c.kind = Cell::Integer;
        c.integer = getFixed<std::int16_t>(p);
        break;
    case TagInt4:
        c.kind = Cell::Integer;
        c.integer = getFixed<std::int32_t>(p);
        break;
    case TagInt:
        c.kind = Cell::Integer;
        c.integer = getFixed<std::int64_t>(p);
        break;
    case TagReal:
        c.kind = Cell::Real;
        std::memcpy(&c.real, p, 8);
        break;
    case TagText:
        c.kind = Cell::Text;
        c.bytes = getLength(p, c.length);
        break;
    default:
        break;
    }
    return c;
}

const char* skip(const char* p) {
    switch (static_cast<unsigned char>(*p++)) {
    case TagInt1:
        return p + 1;
    case TagInt2:
        return p + 2;
    case TagInt4:
        return p + 4;
    case TagInt:
    case TagReal:
        return p + 8;
    case TagText: {
        std::size_t n;
        p = getLength(p, n);
        return p + n;
    }
    default:
        return p;
    }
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

std::string changedFields(const char* before, const char* after, std::size_t count) {
    if (!before || !after)
        return std::string(count, '1');
    std::string mask(count, '0');
    for (std::size_t f = 0; f < count; ++f) {
        const char* b = skip(before);
        const char* a = skip(after);
        if (b - before != a - after || std::memcmp(before, after, static_cast<std::size_t>(b - before)) != 0)
            mask[f] = '1';
        before = b;
        after = a;
    }
    return mask;
}

} // namespace jov::row_codec
