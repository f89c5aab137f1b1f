#pragma once
// The scanner of plain XML against expat, checked by the xmlscan fuzz target and by the test of the inputs the
// fuzzer once failed on. For any bytes: a piece that the scanner reads, expat reads too, with the same elements,
// attributes and text (text runs joined); and the .xlsx and .ods readers give the same cells, or the same error,
// whether the input is read in pieces of a few rows (by the scanner, expat where it gives up) or in one go by
// expat alone.
#include <string>
#include <string_view>

#include "import/xls/cfb.h"
#include "import/xls/excel2csv.h"
#include "import/xls/ods_reader.h"
#include "import/xls/workbook.h"
#include "import/xls/xls_error.h"
#include "import/xls/xlsx_reader.h"
#include "import/xls/xml_parser.h"
#include "import/xls/xml_scanner.h"
#include "tests/fuzz/workbook_inputs.h"

namespace jov::fuzz {

// What a handler is given, as one text; text given in several runs is one.
class XmlRecorder : public XmlHandler {
public:
    void start(const char* name, const char** atts) override {
        flush();
        events_ += "<";
        events_ += name;
        for (const char** a = atts; *a; a += 2) {
            events_ += ' ';
            events_ += a[0];
            events_ += "=[";
            events_ += a[1];
            events_ += ']';
        }
        events_ += ">\n";
    }
    void end(const char* name) override {
        flush();
        events_ += "</";
        events_ += name;
        events_ += ">\n";
    }
    void text(const char* s, int len) override { text_.append(s, std::size_t(len)); }
    std::string events() {
        flush();
        return events_;
    }

private:
    void flush() {
        if (!text_.empty())
            events_ += "[" + text_ + "]\n";
        text_.clear();
    }
    std::string events_, text_;
};

// Empty when the scanner agrees with expat on piece; else what they gave.
inline std::string scannerDisagrees(std::string_view piece) {
    // expat reads the piece inside an element of its own.
    XmlRecorder fast;
    const char* none[] = {nullptr};
    fast.start("piece", none);
    std::string copy(piece); // which the scanner writes over
    if (!scanXmlPiece(fast, copy.data(), copy.size()))
        return {};
    fast.end("piece");
    XmlRecorder slow;
    try {
        parseXmlPiece(slow, "piece", piece);
    } catch (const xls::Fault& f) {
        return std::string("the scanner read what expat refuses: ") + f.what();
    }
    const std::string a = fast.events(), b = slow.events();
    return a == b ? std::string() : "scanner:\n" + a + "expat:\n" + b;
}

// The cells of a workbook as the conversion writes them, or the error.
inline std::string cellsOf(TextSheet (*read)(std::string_view, const std::string&), const std::string& file) {
    try {
        const TextSheet sheet = read(file, "fuzz");
        // The rows that hold cells, by their numbers: a sheet may reach the millionth row.
        std::string out = std::to_string(sheet.lastRow()) + " rows\n";
        for (std::uint32_t r = 0, shown = 0; sheet.hasRows() && r <= sheet.lastRow() && shown < 2000; ++r)
            if (sheet.rowHasCells(r)) {
                out += std::to_string(r) + ": " + csvLine(sheet, r) + "\n";
                ++shown;
            }
        return out;
    } catch (const WorkbookError& e) {
        return std::string("error: ") + e.what();
    }
}

// Empty when the readers give the same in pieces as in one go; else what they gave.
inline std::string piecesDisagree(std::string_view bytes) {
    struct Restore {
        ~Restore() { setXmlPieces(std::size_t(4) << 20, std::size_t(1) << 20); }
    } restore;
    using Reader = TextSheet (*)(std::string_view, const std::string&);
    const std::pair<Reader, std::string> inputs[] = {{readXlsx, xlsxInput(bytes)}, {readOds, odsInput(bytes)}};
    for (const auto& [read, file] : inputs) {
        setXmlPieces(std::size_t(1) << 40, std::size_t(1) << 20);
        const std::string whole = cellsOf(read, file);
        setXmlPieces(0, bytes.size() % 3 == 0 ? 1 : 48);
        const std::string pieces = cellsOf(read, file);
        if (whole != pieces)
            return "in one go:\n" + whole + "in pieces:\n" + pieces;
    }
    return {};
}

} // namespace jov::fuzz
