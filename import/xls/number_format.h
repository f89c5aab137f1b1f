#pragma once
// Number formats of a workbook ("0.00", "#,##0", "0%", "yyyy-mm-dd", "[h]:mm:ss" ...) applied to a cell's
// number the way the spreadsheet shows it. Fraction formats ("# ?/?") fall back to the General text.

#include <string>
#include <string_view>
#include <vector>

namespace jov::xls {

// The shortest text that reads back as the same double; no separator for an integral value, and
// decimalPoint in place of the point otherwise.
std::string generalNumber(double v, std::string_view decimalPoint);

// The decimal separator of the C library's numeric locale: the one the conversion writes numbers
// with, and so the one the import reads them back with. A point when the locale gives none.
std::string_view localeDecimalPoint();

// The code of a built-in format by its index, empty for one with no fixed code (General is "General").
std::string_view builtinFormatCode(unsigned index);

class NumberFormat {
public:
    NumberFormat() = default; // General
    explicit NumberFormat(std::string_view code);

    bool isGeneral() const { return sections_.empty(); }
    std::string format(double v, bool date1904, std::string_view decimalPoint) const;

private:
    enum class Kind {
        Literal,
        Digit0,
        DigitHash,
        DigitSpace,
        Point,
        Comma,
        Percent,
        ExpPlus,
        ExpMinus,
        Slash,
        General,
        Text,
        Year,
        Month,
        Day,
        Hour,
        Minute,
        Second,
        Fraction,
        AmPm,
        ElapsedHours,
        ElapsedMinutes,
        ElapsedSeconds
    };
    struct Token {
        Kind kind;
        int count = 1;
        std::string text;
    };
    struct Section {
        std::vector<Token> tokens;
        bool date = false;
    };

    static Section parseSection(std::string_view code, std::size_t& i);
    std::string formatNumber(const Section& s, double v, bool negative, std::string_view point) const;
    std::string formatDate(const Section& s, double v, bool date1904, std::string_view point) const;

    std::vector<Section> sections_;
};

} // namespace jov::xls
