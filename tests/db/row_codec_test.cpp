// The row storage of the table dataset: every value comes back as it went in, and apply's search
// for changed columns sees a difference exactly where the values differ.

#include "db/row_codec.h"

#include <climits>
#include <gtest/gtest.h>

using jov::Value;
namespace codec = jov::row_codec;

namespace {

std::vector<Value> edgeValues() {
    return {Value{},
            Value{std::int64_t{0}},
            Value{std::int64_t{INT8_MIN}},
            Value{std::int64_t{INT8_MAX + 1}},
            Value{std::int64_t{INT16_MIN - 1}},
            Value{std::int64_t{INT32_MAX}},
            Value{std::int64_t{std::int64_t{INT32_MAX} + 1}},
            Value{std::int64_t{INT64_MIN}},
            Value{0.0},
            Value{-0.0},
            Value{188.5},
            Value{std::string()},
            Value{std::string("a\0b", 3)},
            Value{std::string(200, 'x')},
            Value{std::string(70000, 'y')}};
}

} // namespace

TEST(RowCodec, EveryValueComesBackAsItWentIn) {
    const auto values = edgeValues();
    jov::Arena arena;
    const char* row = codec::encode(arena, values);
    EXPECT_EQ(codec::decodeAll(row, values.size()), values);
    for (std::size_t f = 0; f < values.size(); ++f)
        EXPECT_EQ(codec::decode(row, static_cast<int>(f)), values[f]) << f;
    // A row not yet posted holds nulls.
    EXPECT_EQ(codec::decodeAll(nullptr, 2), (std::vector<Value>{Value{}, Value{}}));
}

TEST(RowCodec, ChangedFieldsAreExactlyTheFieldsWhoseValuesDiffer) {
    const auto values = edgeValues();
    jov::Arena arena;
    const char* before = codec::encode(arena, values);
    // Encoded again from equal values, from cells as the engine gives them: no change.
    std::vector<codec::Cell> cells;
    for (const Value& v : values)
        cells.push_back(codec::cellOf(v));
    EXPECT_EQ(codec::changedFields(before, codec::encode(arena, cells), values.size()),
              std::string(values.size(), '0'));
    // Each value swapped for its neighbour's is a change of that field alone, including the pairs
    // that compare equal as numbers (0 and 0.0, 0.0 and -0.0) or as text (empty and null).
    for (std::size_t f = 0; f + 1 < values.size(); ++f) {
        auto edited = values;
        edited[f] = values[f + 1];
        std::string expected(values.size(), '0');
        expected[f] = '1';
        EXPECT_EQ(codec::changedFields(before, codec::encode(arena, edited), values.size()), expected) << f;
    }
    // Without the row as read (an insert), every field is written.
    EXPECT_EQ(codec::changedFields(nullptr, before, 3), "111");
}
