// The scanner that reads the rows of big worksheets, shared strings and tables: what it reads, it reads as
// expat does; what it does not fully know, it leaves to expat; and a workbook whose rows hold such a thing is
// still read, by expat, as in one go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/temp_workdir.h"
#include "tests/fuzz/xmlscan_check.h"

namespace {

namespace fs = std::filesystem;

using jov::fuzz::XmlRecorder;

struct Piece {
    const char* name;
    std::string xml;
};

// Pieces the scanner reads: each gives what expat gives.
TEST(XmlScanner, ReadsPlainXmlAsExpatDoes) {
    const Piece cases[] = {
        {"rows", R"(<row r="1" spans="1:2"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5</v></c></row>)"},
        {"empty elements and blanks in tags", "<row\n r = '2' ><c r=\"A2\"\t/><c/></row >"},
        {"the five entities", "<t a=\"&lt;&amp;&gt;&quot;&apos;\">&lt;b&gt; &amp; &quot;&apos;</t>"},
        {"character references", "<t a=\"&#65;&#x42;&#9;\">&#233;&#x1F600;&#13;&#10;&#x9;</t>"},
        {"line ends in text", "<t>a\r\nb\rc\n\rd</t>"},
        {"blanks and line ends in attributes", "<t a=\"1\t2\n3\r\n4\r5\"/>"},
        {"quotes inside values", "<t a='say \"hi\"' b=\"it's\"/>"},
        {"UTF-8 of every length", "<t x=\"\xC3\xA9\">\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD</t>"},
        {"brackets and greater-than in text", "<t>a]b]]c>d]] >e</t><t a=\"]]>\"/>"},
        {"names with colons, dots and dashes",
         "<table:table-cell x.y-z:_1=\"v\"><text:p>x</text:p></table:table-cell>"},
        {"text around elements", "  lead <a>x</a> mid <b/> tail  "},
        {"nothing", ""},
        {"xmlns as an attribute", "<x xmlns:a=\"urn:a\" a:b=\"1\"/>"},
        // Names and text are looked through 16 bytes at a time: what ends them falls at every place of a block.
        {"names and text across blocks",
         [] {
             std::string xml;
             for (int n = 1; n < 40; ++n) {
                 const std::string name = "a" + std::string(std::size_t(n), 'b');
                 const std::string text = std::string(std::size_t(n), 'x');
                 xml += "<" + name + " " + name + "=\"" + text + "&amp;" + text + "\">" + text + "\xC3\xA9" + text +
                        "&lt;" + text + "\n" + text + "</" + name + ">";
             }
             return xml;
         }()},
    };
    for (const Piece& c : cases) {
        XmlRecorder fast;
        std::string copy = c.xml;
        EXPECT_TRUE(jov::scanXmlPiece(fast, copy.data(), copy.size())) << c.name;
        EXPECT_EQ(jov::fuzz::scannerDisagrees(c.xml), "") << c.name;
    }
}

// Pieces the scanner leaves to expat: constructs it does not know, and XML that is not well formed.
TEST(XmlScanner, LeavesAllElseToExpat) {
    const Piece cases[] = {
        {"a comment", "<row><!-- r --></row>"},
        {"CDATA", "<t><![CDATA[<x>]]></t>"},
        {"a processing instruction", "<row><?pi x?></row>"},
        {"a declaration", "<!DOCTYPE x><x/>"},
        {"an entity of its own", "<t>&nbsp;</t>"},
        {"a reference to a character XML forbids", "<t>&#0;</t><t>&#xD800;</t>"},
        {"a reference past the last character", "<t>&#x110000;</t>"},
        {"a name beyond ASCII", "<\xC3\xA9t>x</\xC3\xA9t>"},
        {"mismatched tags", "<a><b></a></b>"},
        {"an element left open", "<row><c>"},
        {"an end tag with no start", "</row>"},
        {"the same attribute twice", "<c r=\"1\" r=\"2\"/>"},
        {"attributes run together", "<c a=\"1\"b=\"2\"/>"},
        {"an unquoted value", "<c a=1/>"},
        {"a less-than in a value", "<c a=\"<\"/>"},
        {"a bare ampersand", "<t>a & b</t>"},
        {"the end of CDATA in text", "<t>a]]>b</t>"},
        {"a control character", std::string("<t>a\x01") + "b</t>"},
        {"a null", std::string("<t>a\0b</t>", 9)},
        {"an overlong UTF-8 sequence", "<t>\xC0\xAF</t>"},
        {"a surrogate in UTF-8", "<t>\xED\xA0\x80</t>"},
        {"U+FFFE", "<t>\xEF\xBF\xBE</t>"},
        {"a cut UTF-8 sequence", "<t>\xE2\x82</t>"},
        {"a tag cut off", "<row r=\"1\""},
        {"a forbidden character late in a long text", "<t>" + std::string(37, 'x') + "\x01</t>"},
        {"a name beyond ASCII late in a long name", "<" + std::string(21, 'n') + "\xC3\xA9/>"},
        {"a tag of many attributes",
         [] {
             std::string tag = "<c";
             for (int i = 0; i < 40; ++i)
                 tag += " a" + std::to_string(i) + "=\"\"";
             return tag + "/>";
         }()},
    };
    for (const Piece& c : cases) {
        XmlRecorder fast;
        std::string copy = c.xml;
        EXPECT_FALSE(jov::scanXmlPiece(fast, copy.data(), copy.size())) << c.name;
    }
}

// A big part whose rows hold what the scanner leaves to expat is read by expat, as in one go; a damaged one
// gives the same error either way.
TEST(XmlScanner, WorkbooksWithWhatItLeavesAreReadAsInOneGo) {
    const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>one</t></is></c></row>"
                             "<row r=\"2\"><!-- a comment --><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
                             "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t><![CDATA[<three>]]></t></is></c></row>";
    const std::string sheet = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    const std::string strings = "<sst><si><t>two&#x20;&amp; a half</t></si></sst>";
    const std::string table =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table><table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p>"
        "</table:table-cell></table:table-row><table:table-row><?pi?><table:table-cell><text:p>b</text:p>"
        "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>";
    for (const std::string& input :
         {sheet + '\0' + strings, table, sheet.substr(0, sheet.size() - 20) + '\0' + strings}) {
        EXPECT_EQ(jov::fuzz::piecesDisagree(input), "");
    }
    jov::setXmlPieces(0, 1);
    const jov::TextSheet s = jov::readXlsx(jov::fuzz::xlsxInput(sheet + '\0' + strings), "t.xlsx");
    jov::setXmlPieces(std::size_t(4) << 20, std::size_t(1) << 20);
    EXPECT_EQ(s.cellText(0, 0), "one");
    EXPECT_EQ(s.cellText(1, 0), "two & a half");
    EXPECT_EQ(s.cellText(2, 0), "<three>");
}

// Every input that once made the xmlscan fuzz target fail: the scanner agrees with expat on it, and the readers
// give the same in pieces as in one go.
TEST(XmlScannerFuzzRegressions, EveryKeptInputAgrees) {
    const fs::path dir = fs::path(JOV_FIXTURES_DIR) / "fuzz-regressions" / "xmlscan";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".md")
            continue;
        ++seen;
        const std::string bytes = jov::test::readFile(entry.path());
        EXPECT_EQ(jov::fuzz::scannerDisagrees(bytes), "") << entry.path();
        EXPECT_EQ(jov::fuzz::piecesDisagree(bytes), "") << entry.path();
    }
    RecordProperty("inputs", seen);
}

} // namespace
