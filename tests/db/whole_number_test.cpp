/*
 * Checks how typed text is read as a signed 64-bit whole number and how a refusal is worded. One
 * test runs a table of texts through the parser; the other hands a status straight to the message
 * function, so it does not depend on the parser.
 */
#include "db/whole_number.h"

#include <gtest/gtest.h>

namespace {

using jov::WholeNumber;
using Status = WholeNumber::Status;

TEST(WholeNumber, OneRuleForEveryWindow) {
    struct Case {
        const char* text;
        Status status;
        // Compared for refused texts too: they must give 0, not a clamped limit or the digits read
        // so far, so "5 5" gives 0 and not 5.
        std::int64_t value;
    };
    // Outer blanks and tabs, one sign and leading zeros are accepted; 9223372036854775807 still
    // fits, and one more is TooLarge.
    const Case cases[] = {
        {"5", Status::Ok, 5},
        {"5 ", Status::Ok, 5},
        {" \t-7\t ", Status::Ok, -7},
        {"+12", Status::Ok, 12},
        {"007", Status::Ok, 7},
        {"9223372036854775807", Status::Ok, INT64_MAX},
        {"-9223372036854775808", Status::Ok, INT64_MIN},
        {"9223372036854775808", Status::TooLarge, 0},
        {"-99999999999999999999999", Status::TooLarge, 0},
        {"", Status::NotWhole, 0},
        {"   ", Status::NotWhole, 0},
        {"-", Status::NotWhole, 0},
        {"+-5", Status::NotWhole, 0},
        {"5 5", Status::NotWhole, 0},
        {"5.0", Status::NotWhole, 0},
        {"1e3", Status::NotWhole, 0},
        {"0x1A", Status::NotWhole, 0},
        {"5 or 1=1", Status::NotWhole, 0},
        {"\xd9\xa3", Status::NotWhole, 0}, // an Arabic-Indic digit is no decimal digit here
    };
    for (const Case& c : cases) {
        WholeNumber n = jov::parseWholeNumber(c.text);
        // The quotes make outer blanks visible in a failure, telling "5 " from "5".
        EXPECT_EQ(n.status, c.status) << '"' << c.text << '"';
        EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
    }
}

TEST(WholeNumber, MessageNamesTheFieldAndTheText) {
    EXPECT_EQ(jov::wholeNumberMessage("Line", "5x", Status::NotWhole),
              "The Line criterion \"5x\" is not a whole number.");
    EXPECT_EQ(jov::wholeNumberMessage("Page", "99999999999999999999", Status::TooLarge),
              "The Page criterion \"99999999999999999999\" is too large for a whole number.");
    // A control character that was typed or pasted shows as its escape.
    EXPECT_EQ(jov::wholeNumberMessage("Year",
                                      "19\x1B"
                                      "90\t",
                                      Status::NotWhole),
              "The Year criterion \"19\\x1B90\\t\" is not a whole number.");
}

} // namespace
