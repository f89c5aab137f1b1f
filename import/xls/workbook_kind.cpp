/*
 * Chooses the reader for a workbook by its bytes and refuses other kinds with a phrase saying what
 * they are. The tests run in a fixed order: compound-file signature, empty input, zip signatures,
 * other known binary or markup forms; what is left is read as delimited text. For a zip archive,
 * zipContents names the kind, and fromBytes hands the same open archive to the .xlsx or .ods
 * reader. A file on disk first gives its leading bytes, so an .xls workbook is opened by path,
 * while others are loaded whole and go the way of bytes in memory.
 */
#include "import/xls/workbook_kind.h"

#include <cstring>
#include <optional>

#include "import/xls/cfb.h"
#include "import/xls/delimited_text_reader.h"
#include "import/xls/ods_reader.h"
#include "import/xls/reader_fault.h"
#include "import/xls/workbook.h"
#include "import/xls/xlsx_reader.h"
#include "import/xls/xml_parser.h"
#include "import/xls/zip_package.h"

namespace jov {

namespace {

using xls::Fault;

// A file larger than this is no index workbook; it is refused before it is read into memory.
constexpr std::uint64_t maxFileBytes = std::uint64_t(1) << 30;

// substr stops at the end of s, so an s shorter than head compares unequal and is not read past
// its end.
bool startsWith(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

// Only s is folded to lower case, so word must be given in lower case already. The sum in the
// loop's condition avoids s.size() - word.size(), which would wrap round when s is the shorter.
bool containsNoCase(std::string_view s, std::string_view word) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i + word.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && lower(s[i + k]) == word[k])
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

// Collects from the Override elements what the package's main part is. A workbook part outranks
// every other finding, wherever it stands in the list.
class ContentTypesHandler : public XmlHandler {
public:
    ZipContents found;
    void start(const char* name, const char** atts) override {
        if (std::strcmp(xmlLocalName(name), "Override") != 0)
            return;
        const char* part = xmlAttribute(atts, "PartName");
        const char* type = xmlAttribute(atts, "ContentType");
        if (!part || !type)
            return;
        const std::string_view t(type);
        // Compares only the end of the type, so the vendor prefix before it does not matter.
        auto main = [&](std::string_view end) {
            return t.size() >= end.size() && t.substr(t.size() - end.size()) == end;
        };
        // The first workbook part stays; later elements cannot replace its name.
        if (found.kind == WorkbookKind::Xlsx)
            return;
        if (main("spreadsheetml.sheet.main+xml") || main("spreadsheetml.template.main+xml") ||
            main("ms-excel.sheet.macroEnabled.main+xml") || main("ms-excel.template.macroEnabled.main+xml") ||
            main("ms-excel.addin.macroEnabled.main+xml")) {
            found.kind = WorkbookKind::Xlsx;
            // Part names here begin at the root, entries of the archive do not: "/xl/workbook.xml"
            // becomes "xl/workbook.xml".
            found.mainPart = part[0] == '/' ? part + 1 : part;
        } else if (main("ms-excel.sheet.binary.macroEnabled.main")) {
            // This phrase replaces one set earlier, while the two below are set only when there is
            // none yet.
            found.what = "an Excel binary workbook (.xlsb); save it as an Excel workbook (.xlsx)";
        } else if (found.what.empty() && main("wordprocessingml.document.main+xml")) {
            found.what = "a Word document";
        } else if (found.what.empty() && main("presentationml.presentation.main+xml")) {
            found.what = "a presentation";
        }
    }
    void end(const char*) override {}
    void text(const char*, int) override {}
};

// What the bytes of a file other than a workbook or text are, or nothing for text.
std::optional<std::string> binaryKind(std::string_view head) {
    struct Signature {
        std::string_view bytes;
        const char* what;
    };
    // An entry with a NUL byte carries its length, because a string_view made from a plain literal
    // ends at the first NUL: "II*\0" would shrink to three bytes. Some literals are split because
    // a hex escape takes in every hex digit that follows, such as the "E" of "ELF".
    static const Signature signatures[] = {
        {"%PDF-", "a PDF document"},
        {"\x89PNG\r\n\x1A\n", "an image (PNG)"},
        {"\xFF\xD8\xFF", "an image (JPEG)"},
        {"GIF87a", "an image (GIF)"},
        {"GIF89a", "an image (GIF)"},
        {std::string_view("II*\0", 4), "an image (TIFF)"},
        {std::string_view("MM\0*", 4), "an image (TIFF)"},
        {std::string_view("SQLite format 3\0", 16), "an SQLite database"},
        {"\x1F\x8B", "a gzip-compressed file"},
        {std::string_view("\xFD"
                          "7zXZ\0",
                          6),
         "an xz-compressed file"},
        {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
        {"Rar!\x1A\x07", "a RAR archive"},
        {"\x7F"
         "ELF",
         "a program"},
        {"{\\rtf", "an RTF document"},
    };
    for (const Signature& s : signatures)
        if (startsWith(head, s.bytes))
            return s.what;
    // RIFF is a container for several formats; the one held is named at byte 8, after a four-byte
    // length. The size test comes first because substr throws when it starts past the end.
    if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "WEBP")
        return "an image (WebP)";
    // Text in UTF-16 has its byte-order mark; other text has no NUL byte in its first lines.
    if (startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF"))
        return std::nullopt;
    // The byte-order mark has to be tested before this: plain letters in UTF-16 have a NUL as
    // every second byte and would be refused here.
    if (head.substr(0, 4096).find('\0') != std::string_view::npos)
        return "a file of a kind that this program does not know";
    // Markup is text too, but no table.
    std::string_view t = head.substr(0, 4096);
    if (startsWith(t, "\xEF\xBB\xBF"))
        t.remove_prefix(3);
    while (!t.empty() && (t[0] == ' ' || t[0] == '\t' || t[0] == '\r' || t[0] == '\n'))
        t.remove_prefix(1);
    // Data such as "<5;10" begins with "<" too; it matches none of the tests inside and remains
    // delimited text.
    if (!t.empty() && t[0] == '<') {
        // The particular kinds are tested before "<?xml", since an XHTML page or an Excel 2003
        // spreadsheet can begin with that declaration as well.
        if (containsNoCase(t, "<html") || containsNoCase(t, "<!doctype html"))
            return "a web page (HTML)";
        if (containsNoCase(t, "urn:schemas-microsoft-com:office:spreadsheet"))
            return "an Excel 2003 XML spreadsheet; save it as an Excel workbook (.xlsx)";
        if (containsNoCase(t, "<?xml"))
            return "an XML document";
    }
    return std::nullopt;
}

// Opening, classifying and reading share one try block, so a fault from any of them gets the
// file's name. Nothing is returned after the catch, which therefore depends on throwWorkbookError
// never returning.
std::unique_ptr<CellSheet> fromBytes(std::string_view bytes, const std::string& name) {
    try {
        ZipPackage zip(bytes);
        const ZipContents contents = zipContents(zip);
        switch (contents.kind) {
        case WorkbookKind::Xlsx:
            return std::make_unique<TextSheet>(readXlsxSheet(zip, contents.mainPart));
        case WorkbookKind::Ods:
            return std::make_unique<TextSheet>(readOdsSheet(zip));
        default:
            throw Fault(Fault::Kind::NotWorkbook, contents.what);
        }
    } catch (const Fault& f) {
        throwWorkbookError(f, name);
    }
}

// The first worksheet of an .xls workbook, with the workbook that owns it.
class XlsFirstSheet final : public CellSheet {
public:
    explicit XlsFirstSheet(xls::Workbook wb) : wb_(std::move(wb)), sheet_(wb_.firstWorksheet()) {}
    bool hasRows() const override { return sheet_.hasRows(); }
    std::uint32_t lastRow() const override { return sheet_.lastRow(); }
    bool rowHasCells(std::uint32_t row) const override { return sheet_.rowHasCells(row); }
    std::string cellText(std::uint32_t row, std::uint32_t col) const override { return sheet_.cellText(row, col); }

private:
    // The workbook must be declared before the reference: members are initialized in this order,
    // and sheet_ is taken from wb_, not from the constructor's moved-from argument. A copy of this
    // object would still refer to the source's sheet.
    xls::Workbook wb_;
    const xls::Sheet& sheet_;
};

// An archive begins with its first entry, with the end record when it has no entries, or with the
// marker of a split archive.
bool isZip(std::string_view head) {
    return startsWith(head, "PK\x03\x04") || startsWith(head, "PK\x05\x06") || startsWith(head, "PK\x07\x08");
}

constexpr std::string_view compoundSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

} // namespace

// The parts are consulted in order: "mimetype", "[Content_Types].xml", then the pair of parts an
// OpenDocument file has. The first that settles the kind ends the search.
ZipContents zipContents(ZipPackage& zip) {
    if (const auto mimetype = zip.find("mimetype")) {
        std::string type = zip.readSmall(*mimetype, 256);
        while (!type.empty() && (type.back() == '\n' || type.back() == '\r' || type.back() == ' '))
            type.pop_back();
        ZipContents c;
        // The spreadsheet types are compared whole and before the general "opendocument." prefix,
        // which they would match too. The prefix tests also take variants, such as
        // "opendocument.text-template".
        if (type == "application/vnd.oasis.opendocument.spreadsheet" ||
            type == "application/vnd.oasis.opendocument.spreadsheet-template")
            c.kind = WorkbookKind::Ods;
        else if (startsWith(type, "application/vnd.oasis.opendocument.text"))
            c.what = "an OpenDocument text document";
        else if (startsWith(type, "application/vnd.oasis.opendocument.presentation"))
            c.what = "an OpenDocument presentation";
        else if (startsWith(type, "application/vnd.oasis.opendocument."))
            c.what = "an OpenDocument file that is not a spreadsheet";
        else if (startsWith(type, "application/epub"))
            c.what = "an e-book (EPUB)";
        // A type that none of the tests knows leaves the kind Other and the phrase empty, so the
        // archive's other parts decide.
        if (c.kind == WorkbookKind::Ods || !c.what.empty())
            return c;
    }
    if (const auto types = zip.find("[Content_Types].xml")) {
        ContentTypesHandler handler;
        XmlParser parser(handler, *types, false);
        zip.read(*types, [&](std::string_view piece) { parser.feed(piece); });
        parser.finish();
        if (handler.found.kind == WorkbookKind::Xlsx)
            return handler.found;
        // The caller puts this phrase into its error text, so a refusal must not leave it empty.
        if (handler.found.what.empty())
            handler.found.what = "an Office document that holds no workbook";
        return handler.found;
    }
    // An OpenDocument file without its "mimetype" still has its manifest.
    if (zip.find("content.xml") && zip.find("META-INF/manifest.xml"))
        return {WorkbookKind::Ods, {}, {}};
    return {WorkbookKind::Other, {}, "a zip archive that holds no workbook"};
}

namespace {

// When owned is not null it is the string that bytes looks into, and the text reader may take over
// its buffer.
std::unique_ptr<CellSheet> readBytes(std::string_view bytes, std::string* owned, const std::string& name) {
    if (startsWith(bytes, compoundSignature)) {
        auto wb = xls::Workbook::fromBytes(bytes, name, {.firstWorksheetOnly = true});
        return std::make_unique<XlsFirstSheet>(std::move(wb));
    }
    if (bytes.empty())
        throwWorkbookError(Fault(Fault::Kind::NotWorkbook, "an empty file"), name);
    if (isZip(bytes))
        return fromBytes(bytes, name);
    // binaryKind looks at no more than the first 4096 bytes, so a NUL further on does not make the
    // file a binary one.
    if (const auto what = binaryKind(bytes.substr(0, 65536)))
        throwWorkbookError(Fault(Fault::Kind::NotWorkbook, *what), name);
    // After this move bytes must not be used any more, which is why it comes after all the tests.
    if (owned)
        return std::make_unique<TextSheet>(readDelimitedText(std::move(*owned), name));
    return std::make_unique<TextSheet>(readDelimitedText(bytes, name));
}

} // namespace

std::unique_ptr<CellSheet> readFirstSheetFromBytes(std::string_view bytes, const std::string& name) {
    return readBytes(bytes, nullptr, name);
}

std::unique_ptr<CellSheet> readFirstSheet(const std::string& path) {
    if (path.empty())
        throw WorkbookOpenError("Cannot open the workbook: no file name was given.");
    // Held in an optional so that the file can be closed early, before Workbook::open opens the
    // same path itself.
    std::optional<xls::FileSource> source;
    try {
        source.emplace(path);
    } catch (const std::runtime_error& e) {
        throw WorkbookOpenError("Cannot open the workbook \"" + path + "\": " + e.what() + ".");
    }
    std::string bytes;
    try {
        const std::uint64_t size = source->size();
        // The buffer is cut to the file's size: a file of three bytes gives a head of three, which
        // cannot match the eight-byte signature.
        std::string head(std::size_t(std::min<std::uint64_t>(size, compoundSignature.size())), '\0');
        source->read(0, head.data(), head.size());
        if (startsWith(head, compoundSignature)) {
            // An .xls workbook is read from the file as it is needed.
            source.reset();
            auto wb = xls::Workbook::open(path, {.firstWorksheetOnly = true});
            return std::make_unique<XlsFirstSheet>(std::move(wb));
        }
        // This comes after the .xls branch, so the limit applies only to files that are loaded
        // whole. It also keeps the size within std::size_t for the resize below.
        if (size > maxFileBytes)
            throw Fault(Fault::Kind::Unsafe, "it is larger than a gigabyte, which no workbook needs");
        bytes.resize(std::size_t(size));
        source->read(0, bytes.data(), bytes.size());
    } catch (const Fault& f) {
        throwWorkbookError(f, path);
    }
    source.reset();
    // The string goes in twice, as the view that is tested and as the buffer that may be given up.
    // It lives here until the sheet is built.
    return readBytes(bytes, &bytes, path);
}

} // namespace jov
