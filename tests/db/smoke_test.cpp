/*
 * Checks the text displayed for null, integer, floating-point and string values; 0.1 must appear
 * as "0.1", without extra digits.
 */
#include "db/dataset.h"
#include <gtest/gtest.h>

TEST(DisplayText, ShowsEachKindOfValue) {
    EXPECT_EQ(jov::displayText(jov::Value{}), "");
    EXPECT_EQ(jov::displayText(jov::Value{std::int64_t{188}}), "188");
    EXPECT_EQ(jov::displayText(jov::Value{188.5}), "188.5");
    EXPECT_EQ(jov::displayText(jov::Value{0.1}), "0.1");
    EXPECT_EQ(jov::displayText(jov::Value{std::string("Issued")}), "Issued");
}
