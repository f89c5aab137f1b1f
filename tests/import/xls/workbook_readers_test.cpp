// The .xlsx, .ods and delimited-text readers through the conversion: the intermediate file from the same
// rows saved by other writers equals the one from the .xls; each kind of cell; the reader chosen by what the
// file holds; and every hostile or foreign file refused with its reason, the intermediate file left empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

#include "import/xls/delimited_text_reader.h"
#include "import/xls/excel2csv.h"
#include "import/xls/ods_reader.h"
#include "import/xls/text_sheet.h"
#include "import/xls/workbook_kind.h"
#include "import/xls/xlsx_reader.h"
#include "import/xls/xml_parser.h"
#include "tests/common/numeric_locale.h"
#include "tests/common/temp_workdir.h"
#include "tests/fuzz/workbook_inputs.h"

namespace {

namespace fs = std::filesystem;
using jov::test::readFile;
using jov::test::writeFile;

class WorkbookReaders : public jov::test::WithDecimalPoint {};

std::string fixture(const std::string& name) {
    return std::string(JOV_FIXTURES_DIR) + "/" + name;
}
std::string workbook(const std::string& name) {
    return fixture("workbooks/" + name);
}

std::string convert(const std::string& file) {
    jov::test::TempWorkdir dir;
    jov::excelToCsv(file);
    return readFile(dir.file("fromExcel_JOV2CSV.csv"));
}

std::vector<std::string> convertedLines(const std::string& file) {
    return jov::test::crlfLines(convert(file));
}

// What an empty row gives: nine separators, the enclosed fields as two quotation marks.
const std::string empty = "|||\"\"|||\"\"|\"\"|\"\"|\"\"";

struct SameRows {
    const char* xls;
    const char* other;
    // Rows (0-based) whose cells that writer wrote differently, with the line the file then gives.
    std::map<std::size_t, std::string> writerDiffers;
};

TEST_F(WorkbookReaders, TheSameRowsFromEveryWriterGiveTheSameIntermediateFile) {
    const std::string pi15 = "case 8|3.14159265358979||\"\"|||\"\"|\"\"|\"\"|\"\"";
    const SameRows cases[] = {
        {"fields.xls", "fields_openpyxl.xlsx", {}},
        {"fields.xls", "fields_xlsxwriter.xlsx", {}},
        {"fields.xls", "fields_libreoffice.xlsx", {}},
        {"fields.xls", "fields_odfpy.ods", {}},
        {"fields.xls", "fields_libreoffice.ods", {}},
        {"fields.xls", "fields.csv", {}},
        {"fields.xls", "fields_semicolon_bom.csv", {}},
        {"fields.xls", "fields_tab.txt", {}},
        {"import_new_issues.xls", "import_new_issues_openpyxl.xlsx", {}},
        {"import_new_issues.xls", "import_new_issues_xlsxwriter.xlsx", {}},
        {"import_new_issues.xls", "import_new_issues_libreoffice.xlsx", {}},
        {"import_new_issues.xls", "import_new_issues_odfpy.ods", {}},
        {"import_new_issues.xls", "import_new_issues_libreoffice.ods", {}},
        {"import_new_issues.xls", "import_new_issues.csv", {}},
        {"rows_0_to_3.xls", "rows_0_to_3_openpyxl.xlsx", {}},
        {"rows_0_to_3.xls", "rows_0_to_3_xlsxwriter.xlsx", {}},
        {"rows_0_to_3.xls", "rows_0_to_3_libreoffice.xlsx", {}},
        {"rows_0_to_3.xls", "rows_0_to_3_odfpy.ods", {}},
        {"rows_0_to_3.xls", "rows_0_to_3_libreoffice.ods", {}},
        {"rows_0_to_3.xls", "rows_0_to_3.csv", {}},
        // Every kind of cell and number format, dates in both systems, booleans and error values.
        {"cells.xls", "cells_openpyxl.xlsx", {}},
        {"cells.xls", "cells_xlsxwriter.xlsx", {}},
        {"date1904.xls", "date1904_openpyxl.xlsx", {}},
        {"date1904.xls", "date1904_xlsxwriter.xlsx", {}},
        {"date1904.xls", "date1904_libreoffice.xlsx", {}},
        {"date1904.xls", "date1904_libreoffice.ods", {}},
        // LibreOffice keeps 15 digits of a number; its .ods holds a boolean as the number 1 or 0 and counts
        // the days before March 1900 without the 1900 system's 29th of February.
        {"cells.xls", "cells_libreoffice.xlsx", {{8, pi15}}},
        {"cells.xls",
         "cells_libreoffice.ods",
         {{8, pi15},
          {32, "case 32|1||\"\"|||\"\"|\"\"|\"\"|\"\""},
          {33, "case 33|0||\"\"|||\"\"|\"\"|\"\"|\"\""},
          {46, "case 46|1900-02-28||\"\"|||\"\"|\"\"|\"\"|\"\""},
          {48, "case 48|Saturday 0 January 1900||\"\"|||\"\"|\"\"|\"\"|\"\""}}},
    };
    for (const SameRows& c : cases) {
        SCOPED_TRACE(c.other);
        std::vector<std::string> expected = convertedLines(fixture(c.xls));
        ASSERT_FALSE(expected.empty());
        for (const auto& [row, line] : c.writerDiffers) {
            ASSERT_LT(row, expected.size());
            EXPECT_NE(expected[row], line) << "no longer a difference";
            expected[row] = line;
        }
        EXPECT_EQ(convertedLines(workbook(c.other)), expected);
    }
}

TEST_F(WorkbookReaders, XlsxCellsOfEveryKind) {
    const std::vector<std::string> expected = {
        // Shared strings: rich text runs joined, blanks trimmed unless xml:space keeps them, the phonetic run
        // left out, "_x000D_" a carriage return (the CR LF one blank) and "_x005F_" an underscore.
        "plain|bold and plain|trimmed|\"  kept  \"|kanji|line break _x0041_ tab\tend|\"\"|\"\"|\"\"|\"\"",
        // Inline strings, a formula's text, booleans, an error value, a formula's cached number; a formula not
        // calculated and a cell with a format only are empty.
        "inline|inline rich|concat|\"TRUE\"|FALSE|#DIV/0!|\"2\"|\"\"|\"\"|\"\"",
        // The workbook's own format, built-in 10 and 14, an ISO date cell, General; a style past the table.
        "2023-03-15|25.60%|3/15/2023|\"2023-03-15\"|12.5|0.001|\"7\"|\"\"|\"\"|\"\"",
        empty,
        // Cells without a reference follow the one before.
        "A5|B5||\"D5\"|E5||\"\"|\"\"|\"\"|\"\"",
        // Rows and cells out of order; a cell given twice keeps its last value.
        "|B6||\"\"|||\"\"|\"\"|\"\"|\"\"",
        "A7||C7|\"\"|||\"\"|\"\"|\"\"|\"\"",
        // Column K never reaches the file, but its row is written.
        empty,
    };
    EXPECT_EQ(convertedLines(workbook("hand_made.xlsx")), expected);
    // The main namespace under a prefix, a chart sheet before the first worksheet, the 1904 date system.
    EXPECT_EQ(convertedLines(workbook("prefixed_1904.xlsx")),
              std::vector<std::string>{"1/1/1904|prefixed||\"\"|||\"\"|\"\"|\"\"|\"\""});
}

TEST_F(WorkbookReaders, ASheetOfAMillionRowsIsReadByWhatItHolds) {
    // Declared as A1:XFD1048576, its last row holding a cell with a format only.
    const jov::TextSheet sheet = jov::readXlsx(readFile(workbook("rows_1048576.xlsx")), "rows");
    EXPECT_EQ(sheet.lastRow(), 2u);
    EXPECT_EQ(sheet.cellCount(), 2u);
    EXPECT_EQ(convertedLines(workbook("rows_1048576.xlsx")),
              (std::vector<std::string>{"top|||\"\"|||\"\"|\"\"|\"\"|\"\"", empty, "|3||\"\"|||\"\"|\"\"|\"\"|\"\""}));
    // A value in the last row of all: every row up to it is a line, as in an .xls.
    const jov::TextSheet last = jov::readXlsx(readFile(workbook("value_in_row_1048576.xlsx")), "last");
    EXPECT_EQ(last.lastRow(), 1048575u);
    EXPECT_EQ(last.cellText(1048575, 9), "1");
    EXPECT_FALSE(last.rowHasCells(1048574));
    // A repeated run of empty, formatted rows and cells to the sheet's end makes nothing.
    const jov::TextSheet ods = jov::readOds(readFile(workbook("kinds_odfpy.ods")), "kinds");
    EXPECT_EQ(ods.lastRow(), 19u);
}

TEST_F(WorkbookReaders, OdsCellsOfEveryKind) {
    EXPECT_EQ(convertedLines(workbook("kinds_odfpy.ods")),
              (std::vector<std::string>{
                  "float|188||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "float fraction|12.5||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "boolean|TRUE||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "string|plain||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  // text:s, text:tab and text:line-break
                  "spaces tab break|a   b\tc d||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  // two paragraphs joined as a line break is
                  "paragraphs|first second||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "span|rich span text||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  // a comment is not the cell's text
                  "annotation|shown||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "repeated|x|x|\"x\"|after||\"\"|\"\"|\"\"|\"\"",
                  // a covered cell keeps its column
                  "covered|merged||\"C\"|||\"\"|\"\"|\"\"|\"\"",
                  "repeated rows|same||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "repeated rows|same||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "repeated rows|same||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "string-value|stored||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "no value type|only text||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  // without a data style: the text shown
                  "date|2020-01-15||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "time|10:30:00||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "percentage|12.5%||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "currency|\xC2\xA3"
                  "3.50||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  // blanks of the XML run together, none at the ends
                  "leading blanks|spaced||\"\"|||\"\"|\"\"|\"\"|\"\"",
              }));
    // Data styles as number formats: a date, a time, a percentage, a number with its negative section; a
    // style's parent; a column's default style; an error value; a picture's text left out.
    EXPECT_EQ(convertedLines(workbook("hand_made.ods")),
              (std::vector<std::string>{
                  "2020-01-15|10:30|12.5%|\"(1,234.50)\"|1,234.50|2021-02-03|\"\"|\"\"|\"\"|\"\"",
                  "|||\"\"|||\"1999-12-31\"|\"\"|\"\"|\"\"",
                  "#DIV/0!|two blanks||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "rep|rep||\"\"|||\"\"|\"\"|\"\"|\"\"",
                  "rep|rep||\"\"|||\"\"|\"\"|\"\"|\"\"",
              }));
}

TEST_F(WorkbookReaders, DelimitedText) {
    struct Case {
        const char* file;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Windows-1252 and semicolons; a delimiter inside quotation marks, doubled marks.
        {"semicolon_cp1252.csv",
         {"Line|Issue|Title|\"\"|||\"\"|\"\"|\"\"|\"\"",
          "1|188|Caf\xC3\xA9; \"cr\xC3\xA8me\"|\"\"|||\"\"|\"\"|\"\"|\"\"",
          "2|189|\xE2\x82\xAC and \xE2\x80\x93|\"\"|||\"\"|\"\"|\"\"|\"\""}},
        // UTF-8 with its byte-order mark, tabs; a comma is text.
        {"tab_bom.txt",
         {"Line|Issue|Title|\"\"|||\"\"|\"\"|\"\"|\"\"", "1|188|na\xC3\xAFve, really|\"\"|||\"\"|\"\"|\"\"|\"\""}},
        // Line breaks inside quotation marks; an empty line is an empty row; a last line of empty fields none.
        {"quoted_breaks.csv",
         {"Line|Title|Notes|\"\"|||\"\"|\"\"|\"\"|\"\"", "1|two lines|say \"hi\"|\"\"|||\"\"|\"\"|\"\"|\"\"",
          "2||after|\"\"|||\"\"|\"\"|\"\"|\"\"", empty, "4|a,b||\"\"|||\"\"|\"\"|\"\"|\"\""}},
        // UTF-16 with its byte-order mark, as a spreadsheet saves "Unicode text".
        {"utf16.txt", {"Line|Issue||\"\"|||\"\"|\"\"|\"\"|\"\"", "1|\xC3\xA9t\xC3\xA9||\"\"|||\"\"|\"\"|\"\"|\"\""}},
        {"one_column.csv",
         {"Line|||\"\"|||\"\"|\"\"|\"\"|\"\"", "1|||\"\"|||\"\"|\"\"|\"\"|\"\"", "2|||\"\"|||\"\"|\"\"|\"\"|\"\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertedLines(workbook(c.file)), c.lines) << c.file;
}

TEST(DelimitedTextDelimiter, FoundFromTheFirstLines) {
    struct Case {
        const char* text;
        char delimiter;
    };
    const Case cases[] = {
        {"a,b,c\n1,2,3\n", ','},
        {"a;b;c\n1;2,5;3\n", ';'},
        {"a\tb\tc\n1\t2,5\t3;4\n", '\t'},
        // A comma inside quotation marks does not count.
        {"\"a,b\";c\n\"1,2\";3\n", ';'},
        // The delimiter that splits every line alike beats one that splits the title more.
        {"a,b;c;d,e,f\n1;2;3\n4;5;6\n", ';'},
        {"one column\nonly\n", ','},
        {"", ','},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jov::findDelimiter(c.text), c.delimiter) << c.text;
}

TEST_F(WorkbookReaders, NumbersFollowTheLocaleAsInAnXls) {
    jov::test::NumericLocale comma("de_DE.UTF-8");
    if (!comma.ok())
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // 12.5 as a General number has the locale's separator whichever file holds it; a text stays as written.
    const std::vector<std::string> xls = convertedLines(fixture("fields.xls"));
    EXPECT_EQ(xls[2].substr(0, 20), "2|188|2020|\"\"|12,5||");
    for (const char* other :
         {"fields_openpyxl.xlsx", "fields_xlsxwriter.xlsx", "fields_libreoffice.ods", "fields_odfpy.ods"})
        EXPECT_EQ(convertedLines(workbook(other)), xls) << other;
}

TEST_F(WorkbookReaders, TheReaderIsChosenByWhatTheFileHoldsNotItsName) {
    jov::test::TempWorkdir dir;
    const std::string expected = convert(fixture("fields.xls"));
    // Each under every other kind's name.
    const std::pair<std::string, std::string> renamed[] = {
        {fixture("fields.xls"), "fields.csv"},
        {workbook("fields_openpyxl.xlsx"), "fields.xls"},
        {workbook("fields_libreoffice.ods"), "fields.xlsx"},
        {workbook("fields.csv"), "fields.ods"},
        {workbook("fields_odfpy.ods"), "fields"},
    };
    for (const auto& [from, name] : renamed) {
        fs::copy_file(from, dir.file(name), fs::copy_options::overwrite_existing);
        jov::excelToCsv(dir.file(name).string(), dir.file("out.csv"));
        EXPECT_EQ(readFile(dir.file("out.csv")), expected) << from << " as " << name;
    }
}

template <class Error> std::string refusal(const std::string& file) {
    jov::test::TempWorkdir dir;
    writeFile(dir.file("fromExcel_JOV2CSV.csv"), "an earlier conversion\r\n");
    std::string message;
    try {
        jov::excelToCsv(file);
        ADD_FAILURE() << file << ": no error";
    } catch (const Error& e) {
        message = e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << file << ": " << typeid(e).name() << ": " << e.what();
    }
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), "") << file << ": the intermediate file is left empty";
    EXPECT_NE(message.find(file), std::string::npos) << message;
    return message;
}

TEST_F(WorkbookReaders, HostileFilesAreRefusedBeforeAnythingIsStaged) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case unsafe[] = {
        {"zip_bomb.xlsx", "would expand from 50 KB to 51 MB"},
        // Its headers say 1000 bytes: what is inflated is counted, and the reading stops at the cap.
        {"zip_bomb_lying.xlsx", "expands from 50 KB to more than 4992 KB"},
        {"dotdot_entry.xlsx", "a file named \"../../evil.xml\", which would lie outside the archive"},
        {"dotdot_target.xlsx", "it refers to \"../../../etc/sheet1.xml\", a part outside the archive"},
        {"billion_laughs.xlsx", "its part \"xl/sharedStrings.xml\" declares XML entities"},
        {"billion_laughs.ods", "its part \"content.xml\" declares XML entities"},
        {"external_entity.xlsx", "declares XML entities"},
        {"repeat_bomb.ods", "it repeats its rows and cells into more than 64 MB of text"},
    };
    for (const Case& c : unsafe) {
        const std::string message = refusal<jov::WorkbookUnsafeError>(workbook(c.file));
        EXPECT_NE(message.find("is refused and nothing of it is read"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    const Case damaged[] = {
        {"truncated.xlsx", "is damaged or truncated: it is not a whole zip archive"},
        {"truncated.ods", "is damaged or truncated: it is not a whole zip archive"},
        {"missing_sheet.xlsx", "is damaged or truncated: it has no part \"xl/worksheets/sheet1.xml\""},
    };
    for (const Case& c : damaged) {
        const std::string message = refusal<jov::WorkbookFormatError>(workbook(c.file));
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST_F(WorkbookReaders, AFileOfAnotherKindIsNamedForWhatItIs) {
    jov::test::TempWorkdir dir;
    writeFile(dir.file("empty.xls"), "");
    writeFile(dir.file("junk.bin"), std::string("\x01\x02\x03\0\0binary", 11));
    writeFile(dir.file("JOV_idx.db"), std::string("SQLite format 3\0", 16) + std::string(100, '\0'));
    writeFile(dir.file("report.xml"), "<?xml version=\"1.0\"?><Workbook "
                                      "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>");
    struct Case {
        std::string file;
        const char* what;
    };
    const Case cases[] = {
        {workbook("document.pdf"), "it is a PDF document."},
        {workbook("picture.png"), "it is an image (PNG)."},
        {workbook("plain.zip"), "it is a zip archive that holds no workbook."},
        {workbook("text_document.odt"), "it is an OpenDocument text document."},
        {workbook("page.xls"), "it is a web page (HTML)."},
        {dir.file("empty.xls").string(), "it is an empty file."},
        {dir.file("junk.bin").string(), "it is a file of a kind that this program does not know."},
        {dir.file("JOV_idx.db").string(), "it is an SQLite database."},
        {dir.file("report.xml").string(), "it is an Excel 2003 XML spreadsheet"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal<jov::WorkbookKindError>(c.file);
        EXPECT_EQ(message.rfind("\"" + c.file + "\" is not a workbook that this program can read: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
    }
    // A compound file is the .xls reader's to read or refuse.
    refusal<jov::WorkbookEncryptedError>(fixture("encrypted.xls"));
}

TEST_F(WorkbookReaders, TheIntermediateFileItselfIsRefusedAndKept) {
    jov::test::TempWorkdir dir;
    jov::excelToCsv(fixture("fields.xls"));
    const std::string before = readFile(dir.file("fromExcel_JOV2CSV.csv"));
    ASSERT_FALSE(before.empty());
    fs::create_directory(dir.file("sub"));
    fs::create_symlink(dir.file("fromExcel_JOV2CSV.csv"), dir.file("link.csv"));
    fs::create_hard_link(dir.file("fromExcel_JOV2CSV.csv"), dir.file("hard.csv"));
    // However it is named: as is, through another folder, through a link or a second name.
    for (const std::string& name :
         {std::string("fromExcel_JOV2CSV.csv"), std::string("./fromExcel_JOV2CSV.csv"),
          dir.file("sub/../fromExcel_JOV2CSV.csv").string(), dir.file("link.csv").string(), std::string("hard.csv")}) {
        try {
            jov::excelToCsv(name);
            ADD_FAILURE() << name << ": no error";
        } catch (const jov::WorkbookIsOutputError& e) {
            EXPECT_NE(std::string(e.what()).find("is the intermediate file that the conversion writes"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), before) << name;
    }
    // A copy of it is only a text file.
    fs::copy_file(dir.file("fromExcel_JOV2CSV.csv"), dir.file("copy.csv"));
    EXPECT_NO_THROW(jov::excelToCsv(dir.file("copy.csv").string()));
}

// Big worksheets, shared strings and tables are read in pieces on several threads, or on the reading one where
// the process may use a single core; every fixture read so, in pieces of a few rows each, gives what it gives
// read in one go.
TEST_F(WorkbookReaders, ReadInPiecesAsInOneGo) {
    std::vector<std::pair<std::string, std::string>> whole;
    for (const auto& entry : fs::directory_iterator(workbook(""))) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".xlsx" && ext != ".ods")
            continue;
        std::string result;
        try {
            result = convert(entry.path().string());
        } catch (const jov::WorkbookError& e) {
            result = e.what();
        }
        whole.emplace_back(entry.path().string(), result);
    }
    ASSERT_GT(whole.size(), 20u);
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    struct Restore {
        cpu_set_t cores;
        ~Restore() {
            jov::setXmlPieces(std::size_t(4) << 20, std::size_t(1) << 20);
            sched_setaffinity(0, sizeof cores, &cores);
        }
    } restore{cores};
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &cores))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    for (const bool single : {false, true}) {
        ASSERT_EQ(sched_setaffinity(0, sizeof(cpu_set_t), single ? &one : &cores), 0);
        for (const std::size_t piece : {1, 100, 1000}) {
            jov::setXmlPieces(0, piece);
            for (const auto& [file, expected] : whole) {
                std::string result;
                try {
                    result = convert(file);
                } catch (const jov::WorkbookError& e) {
                    result = e.what();
                }
                EXPECT_EQ(result, expected)
                    << file << " in pieces of " << piece << " bytes" << (single ? ", on one core" : "");
            }
        }
    }
}

TEST(WorkbookDialogFilter, EveryKindFirstThenEachThenAllFiles) {
    const std::string_view f = jov::workbookDialogFilter;
    EXPECT_EQ(f.substr(0, f.find(";;")), "Workbooks (*.xls *.xlsx *.ods *.csv)");
    EXPECT_NE(f.find(";;Excel workbooks (*.xlsx);;"), std::string_view::npos);
    EXPECT_NE(f.find(";;OpenDocument spreadsheets (*.ods);;"), std::string_view::npos);
    EXPECT_EQ(f.substr(f.rfind(";;") + 2), "All files (*)");
}

// Every input that once made a reader's fuzz target fail, made into the file the target reads: each gives
// its cells or a WorkbookError.
TEST(WorkbookReadersFuzzRegressions, EveryKeptInputIsReadOrRefused) {
    using Reader = jov::TextSheet (*)(std::string_view, const std::string&);
    using Input = std::string (*)(std::string_view);
    const std::tuple<const char*, Reader, Input> targets[] = {
        {"xlsx", jov::readXlsx, jov::fuzz::xlsxInput},
        {"ods", jov::readOds, jov::fuzz::odsInput},
        {"csv", static_cast<Reader>(jov::readDelimitedText), [](std::string_view b) { return std::string(b); }}};
    for (const auto& [folder, read, input] : targets) {
        const fs::path dir = fs::path(JOV_FIXTURES_DIR) / "fuzz-regressions" / folder;
        if (!fs::exists(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".md")
                continue;
            const std::string bytes = input(readFile(entry.path()));
            for (int how = 0; how < 2; ++how) {
                try {
                    std::unique_ptr<jov::CellSheet> sheet;
                    if (how == 0)
                        sheet = std::make_unique<jov::TextSheet>(read(bytes, entry.path().filename().string()));
                    else
                        sheet = jov::readFirstSheetFromBytes(bytes, entry.path().filename().string());
                    for (std::uint32_t r = 0; sheet->hasRows() && r <= sheet->lastRow(); ++r)
                        jov::csvLine(*sheet, r);
                } catch (const jov::WorkbookError&) {
                }
            }
        }
    }
}

} // namespace
