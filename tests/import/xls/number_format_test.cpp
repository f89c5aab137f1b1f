// Number format codes applied to numbers, beyond those the workbook fixtures hold.
#include <gtest/gtest.h>

#include "import/xls/number_format.h"

namespace {

using jov::xls::NumberFormat;

struct FormatCase {
    const char* code;
    double value;
    const char* text;
};

TEST(NumberFormat, CodesGiveTheSpreadsheetsText) {
    // Some cases pin down rules that are easy to break. 1.005 is stored slightly below its decimal
    // value, yet must round to 1.01, so rounding follows the decimal digits. Each comma after the
    // last digit place divides by 1000: 1234567 with two gives 1.2. Times are fractions of a day:
    // 0.1 is 144 minutes, and 45000.999999 rounds up into the next day. A date code given -1 or
    // 3000000 returns the plain number.
    const FormatCase cases[] = {
        {"General", 1234.5, "1234.5"},
        {"", 0.25, "0.25"},
        {"0", 2.5, "3"},
        {"0", -0.4, "0"},
        {"0.00", -1.005, "-1.01"},
        {"0.000", 2.0005, "2.001"},
        {"0", 0.5, "1"},
        {"0.00", 9.999, "10.00"},
        {"#.##", 0.5, ".5"},
        {"#.##", 3, "3."},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.257, "1.26"},
        {"00000", 42, "00042"},
        {"???.??", 1.5, "  1.5 "},
        {"#,##0", 999, "999"},
        {"#,##0", -1234567, "-1,234,567"},
        {"#,##0.0,,", 1234567, "1.2"},
        {"0%", -0.5, "-50%"},
        {"0.0E+00", 12345, "1.2E+04"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"0.00E-00", 12345, "1.23E04"},
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"[$\xE2\x82\xAC-407] #,##0.00", 12.5, "\xE2\x82\xAC 12.50"},
        {"#,##0.00 \"kg\"", 3, "3.00 kg"},
        {"0.00\\x", 1, "1.00x"},
        {"[Red]0.00", 1, "1.00"},
        {"0.00;[Red]-0.00", -2, "-2.00"},
        {"0.00;(0.00)", -2, "(2.00)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0;-0;;@", 0, ""},
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", -5, " (5.00)"},
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", 0, " -   "},
        {"@", 12.5, "12.5"},
        {"\"No. \"@", 7, "No. 7"},
        {"# ?/?", 1.5, "1.5"},
        {"yyyy-mm-dd hh:mm:ss", 45000.999999, "2023-03-16 00:00:00"},
        {"yy/m/d", 45000, "23/3/15"},
        {"ddd dd mmm", 45000, "Wed 15 Mar"},
        {"mmmmm", 45000, "M"},
        {"h:mm a/p", 0.25, "6:00 a"},
        {"hh:mm AM/PM", 0, "12:00 AM"},
        {"[mm]:ss", 0.1, "144:00"},
        {"[ss]", 0.001, "86"},
        {"mm:ss.000", 0.0000123, "00:01.063"},
        {"yyyy-mm-dd", -1, "-1"},
        {"yyyy-mm-dd", 3e6, "3000000"},
        {"yyyy-mm-dd", 0, "1900-01-00"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(NumberFormat(c.code).format(c.value, false, "."), c.text) << c.code << " with " << c.value;
}

TEST(NumberFormat, DecimalCommaAndTheGroupingThatGoesWithIt) {
    // With a decimal comma the thousands are grouped with points, although the code itself is
    // still written with a comma for grouping and a point for decimals.
    EXPECT_EQ(NumberFormat("#,##0.00").format(1234567.891, false, ","), "1.234.567,89");
    EXPECT_EQ(NumberFormat("0.0%").format(0.125, false, ","), "12,5%");
    // 0.0000123 of a day is 1.06272 seconds, which rounds to 1,1 at one decimal.
    EXPECT_EQ(NumberFormat("mm:ss.0").format(0.0000123, false, ","), "00:01,1");
    EXPECT_EQ(jov::xls::generalNumber(-0.125, ","), "-0,125");
    EXPECT_EQ(jov::xls::generalNumber(1e21, ","), "1e+21");
}

TEST(NumberFormat, The1904DateSystem) {
    EXPECT_EQ(NumberFormat("yyyy-mm-dd dddd").format(0, true, "."), "1904-01-01 Friday");
    // The second argument of format selects the 1904 system. Its day numbers are 1462 lower for
    // the same date: 43538 here and 45000 in the other system both mean 2023-03-15.
    EXPECT_EQ(NumberFormat("yyyy-mm-dd").format(43538, true, "."), "2023-03-15");
}

TEST(NumberFormat, GeneralIsTheShortestTextThatReadsBack) {
    // The sum 0.1 + 0.2 is not the double nearest to 0.3, so it needs all 17 digits to read back.
    // Negative zero loses its sign. The cases also mark where the exponent form begins for small
    // numbers: 0.00001 is written out, 1.5e-06 is not.
    const std::pair<double, const char*> cases[] = {
        {188, "188"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-7, "-7"},
        {1234567890123, "1234567890123"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "0"},
        {1e-7, "1e-07"},
        {123456789012345680, "1.2345678901234568e+17"},
        {1000000, "1000000"},
        {0.00001, "0.00001"},
        {1.5e-6, "1.5e-06"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(jov::xls::generalNumber(v, "."), text) << v;
}

} // namespace
