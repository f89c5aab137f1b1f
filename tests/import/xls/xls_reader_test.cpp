// The workbook reader against real workbooks: cell kinds, shared strings over CONTINUE records,
// the last row, and every way a file can fail to be a readable workbook.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "import/xls/number_format.h"
#include "import/xls/workbook.h"
#include "tests/common/numeric_locale.h"
#include "tests/common/temp_workdir.h"

using jov::xls::Sheet;
using jov::xls::Workbook;

namespace {

// Opens fixture workbooks and compares the cell texts, sheet names, row limits and date system
// with written-out tables of expectations. The failure tests make bad files in a temporary folder,
// by cutting, patching or inventing bytes, and hand them to expectFailure, which checks the type
// of the exception and parts of its message. Expected numbers are written with a decimal point, so
// the fixture has to keep the numeric locale that way; one test changes the locale on purpose.
// Fixtures are read in place and altered only as copies.
class XlsReader : public jov::test::WithDecimalPoint {};

std::string fixture(const std::string& name) {
    return std::string(JOV_FIXTURES_DIR) + "/" + name;
}

// The letters start again at i = 26, so a piece lost or doubled at a record boundary shifts what
// follows. For n = 9000 the last four letters are ABCD, since 26 * 346 = 8996.
std::string repeatAlphabet(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += char('A' + i % 26);
    return s;
}

// The count is of pieces, not bytes: a two-byte UTF-8 piece repeated 3000 times gives 6000 bytes.
std::string repeat(const std::string& piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += piece;
    return s;
}

// Rows and columns count from 0. The text is the expected UTF-8, and an empty one also stands for
// a cell that does not exist.
struct CellCase {
    std::uint32_t row, col;
    std::string text;
};

// cells.xls, written by xlwt: column B of each row holds one kind of cell.
const CellCase cellsXls[] = {
    {0, 1, "Plain text"},
    {1, 1,
     "A\xC3\xA7\xC3\xBA"
     "car \xE2\x80\x93 \xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80"},
    {2, 1, "188"},
    {3, 1, "12.5"},
    {4, 1, "0.1"},
    {5, 1, "-7"},
    {6, 1, "1234567890123"},
    {7, 1, "0"},
    {8, 1, "3.141592653589793"},
    {9, 1, "1e-07"},
    {10, 1, "123456789.125"},
    {11, 1, "3.14"},
    {12, 1, "1,234,567.89"},
    {13, 1, "1,234,567"},
    {14, 1, "26%"},
    {15, 1, "25.60%"},
    {16, 1, "2023-03-15"},
    {17, 1, "15/03/2023"},
    {18, 1, "12:00:00"},
    {19, 1, "3/15/2023"},
    {20, 1, "15-Mar-23"},
    {21, 1, "15-Mar"},
    {22, 1, "Mar-23"},
    {23, 1, "6:00 PM"},
    {24, 1, "6:00:00 PM"},
    {25, 1, "18:00"},
    {26, 1, "18:00:00"},
    {27, 1, "3/15/2023 18:00"},
    {28, 1, "18:00"},
    {29, 1, "30:00:00"},
    {30, 1, "00:01.1"},
    {31, 1, "1234"},
    {32, 1, "TRUE"},
    {33, 1, "FALSE"},
    {34, 1, "#NULL!"},
    {35, 1, "#DIV/0!"},
    {36, 1, "#VALUE!"},
    {37, 1, "#REF!"},
    {38, 1, "#NAME?"},
    {39, 1, "#NUM!"},
    {40, 1, "#N/A"},
    {41, 1, ""},
    {42, 1, "two\r\nlines\rand\nmore"},
    {43, 1, "(1,234.50)"},
    {44, 1, "1.23E-04"},
    {45, 1, "No. 42"},
    {46, 1, "1900-02-29"},
    {47, 1, "1900-03-01"},
    {48, 1, "Sunday 1 January 1900"},
    {49, 1, "2.5"},
    {0, 0, "case 0"},
    {0, 2, ""},
    {50, 1, ""},
    {70000, 300, ""},
};

TEST_F(XlsReader, CellKindsGiveTheirTexts) {
    const Workbook wb = Workbook::open(fixture("cells.xls"));
    const Sheet& s = wb.firstWorksheet();
    EXPECT_EQ(s.name(), "Cells");
    // The table also asks for rows 50 and 70000, past this last row; such cells must read as empty
    // text and not fail.
    EXPECT_EQ(s.lastRow(), 49u);
    for (const CellCase& c : cellsXls)
        EXPECT_EQ(s.cellText(c.row, c.col), c.text) << "row " << c.row << " col " << c.col;
}

// records.xls, from our own record writer: every cell record, strings whose 8-bit/16-bit form changes
// between CONTINUE records, rich and phonetic strings, a split surrogate pair, formula results (also of
// shared and array formulas, whose range record stands between the formula and its text), an
// embedded chart, cells out of order and written twice, a chart sheet before the first worksheet.
// records_4096.xls holds the same in a container of 4096-byte sectors.
class XlsRecords : public testing::TestWithParam<const char*> {
    // The base here is TestWithParam and not WithDecimalPoint, so the fixture sets the numeric
    // locale itself. Expectations such as 12.34 need the decimal point.
    jov::test::NumericLocale c_{"C"};
};

TEST_P(XlsRecords, RecordsOfEveryKind) {
    const Workbook wb = Workbook::open(fixture(GetParam()));
    // The chart sheet that stands before the worksheet must not be counted, nor become the first
    // worksheet.
    ASSERT_EQ(wb.worksheets().size(), 1u);
    const Sheet& s = wb.firstWorksheet();
    EXPECT_EQ(s.name(), "Records");
    // The character between x and y lies outside the 16-bit range, so UTF-16 holds it as two units
    // while UTF-8 needs one four-byte sequence. Converting the two units separately would give
    // other bytes.
    const std::string smiley = "x\xF0\x9F\x98\x80y";
    // The first case has 13000 characters in three runs, which are 5000 + 6000 + 5000 = 16000
    // bytes of UTF-8. Only the middle run needs 16-bit characters, so a reader that keeps one
    // width for the whole string gets it wrong.
    const CellCase cases[] = {
        {0, 0, std::string(5000, 'A') + repeat("\xCE\xA9", 3000) + std::string(5000, 'b')},
        {1, 0, "Hello"},
        {2, 0, "Phonetic"},
        {3, 0, smiley},
        {4, 0,
         "\xC3\xBF\xC3\xA9"
         "abcd"},
        {5, 0, ""},
        {6, 0, "Inline \xC3\xBC"},
        {7, 0, "42"},
        {7, 1, "12.34"},
        {7, 2, "2.5"},
        {8, 0, "1"},
        {8, 1, "2"},
        {8, 2, "-3"},
        {9, 0, "0.1"},
        {9, 1, "0.667"},
        {9, 2, "2023-03-15 12:00"},
        {10, 0, "TRUE"},
        {10, 1, "#DIV/0!"},
        {10, 2, "#N/A"},
        {11, 0, "3.5"},
        {11, 1, "TRUE"},
        {11, 2, "#VALUE!"},
        {11, 3, ""},
        {11, 4, repeatAlphabet(9000)},
        {12, 0, smiley},
        {12, 1, "Hello"},
        {13, 0, "Phonetic"},
        {14, 5, ""},
        {15, 0, "shared"},
        {16, 0, "array"},
        {50, 0, ""},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(s.cellText(c.row, c.col), c.text) << "row " << c.row << " col " << c.col;
    // Row 20 has a height of its own; row 30 only a row record; row 50 belongs to the embedded chart.
    EXPECT_EQ(s.lastRow(), 20u);
}

// Both files must meet the same table, so a failure under one name only points at the container
// and not at the cell records.
INSTANTIATE_TEST_SUITE_P(SectorSizes, XlsRecords, testing::Values("records.xls", "records_4096.xls"));

TEST_F(XlsReader, LongSharedStringsOverSeveralRecords) {
    const Workbook wb = Workbook::open(fixture("long_strings.xls"));
    const Sheet& s = wb.firstWorksheet();
    // Both strings are built by the rule the fixture's cells must follow: 30000 one-byte letters,
    // and 12000 Greek characters that take 24000 bytes in UTF-8.
    std::string latin, greek;
    for (int i = 0; i < 30000; ++i)
        latin += char('a' + i % 26);
    for (int i = 0; i < 12000; ++i) {
        // Runs from U+03B1 to U+03C8, within the range that UTF-8 writes in two bytes.
        const char32_t c = 0x3B1 + i % 24;
        // For U+03B1 the upper bits give 0xCE and the lower six give 0xB1. From U+03C0 on the
        // first byte becomes 0xCF.
        greek += char(0xC0 | (c >> 6));
        greek += char(0x80 | (c & 0x3F));
    }
    EXPECT_EQ(s.cellText(0, 0), latin);
    EXPECT_EQ(s.cellText(1, 0), greek);
    // Reading a wrong number of bytes for the long strings would misplace this one, even if their
    // own texts came out right.
    EXPECT_EQ(s.cellText(2, 0), "short after long");
}

// formulas.xls, written and recalculated by LibreOffice: each formula's cached result.
TEST_F(XlsReader, FormulaCellsGiveTheirCachedResults) {
    const Workbook wb = Workbook::open(fixture("formulas.xls"));
    const Sheet& s = wb.firstWorksheet();
    // The index is the row. The null at index 12 marks the row whose text is too long for the
    // table; it is compared on its own below.
    const char* expected[] = {"3.5",     "concat", "TRUE",   "FALSE",   "#DIV/0!", "#N/A",  "#VALUE!",
                              "#VALUE!", "#REF!",  "#NAME?", "#VALUE!", "",        nullptr, "2.5"};
    for (std::uint32_t r = 0; r < 14; ++r)
        if (expected[r]) {
            EXPECT_EQ(s.cellText(r, 1), expected[r]) << "row " << r;
        }
    // 10000 characters, the result left out of the table above.
    EXPECT_EQ(s.cellText(12, 1), repeat("ab", 5000));
    EXPECT_EQ(s.lastRow(), 13u);
}

TEST_F(XlsReader, SmallWorkbookInTheMiniStream) {
    // A compound file keeps small streams in a shared mini stream with its own short sectors, so
    // this takes another path than the larger workbooks. Both container sector sizes are tried.
    for (const char* name : {"mini_stream.xls", "mini_stream_4096.xls"}) {
        const Workbook wb = Workbook::open(fixture(name));
        const Sheet& s = wb.firstWorksheet();
        EXPECT_EQ(s.cellText(0, 0), "mini") << name;
        EXPECT_EQ(s.cellText(0, 1), "7") << name;
        // The cell after the last one reads as empty.
        EXPECT_EQ(s.cellText(0, 2), "") << name;
    }
}

TEST_F(XlsReader, DatesOfThe1904System) {
    const Workbook wb = Workbook::open(fixture("date1904_records.xls"));
    EXPECT_TRUE(wb.dates1904());
    const Sheet& s = wb.firstWorksheet();
    // Day 0 of this system is 1904-01-01.
    EXPECT_EQ(s.cellText(0, 0), "1904-01-01");
    EXPECT_EQ(s.cellText(0, 1), "2023-03-15");
    // The day number of 2023-03-15 counted from 1904. The 1900 system gives that date 45000, which
    // is 1462 more, so using the wrong system moves a date by about four years.
    EXPECT_EQ(s.cellText(0, 2), "43538");

    // The same date from LibreOffice, which keeps the 1904 system in the workbook.
    const Workbook lo = Workbook::open(fixture("date1904.xls"));
    EXPECT_TRUE(lo.dates1904());
    EXPECT_EQ(lo.firstWorksheet().cellText(0, 0), "03/15/23");
    EXPECT_EQ(lo.firstWorksheet().cellText(0, 1), "03/15/23");
}

TEST_F(XlsReader, OnlyTheFirstWorksheetWhenAsked) {
    // Reading without options first proves that the file does have a second sheet; otherwise the
    // count of 1 below would show nothing.
    const Workbook all = Workbook::open(fixture("rows_0_to_3.xls"));
    ASSERT_EQ(all.worksheets().size(), 2u);
    EXPECT_EQ(all.worksheets()[1].cellText(100, 0), "not the first sheet");
    const Workbook first = Workbook::open(fixture("rows_0_to_3.xls"), {.firstWorksheetOnly = true});
    EXPECT_EQ(first.worksheets().size(), 1u);
    EXPECT_EQ(first.firstWorksheet().cellText(3, 0), "row 3");
}

// An empty sheet and a sheet with only row 0 both report 0 as last row, so hasRows is needed to
// tell them apart.
struct RowCase {
    const char* file;
    bool hasRows;
    std::uint32_t lastRow;
};

TEST_F(XlsReader, LastRowCountsCellsAndRowsWithTheirOwnHeight) {
    const RowCase cases[] = {
        {"rows_0_to_3.xls", true, 3}, {"title_only.xls", true, 0},  {"no_cells.xls", false, 0},
        {"height_45.xls", true, 45},  {"height_only.xls", true, 3},
    };
    for (const RowCase& c : cases) {
        const Workbook wb = Workbook::open(fixture(c.file));
        const Sheet& s = wb.firstWorksheet();
        EXPECT_EQ(s.hasRows(), c.hasRows) << c.file;
        EXPECT_EQ(s.lastRow(), c.lastRow) << c.file;
    }
    const Workbook wb = Workbook::open(fixture("height_45.xls"));
    const Sheet& s = wb.firstWorksheet();
    // Four kinds of row: 40 holds cells, 41 has none, 45 is the last row only because of its
    // height, and 46 lies past the end. A height extends the sheet but does not count as cells.
    EXPECT_TRUE(s.rowHasCells(40));
    EXPECT_FALSE(s.rowHasCells(41));
    EXPECT_FALSE(s.rowHasCells(45));
    EXPECT_FALSE(s.rowHasCells(46));
}

TEST_F(XlsReader, NumbersUseTheLocaleDecimalSeparator) {
    std::unique_ptr<jov::test::NumericLocale> comma;
    // Locale names differ between systems, so several are tried and the first that can be set is
    // kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "pt_PT.UTF-8", "fr_FR.UTF-8"}) {
        comma = std::make_unique<jov::test::NumericLocale>(name);
        if (comma->ok())
            break;
    }
    // The loop has run at least once, so the pointer is set here even when no locale was found.
    if (!comma->ok())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Asks the C library itself, since the expectations below mean nothing unless the comma is in
    // force.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(jov::xls::localeDecimalPoint(), ",");
    const Workbook wb = Workbook::open(fixture("cells.xls"));
    const Sheet& s = wb.firstWorksheet();
    EXPECT_EQ(s.cellText(3, 1), "12,5");
    EXPECT_EQ(s.cellText(4, 1), "0,1");
    EXPECT_EQ(s.cellText(2, 1), "188");
    EXPECT_EQ(s.cellText(15, 1), "25,60%");
    // The thousands separator changes along with the decimal one: the same cell reads 1,234,567.89
    // with a decimal point.
    EXPECT_EQ(s.cellText(12, 1), "1.234.567,89");
}

// what labels the case in test output, and messagePart is text that the error message must
// contain.
struct FailureCase {
    const char* what;
    std::string path;
    const char* messagePart;
};

// Error is the exact family of exception wanted. Its handler stands before the one for
// std::exception, which would otherwise catch it first; whatever reaches the second handler is
// reported as the wrong kind. Opening without an exception is a failure too.
template <class Error> void expectFailure(const FailureCase& c) {
    try {
        Workbook::open(c.path);
        ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.what << ": " << e.what();
        // A message about a file has to name it. The case without a file name has no path to look
        // for.
        if (!c.path.empty()) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << c.what << ": " << e.what();
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << c.what << ": wrong kind of error: " << e.what();
    }
}

TEST_F(XlsReader, FilesThatCannotBeOpened) {
    jov::test::TempWorkdir dir;
    std::filesystem::create_directory(dir.file("folder.xls"));
    // Opening a pipe that has no writer normally blocks, so a reader that opened it before looking
    // at its type would hang this test.
    ASSERT_EQ(mkfifo(dir.file("pipe.xls").c_str(), 0600), 0);
    // The system's own wording comes from strerror, as it can differ between platforms and
    // languages.
    const FailureCase cases[] = {
        {"empty name", "", "no file name"},
        {"missing file", dir.file("missing.xls").string(), std::strerror(ENOENT)},
        {"a folder", dir.file("folder.xls").string(), std::strerror(EISDIR)},
        {"a pipe", dir.file("pipe.xls").string(), "not a file"},
    };
    for (const FailureCase& c : cases)
        expectFailure<jov::WorkbookOpenError>(c);
}

TEST_F(XlsReader, FilesThatAreNotWorkbooks) {
    jov::test::TempWorkdir dir;
    jov::test::writeFile(dir.file("text.xls"), "Line|Issue|Year\r\n1|2|3\r\n");
    jov::test::writeFile(dir.file("empty.xls"), "");
    std::string zip = "PK\x03\x04";
    // Brings the file to 604 bytes, more than the 512 of a compound file header, so that it is not
    // turned away merely for being short.
    zip += std::string(600, '\0');
    jov::test::writeFile(dir.file("book.xlsx"), zip);
    // A compound document without a workbook stream, as a word-processor file would be.
    std::string doc = jov::test::readFile(fixture("mini_stream.xls"));
    // Stream names are stored as UTF-16 with the low byte first. The length 16 is given because
    // the text holds zero bytes, at which a plain C string would end.
    const std::string workbookName("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    // The new name has the same 16 bytes, so nothing else in the container moves. If the name were
    // not found, replace would throw and the test would fail.
    doc.replace(doc.find(workbookName), 16, std::string("W\0o\0r\0d\0D\0o\0c\0x\0", 16));
    jov::test::writeFile(dir.file("document.doc"), doc);
    const FailureCase cases[] = {
        {"text", dir.file("text.xls").string(), "not an Excel 97-2003 workbook"},
        {"empty", dir.file("empty.xls").string(), "not an Excel 97-2003 workbook"},
        {"zip", dir.file("book.xlsx").string(), "not an Excel 97-2003 workbook"},
        {"document", dir.file("document.doc").string(), "not an Excel 97-2003 workbook"},
    };
    for (const FailureCase& c : cases)
        expectFailure<jov::WorkbookFormatError>(c);
}

TEST_F(XlsReader, TruncatedWorkbooks) {
    jov::test::TempWorkdir dir;
    for (const char* name : {"cells.xls", "records.xls", "long_strings.xls"}) {
        const std::string whole = jov::test::readFile(fixture(name));
        // The cuts fall inside the header (100), right after it (512), inside the first sector
        // (1000), after two 512-byte sectors (1536), at half the file and near its end. All keep
        // the opening bytes, so the error must speak of damage and not of a file of another kind.
        for (std::size_t len : {std::size_t(100), std::size_t(512), std::size_t(1000), std::size_t(1536),
                                whole.size() / 2, whole.size() - 600}) {
            const auto p = dir.file("cut.xls").string();
            jov::test::writeFile(p, whole.substr(0, len));
            expectFailure<jov::WorkbookFormatError>({name, p, "damaged or truncated"});
        }
    }
}

// The directory entry of that stream in a workbook's container, given with its declared size replaced:
// eight bytes in a version 4 container, four in a version 3 one.
std::string withStreamSize(const std::string& file, const std::u16string& stream, std::uint64_t size) {
    std::string bytes = jov::test::readFile(fixture(file));
    std::string name;
    // Spells the name as the container stores it, low byte first.
    for (char16_t c : stream)
        name += {char(c & 0xFF), char(c >> 8)};
    // The two zero bytes match the end of the stored name, so a longer name with the same
    // beginning is not taken. The name opens its directory entry, so its position is also the
    // start of the entry.
    const std::size_t entry = bytes.find(name + std::string(2, '\0'));
    if (entry == std::string::npos)
        throw std::runtime_error(file + " has no such stream");
    // Byte 26 of the header holds the low byte of the container's major version, which decides how
    // wide the size field is.
    const int width = bytes[26] == 4 ? 8 : 4;
    // The size stands at offset 120 of the entry, low byte first: 27504, which is 0x6B70, is
    // written as 70 6B 00 00.
    for (int i = 0; i < width; ++i)
        bytes[entry + 120 + i] = char((size >> (8 * i)) & 0xFF);
    return bytes;
}

// size replaces the declared size of the named stream, and reason is the specific message expected
// beside the general one.
struct SizeCase {
    const char* file;
    std::u16string stream;
    std::uint64_t size;
    const char* reason;
};

TEST_F(XlsReader, StreamsLargerThanTheirSectorChain) {
    // The largest 64-bit value. Adding 4095 to round it up to whole sectors wraps to 4094, which
    // makes zero sectors, so such a size must be refused before any rounding.
    const std::uint64_t huge = ~std::uint64_t(0);
    // The last two sizes need one sector more than 26992 bytes do. With 4096-byte sectors 26992
    // takes 7 and 31088 takes 8; with 512-byte sectors 26992 takes 53 and 27504 takes 54.
    const SizeCase cases[] = {
        // Sizes that wrapped round when rounded up to whole sectors, or that meant "the whole chain".
        {"records_4096.xls", u"Workbook", huge, "a stream is larger than the file"},
        {"records_4096.xls", u"Workbook", huge - 0xFF, "a stream is larger than the file"},
        {"records_4096.xls", u"Workbook", huge - 4095, "a stream is larger than the file"},
        {"records_4096.xls", u"Workbook", std::uint64_t(1) << 63, "a stream is larger than the file"},
        {"mini_stream_4096.xls", u"Root Entry", huge, "a stream is larger than the file"},
        {"records.xls", u"Workbook", 0xFFFFFFFF, "a stream is larger than the file"},
        {"mini_stream.xls", u"Root Entry", 0xFFFFFFFF, "a stream is larger than the file"},
        // Sizes the file could hold but the chain stops short of.
        {"records_4096.xls", u"Workbook", 26992 + 4096, "a stream ends early"},
        {"records.xls", u"Workbook", 26992 + 512, "a stream ends early"},
    };
    jov::test::TempWorkdir dir;
    for (const SizeCase& c : cases) {
        // The same file comes back with several sizes, so its name alone would not tell which case
        // failed.
        SCOPED_TRACE(std::string(c.file) + ", size " + std::to_string(c.size));
        const auto p = dir.file("oversized.xls").string();
        jov::test::writeFile(p, withStreamSize(c.file, c.stream, c.size));
        // The file is opened twice, to find both the general wording and the reason in the
        // message.
        expectFailure<jov::WorkbookFormatError>({c.file, p, "damaged or truncated"});
        expectFailure<jov::WorkbookFormatError>({c.file, p, c.reason});
    }
}

TEST_F(XlsReader, PasswordProtectedWorkbooks) {
    for (const char* name : {"filepass_record.xls", "encrypted.xls"})
        expectFailure<jov::WorkbookEncryptedError>({name, fixture(name), "password-protected"});
}

} // namespace
