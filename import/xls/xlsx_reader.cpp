/*
 * Builds a TextSheet from the first worksheet of an .xlsx archive. readXlsxSheet follows the
 * package's references: the workbook lists its sheets by relationship id, and the relationships
 * lead from ids to parts. Handlers then turn XML events into number formats, a SharedTable of
 * strings and cells in a TextSheetBuilder. Large parts are split into pieces with a handler each
 * and joined in order; if that fails, the part is parsed again from its start. Shared strings are
 * read beside the worksheet on another thread, so cells hold only indexes until resolveTable,
 * which must wait for both.
 */
#include "import/xls/xlsx_reader.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "import/xls/cell_values.h"
#include "import/xls/number_format.h"
#include "import/xls/reader_fault.h"
#include "import/xls/workbook_kind.h"
#include "import/xls/xml_parser.h"
#include "import/xls/zip_package.h"

namespace jov {

namespace {

using xls::damaged;
using xls::Fault;

// N is taken from the literal itself, so the second argument has to be a string literal, not a
// pointer.
template <std::size_t N> bool is(const char* name, const char (&local)[N]) {
    return equalsLiteral(xmlLocalName(name), local);
}

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A missing attribute counts as false, and so does any value other than these two.
bool truthy(const char* v) {
    return v && (equalsLiteral(v, "1") || equalsLiteral(v, "true"));
}

// The whole text must be a number that fits 32 bits: "", "12x", "-1" and "4294967296" all give the
// fallback. Callers choose a fallback that is harmless or that they refuse afterwards.
std::uint32_t unsignedValue(const char* v, std::uint32_t fallback) {
    if (!v)
        return fallback;
    std::uint32_t n = 0;
    const char* end = v + std::strlen(v);
    const auto res = std::from_chars(v, end, n);
    return res.ec == std::errc() && res.ptr == end ? n : fallback;
}

bool xmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The string is replaced only when there is something to cut; one made of blanks alone becomes
// empty.
void trimXmlSpace(std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && xmlSpace(s[b]))
        ++b;
    while (e > b && xmlSpace(s[e - 1]))
        --e;
    if (b > 0 || e < s.size())
        s = s.substr(b, e - b);
}

// Feeds the part to the parser in the pieces that zip.read hands over. finish() must follow the
// last piece, as only then is the end of the document known.
void parsePart(ZipPackage& zip, const std::string& part, XmlHandler& handler) {
    XmlParser parser(handler, part, false);
    zip.read(part, [&](std::string_view piece) { parser.feed(piece); });
    parser.finish();
}

// The folder of a part, with its closing "/": "xl/" for "xl/workbook.xml".
std::string folderOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name of the archive: relative to the folder of the part it belongs to,
// or, beginning with "/", to the archive's root.
std::string resolve(const std::string& folder, std::string_view target) {
    // With the folder "xl/", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // while "/xl/styles.xml" ignores the folder and gives "xl/styles.xml".
    std::string path =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // The end of the path counts as a separator, so the last segment goes through the same
        // steps as the others. A backslash separates too.
        if (i < path.size() && path[i] != '/' && path[i] != '\\')
            continue;
        const std::string seg = path.substr(start, i - start);
        start = i + 1;
        // Doubled separators and "." add nothing: "xl//./a.xml" becomes "xl/a.xml".
        if (seg.empty() || seg == ".")
            continue;
        if (seg == "..") {
            // Each ".." takes back one folder. From "xl/", the target "../../a.xml" first removes
            // "xl" and then has nothing left to remove, so it is refused.
            if (parts.empty())
                throw Fault(Fault::Kind::Unsafe,
                            "it refers to \"" + std::string(target) + "\", a part outside the archive");
            parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// The part a relationship names, as the archive spells it; a missing part is a damaged workbook.
std::string existingPart(ZipPackage& zip, const std::string& part) {
    const auto found = zip.find(part);
    if (!found)
        damaged("it has no part \"" + part + "\"");
    return *found;
}

struct Relationship {
    std::string type, target;
};

// Maps each relationship id to its type and target. The targets stay as written, and the user of
// the map resolves them against the folder of the workbook part.
class RelsHandler : public XmlHandler {
public:
    std::map<std::string, Relationship> byId;
    void start(const char* name, const char** atts) override {
        if (!is(name, "Relationship"))
            return;
        const char* id = xmlAttribute(atts, "Id");
        const char* type = xmlAttribute(atts, "Type");
        const char* target = xmlAttribute(atts, "Target");
        const char* mode = xmlAttribute(atts, "TargetMode");
        // An external target lies outside the archive and can name no part of it. If an id occurs
        // twice, emplace keeps the first.
        if (id && type && target && !(mode && equalsLiteral(mode, "External")))
            byId.emplace(id, Relationship{type, target});
    }
    void end(const char*) override {}
    void text(const char*, int) override {}
};

class WorkbookHandler : public XmlHandler {
public:
    bool date1904 = false;
    std::vector<std::string> sheetIds; // in the workbook's order
    void start(const char* name, const char** atts) override {
        const char* local = xmlLocalName(name);
        if (equalsLiteral(local, "workbookPr")) {
            date1904 = truthy(xmlAttribute(atts, "date1904"));
        } else if (equalsLiteral(local, "sheet")) {
            // This is the relationship id that leads to the sheet's part through
            // RelsHandler::byId; the order of the list decides which sheet is the first. A sheet
            // without one cannot be found and is passed over.
            if (const char* id = xmlAttribute(atts, "id"))
                sheetIds.emplace_back(id);
        }
    }
    void end(const char*) override {}
    void text(const char*, int) override {}
};

// Gathers what is needed to get from a cell's style index to its number format: the position in
// xfFormatIds is the index, and the value there is the format's id.
class StylesHandler : public XmlHandler {
public:
    std::map<std::uint32_t, std::string> codes; // the workbook's own number formats
    std::vector<std::uint32_t> xfFormatIds;     // each cell style's number format
    void start(const char* name, const char** atts) override {
        const char* local = xmlLocalName(name);
        if (equalsLiteral(local, "numFmt")) {
            const char* id = xmlAttribute(atts, "numFmtId");
            const char* code = xmlAttribute(atts, "formatCode");
            if (id && code)
                codes[unsignedValue(id, 0)] = code;
        } else if (equalsLiteral(local, "cellXfs")) {
            // <xf> elements stand in other lists of the styles part too, such as cellStyleXfs.
            // Cells count only those in cellXfs, so the others must not be added.
            inCellXfs_ = true;
        } else if (inCellXfs_ && equalsLiteral(local, "xf")) {
            // An <xf> without a format id still adds an entry, because leaving it out would shift
            // the index of every style after it.
            xfFormatIds.push_back(unsignedValue(xmlAttribute(atts, "numFmtId"), 0));
        }
    }
    void end(const char* name) override {
        if (is(name, "cellXfs"))
            inCellXfs_ = false;
    }
    void text(const char*, int) override {}

private:
    bool inCellXfs_ = false;
};

// The texts of <t> elements, the phonetic runs (<rPh>) left out, each trimmed of its surrounding blanks
// unless it, or an element around it, keeps them with xml:space="preserve".
class RichText {
public:
    // Calls of start and end must come in pairs, since depth_ tells which closing tag ends a
    // phonetic run or the reach of an xml:space. The depth is raised first, so an open element has
    // at least 1, and 0 is free to mean that no phonetic run is open.
    void start(const char* local, const char** atts) {
        ++depth_;
        const char* space = nullptr;
        for (const char** a = atts; *a; a += 2)
            if (equalsLiteral(a[0], "xml:space"))
                space = a[1];
        // The attribute is kept with the depth of its element and holds for everything inside,
        // until an inner element sets its own.
        if (space)
            preserveStack_.push_back({depth_, equalsLiteral(space, "preserve")});
        if (equalsLiteral(local, "rPh") && phoneticDepth_ == 0)
            phoneticDepth_ = depth_;
        if (equalsLiteral(local, "t") && phoneticDepth_ == 0) {
            inT_ = true;
            piece_.clear();
        }
    }
    void end(const char* local) {
        if (inT_ && equalsLiteral(local, "t")) {
            inT_ = false;
            // The innermost xml:space decides. The element's own entry must still be on the stack
            // here, so it is removed only further down: in <si><t xml:space="preserve"> a</t></si>
            // the entry of depth 2 keeps the blank and is then dropped.
            if (!(preserveStack_.empty() ? false : preserveStack_.back().second))
                trimXmlSpace(piece_);
            text_ += piece_;
        }
        if (phoneticDepth_ == depth_)
            phoneticDepth_ = 0;
        if (!preserveStack_.empty() && preserveStack_.back().first == depth_)
            preserveStack_.pop_back();
        --depth_;
    }
    void characters(const char* s, int len) {
        // The text of one element may arrive in several calls, so it is gathered here and trimmed
        // only at the closing tag; trimming each call would lose blanks inside the text.
        if (inT_)
            piece_.append(s, std::size_t(len));
    }
    // The text so far, its escapes decoded, valid until the next call; the next string begins empty.
    std::string_view take() {
        // Escapes are decoded in the joined text. The swap then puts the result into taken_, which
        // the returned view looks into, and leaves text_ with the old buffer to be cleared and
        // filled again.
        decodeXmlEscapes(text_);
        taken_.swap(text_);
        text_.clear();
        return taken_;
    }

private:
    int depth_ = 0;
    int phoneticDepth_ = 0;
    bool inT_ = false;
    std::vector<std::pair<int, bool>> preserveStack_;
    std::string piece_, text_, taken_;
};

// The shared strings: their texts one after another, and where each lies.
// The shared strings: their texts, in a block for each piece read, and where each lies.
struct SharedTable {
    // There is one empty block from the start, so blocks.back() is valid for the first string.
    std::vector<std::string> blocks = std::vector<std::string>(1);
    std::vector<TextSheetBuilder::TextRef> refs;
    std::uint64_t bytes = 0;
    void add(std::string_view text) {
        // The limit covers the sum of all strings, and so also makes sure that a single length
        // fits the 32 bits of a reference.
        if (bytes + text.size() > (std::uint64_t(1) << 30))
            throw Fault(Fault::Kind::Unsafe, "its shared strings hold more than a gigabyte of text");
        bytes += text.size();
        // The place is taken before the text is appended, so it is where the text will begin.
        refs.push_back(
            {TextSheetBuilder::textPlace(blocks.size() - 1, blocks.back().size()), std::uint32_t(text.size())});
        blocks.back() += text;
    }
    // The other's strings after these, with no copy of their texts.
    void append(SharedTable&& other) {
        // The limit is tested again because each piece has counted only its own texts.
        if (bytes + other.bytes > (std::uint64_t(1) << 30))
            throw Fault(Fault::Kind::Unsafe, "its shared strings hold more than a gigabyte of text");
        bytes += other.bytes;
        // A small piece's texts are copied to the end of the last block rather than kept apart.
        if (other.blocks.size() == 1 && other.bytes < (std::size_t(1) << 16)) {
            // All references of such a piece lie in its block 0, so their offsets can be added to
            // the end of the last block: with 500 bytes already there, a string at 20 moves to
            // 520.
            const std::uint64_t at = TextSheetBuilder::textPlace(blocks.size() - 1, blocks.back().size());
            for (const TextSheetBuilder::TextRef& r : other.refs)
                refs.push_back({at + r.offset, r.size});
            blocks.back() += other.blocks.front();
            return;
        }
        // The other table's blocks go behind those already here, so their numbers rise by the
        // count before the first is added: with three blocks here, its block 0 becomes block 3.
        const std::size_t base = blocks.size();
        for (const TextSheetBuilder::TextRef& r : other.refs)
            refs.push_back(
                {TextSheetBuilder::textPlace(base + TextSheetBuilder::blockOf(r), TextSheetBuilder::placeOf(r)),
                 r.size});
        for (std::string& b : other.blocks)
            blocks.push_back(std::move(b));
    }
};

// Turns each <si> into one entry of the table. Only elements and text inside an item reach rich_,
// and the item's own tags are passed to it as well, which keeps its depth balanced.
class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(SharedTable& table) : table_(table) {}
    void start(const char* name, const char** atts) override {
        const char* local = xmlLocalName(name);
        if (equalsLiteral(local, "si")) {
            inItem_ = true;
            // Called for its effect alone: it drops whatever text was left over, so the item
            // begins empty.
            rich_.take();
        }
        if (inItem_)
            rich_.start(local, atts);
    }
    void end(const char* name) override {
        const char* local = xmlLocalName(name);
        if (!inItem_)
            return;
        rich_.end(local);
        if (equalsLiteral(local, "si")) {
            inItem_ = false;
            // An item without text is added as an empty string, because cells refer to items by
            // their position in the list.
            table_.add(rich_.take());
        }
    }
    void text(const char* s, int len) override {
        if (inItem_)
            rich_.characters(s, len);
    }

private:
    SharedTable& table_;
    RichText rich_;
    bool inItem_ = false;
};

// A cell reference ("B12") as a 0-based column and row; false when it is none.
bool cellReference(const char* ref, std::uint32_t& col, std::uint32_t& row) {
    // The letters are digits from 1 to 26 in base 26: "AA" is 1 * 26 + 1 = 27, which is column 26
    // counted from 0. "B12" gives column 1 and row 11. Testing the limits at each step keeps both
    // numbers from overflowing.
    std::uint32_t c = 0, r = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        c = c * 26 + std::uint32_t(*p - 'A' + 1);
        if (c > maxSheetColumns)
            return false;
    }
    if (p == ref)
        return false;
    const char* digitsStart = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + std::uint32_t(*p - '0');
        if (r > maxSheetRows)
            return false;
    }
    // Anything after the digits, as in "B12:C3", missing digits and row 0 are refused. col and row
    // are written only on success.
    if (*p || p == digitsStart || r == 0)
        return false;
    col = c - 1;
    row = r - 1;
    return true;
}

// Writes the rows and cells of one worksheet, or of one piece of it, into the builder. Flags
// record which element is open; a cell's value is gathered between its tags, and finishCell passes
// it on at the closing tag, when type, style and text are all known.
class SheetHandler : public XmlHandler {
public:
    SheetHandler(TextSheetBuilder& b, const std::vector<const xls::NumberFormat*>& xfFormats, bool date1904,
                 std::string_view point)
        : builder_(b), xfFormats_(xfFormats), date1904_(date1904), point_(point) {}
    // Whether a row without its number was read: its place depends on the rows before it.
    bool guessedRow() const { return guessedRow_; }
    // Whether any row was read.
    bool readRow() const { return readRow_; }

    void start(const char* name, const char** atts) override {
        const char* local = xmlLocalName(name);
        // Inside a cell only its value and its inline text count; a formula, for one, matches no
        // branch and is skipped.
        if (inCell_) {
            if (equalsLiteral(local, "v")) {
                inValue_ = true;
                value_.clear();
            } else if (equalsLiteral(local, "is")) {
                inInline_ = true;
                hasInline_ = true;
                rich_.take();
            } else if (inInline_) {
                rich_.start(local, atts);
            }
            return;
        }
        if (equalsLiteral(local, "row")) {
            const char* r = xmlAttribute(atts, "r");
            // Here n counts from 1 and row_ from 0, so the row after row_ is row_ + 2. Before the
            // first row, row_ is the greatest 32-bit number, and the sum wraps round to 1.
            const std::uint32_t n = r ? unsignedValue(r, 0) : row_ + 2;
            guessedRow_ = guessedRow_ || !r;
            readRow_ = true;
            // A number that cannot be read has become 0 above and is refused here as well.
            if (n == 0 || n > maxSheetRows)
                damaged("a row of its worksheet has the number " + std::string(r ? r : "past the last"));
            row_ = n - 1;
            // One before column 0: the increment for a first cell without a reference wraps round
            // to 0.
            col_ = std::uint32_t(-1);
            inRow_ = true;
            builder_.beginRow(row_);
        } else if (inRow_ && equalsLiteral(local, "c")) {
            inCell_ = true;
            // The flags, type and style of the cell before must be reset, since a cell may lack
            // any of these attributes and would otherwise take them over.
            hasValue_ = hasInline_ = false;
            type_ = Type::Number;
            style_ = 0;
            const char* ref = nullptr;
            for (const char** a = atts; *a; a += 2) {
                const char* an = a[0];
                if (an[0] == 'r' && an[1] == 0)
                    ref = a[1];
                else if (an[0] == 's' && an[1] == 0)
                    style_ = unsignedValue(a[1], 0);
                else if (an[0] == 't' && an[1] == 0)
                    type_ = typeOf(a[1]);
            }
            if (ref) {
                // Only the column is used. The cell goes into the row that its <row> element
                // began, whatever row the reference names.
                std::uint32_t col = 0, row = 0;
                if (!cellReference(ref, col, row))
                    damaged("a cell of its worksheet has the reference \"" + std::string(ref) + "\"");
                col_ = col;
            } else {
                ++col_;
            }
        }
    }

    void end(const char* name) override {
        if (!inCell_) {
            if (is(name, "row"))
                inRow_ = false;
            return;
        }
        const char* local = xmlLocalName(name);
        // An empty <v> still counts as a value, so such a cell reaches finishCell with an empty
        // text.
        if (inValue_ && equalsLiteral(local, "v")) {
            inValue_ = false;
            hasValue_ = true;
        } else if (inInline_) {
            // The <is> tags themselves are not passed to rich_, neither here nor in start, so its
            // calls stay in pairs.
            if (equalsLiteral(local, "is"))
                inInline_ = false;
            else
                rich_.end(local);
        } else if (equalsLiteral(local, "c")) {
            inCell_ = false;
            finishCell();
        }
    }

    void text(const char* s, int len) override {
        if (inValue_)
            value_.append(s, std::size_t(len));
        else if (inInline_)
            rich_.characters(s, len);
    }

private:
    enum class Type { Number, Shared, Inline, FormulaText, Bool, Error, Date };
    static Type typeOf(const char* t) {
        if (equalsLiteral(t, "s"))
            return Type::Shared;
        if (equalsLiteral(t, "inlineStr"))
            return Type::Inline;
        if (equalsLiteral(t, "str"))
            return Type::FormulaText;
        if (equalsLiteral(t, "b"))
            return Type::Bool;
        if (equalsLiteral(t, "e"))
            return Type::Error;
        if (equalsLiteral(t, "d"))
            return Type::Date;
        // A type not known here is treated as a number; if its value is none, finishCell keeps the
        // text as it stands.
        return Type::Number;
    }

    std::string formatted(double v) const {
        static const xls::NumberFormat general;
        // A style index past the table, as in a workbook without a styles part, gets a
        // default-constructed format.
        const xls::NumberFormat* f = style_ < xfFormats_.size() ? xfFormats_[style_] : &general;
        return f->format(v, date1904_, point_);
    }

    void finishCell() {
        // Inline text is taken when the cell's type asks for it, or when there is no value to use
        // instead. A cell of another type that has both is given by its value.
        if (hasInline_ && (type_ == Type::Inline || !hasValue_)) {
            builder_.addCell(col_, rich_.take());
            return;
        }
        if (!hasValue_)
            return; // a cell with a format only, or a formula not yet calculated
        switch (type_) {
        case Type::Shared: {
            // The string itself may not have been read yet, so only its index is stored. An index
            // that is no number becomes the greatest one, not 0, which would stand for the first
            // string.
            builder_.addCell(col_, TextSheetBuilder::tableEntry(unsignedValue(value_.c_str(), std::uint32_t(-1))));
            break;
        }
        case Type::Bool:
            builder_.addCell(col_, value_ == "1" || value_ == "true" ? "TRUE" : "FALSE");
            break;
        case Type::Error:
            builder_.addCell(col_, value_);
            break;
        case Type::FormulaText:
        case Type::Inline:
            // An inline cell gets here only when it has a <v> and no <is>; its value is then plain
            // text, like a formula's.
            decodeXmlEscapes(value_);
            builder_.addCell(col_, value_);
            break;
        case Type::Date:
            // A date that can be read becomes a serial number in the workbook's date system and is
            // shown by the cell's format like any number; otherwise its text is kept.
            if (const auto serial = isoDateSerial(value_, date1904_))
                builder_.addCell(col_, formatted(*serial));
            else
                builder_.addCell(col_, value_);
            break;
        case Type::Number:
        default:
            if (const auto v = xmlNumber(value_))
                builder_.addCell(col_, formatted(*v));
            else
                builder_.addCell(col_, value_);
            break;
        }
    }

    // The builder and the formats belong to the caller and must outlive this handler; so must the
    // text that point_ looks into.
    TextSheetBuilder& builder_;
    const std::vector<const xls::NumberFormat*>& xfFormats_;
    bool date1904_;
    std::string_view point_;
    bool inRow_ = false, inCell_ = false, inValue_ = false, inInline_ = false;
    bool hasValue_ = false, hasInline_ = false, guessedRow_ = false, readRow_ = false;
    std::uint32_t row_ = std::uint32_t(-1), col_ = 0, style_ = 0;
    Type type_ = Type::Number;
    std::string value_;
    RichText rich_;
};

SharedTable readSharedStrings(ZipPackage& zip, const std::string& part) {
    if (readInPieces(zip.declaredSize(part))) {
        SharedTable table;
        SharedStringsHandler head(table);
        // A deque keeps its elements in place while it grows at the end. Each handler holds a
        // reference to its table, and the parser a pointer to the handler, and a vector would
        // break both when it moves its elements.
        std::deque<SharedTable> tables;
        std::deque<SharedStringsHandler> handlers;
        bool read = false;
        {
            // The head handler writes into table, and each piece gets a table and a handler of its
            // own. The block ends the parser's life before the tables are joined.
            XmlPieceParser pieces(
                head, part, "<si", "</sst>", [] { return true; },
                [&](std::size_t) {
                    tables.emplace_back();
                    return &handlers.emplace_back(tables.back());
                });
            zip.read(part, [&](std::string_view data) { pieces.feed(data); });
            read = pieces.finish();
        }
        if (read) {
            // The totals are counted first so that the joined table reserves its room once.
            std::size_t refs = table.refs.size(), blocks = table.blocks.size();
            for (const SharedTable& t : tables) {
                refs += t.refs.size();
                blocks += t.blocks.size();
            }
            table.refs.reserve(refs);
            table.blocks.reserve(blocks);
            for (SharedTable& t : tables) {
                // The order of joining must be that of the pieces, since a string's index is its
                // position in the whole part.
                table.append(std::move(t));
                // Frees the piece's memory at once, so that the joined table and all the pieces
                // are not held together.
                t = SharedTable();
            }
            return table;
        }
    }
    // In one go: a small part, or one that the pieces could not read; its errors are the part's own.
    SharedTable table;
    // The table is a new one; nothing that the pieces gathered is carried over, or strings would
    // be counted twice.
    SharedStringsHandler h(table);
    parsePart(zip, part, h);
    return table;
}

TextSheetBuilder readRows(ZipPackage& zip, const std::string& part,
                          const std::vector<const xls::NumberFormat*>& formats, bool date1904) {
    const std::string_view point = xls::localeDecimalPoint();
    if (readInPieces(zip.declaredSize(part))) {
        TextSheetBuilder builder;
        SheetHandler head(builder, formats, date1904, point);
        // Deques for the same reason as in readSharedStrings: the handlers refer to builders that
        // must not move.
        std::deque<TextSheetBuilder> builders;
        std::deque<SheetHandler> handlers;
        bool read = false;
        {
            XmlPieceParser pieces(
                head, part, "<row", "</sheetData>", [] { return true; },
                [&](std::size_t) {
                    // A cell of a worksheet takes some 30 bytes of its XML.
                    builders.emplace_back().expectCells((std::size_t(1) << 20) / 30);
                    return &handlers.emplace_back(builders.back(), formats, date1904, point);
                });
            zip.read(part, [&](std::string_view data) { pieces.feed(data); });
            // From here on read can only turn false. If it does, the builders are dropped unused
            // and the whole part is parsed again below.
            read = pieces.finish();
            // Rows after the end of the pieces' rows (a second sheetData, which no writer makes) came to the
            // head, to be joined before those they follow: such a sheet is read in one go, in its order.
            read = read && !(pieces.pieces() > 0 && head.readRow());
        }
        // A row without its number follows the one before, which may lie in another piece.
        for (const SheetHandler& h : handlers)
            read = read && !h.guessedRow();
        if (read) {
            builder.reserveFor(builders);
            // The builders are joined in the order in which they were made for the pieces, after
            // the rows of the head.
            for (TextSheetBuilder& b : builders)
                builder.append(std::move(b), 0);
            return builder;
        }
    }
    TextSheetBuilder builder;
    SheetHandler sheet(builder, formats, date1904, point);
    parsePart(zip, part, sheet);
    return builder;
}

} // namespace

TextSheet readXlsxSheet(ZipPackage& zip, const std::string& workbookPart) {
    const std::string folder = folderOf(workbookPart);
    RelsHandler rels;
    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels", the place where a package keeps
    // the relationships of a part.
    const std::string relsPart = folder + "_rels/" + workbookPart.substr(folder.size()) + ".rels";
    if (const auto found = zip.find(relsPart))
        parsePart(zip, *found, rels);
    else
        damaged("it has no part \"" + relsPart + "\"");

    WorkbookHandler workbook;
    parsePart(zip, workbookPart, workbook);

    std::string sheetPart;
    for (const std::string& id : workbook.sheetIds) {
        const auto rel = rels.byId.find(id);
        // Only the end of the type is compared, since what comes before differs between the
        // transitional and the strict form of the format. A chart sheet has another type and is
        // passed over, even when it comes first.
        if (rel != rels.byId.end() && endsWith(rel->second.type, "/worksheet")) {
            sheetPart = resolve(folder, rel->second.target);
            break;
        }
    }
    if (sheetPart.empty())
        damaged("it has no worksheet");
    sheetPart = existingPart(zip, sheetPart);

    // Both parts may be absent, and their names then stay empty. A relationship to a part that the
    // archive lacks is an error, however.
    std::string stylesPart, sharedPart;
    for (const auto& [id, rel] : rels.byId) {
        if (endsWith(rel.type, "/styles"))
            stylesPart = existingPart(zip, resolve(folder, rel.target));
        else if (endsWith(rel.type, "/sharedStrings"))
            sharedPart = existingPart(zip, resolve(folder, rel.target));
    }

    // Each number format that a cell style uses is parsed once; the workbook's own code for an index
    // replaces the built-in one.
    std::vector<std::unique_ptr<xls::NumberFormat>> formats;
    // One pointer for each cell style, into the objects that formats owns. These do not move when
    // that vector grows, but it has to live as long as the pointers are used.
    std::vector<const xls::NumberFormat*> xfFormats;
    if (!stylesPart.empty()) {
        StylesHandler styles;
        parsePart(zip, stylesPart, styles);
        std::map<std::uint32_t, const xls::NumberFormat*> parsed;
        // Styles with the same format id share one parsed object: two styles with id 14 give two
        // entries in xfFormats and one in formats.
        for (std::uint32_t id : styles.xfFormatIds) {
            auto it = parsed.find(id);
            if (it == parsed.end()) {
                const auto own = styles.codes.find(id);
                formats.push_back(std::make_unique<xls::NumberFormat>(
                    own != styles.codes.end() ? std::string_view(own->second) : xls::builtinFormatCode(id)));
                it = parsed.emplace(id, formats.back().get()).first;
            }
            xfFormats.push_back(it->second);
        }
    }

    // The shared strings are read on a thread of their own while the worksheet is, from a second opening of
    // the archive; the worksheet's cells refer to them by their index until both are read.
    SharedTable shared;
    // An exception that left the thread's function would end the program, so it is kept here and
    // thrown again on the calling thread after the join.
    std::exception_ptr sharedFailure;
    std::thread sharedReader;
    if (!sharedPart.empty()) {
        auto readShared = [&] {
            try {
                // The calling thread uses zip for the worksheet at the same time, so this one
                // works with a package object of its own over the same bytes.
                ZipPackage second(zip.bytes());
                shared = readSharedStrings(second, sharedPart);
            } catch (...) {
                sharedFailure = std::current_exception();
            }
        };
        try {
            sharedReader = std::thread(readShared);
        } catch (const std::system_error&) {
            // If no thread can be started, the strings are read here, before the worksheet; a
            // failure is kept in the same way.
            readShared();
        }
    }
    // If readRows throws, this joins the thread while the stack unwinds. Destroying a running
    // std::thread would end the program, and the thread also writes to locals of this function;
    // join is declared after them and so is destroyed before them.
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable())
                t.join();
        }
    } join{sharedReader};
    TextSheetBuilder builder = readRows(zip, sheetPart, xfFormats, workbook.date1904);
    // shared and sharedFailure belong to the other thread until this join; reading them earlier
    // would be a data race.
    if (sharedReader.joinable())
        sharedReader.join();
    if (sharedFailure)
        std::rethrow_exception(sharedFailure);
    // Only now can the indexes in the cells be replaced by texts, as both the rows and the table
    // are complete.
    builder.resolveTable(std::move(shared.blocks), shared.refs);
    return builder.finish();
}

// readXlsxSheet throws faults that do not name the file; here they are turned into errors that
// carry name. An archive of another kind is refused before any sheet is read.
TextSheet readXlsx(std::string_view bytes, const std::string& name) {
    try {
        ZipPackage zip(bytes);
        const ZipContents contents = zipContents(zip);
        if (contents.kind != WorkbookKind::Xlsx)
            throw Fault(Fault::Kind::NotWorkbook, contents.what);
        return readXlsxSheet(zip, contents.mainPart);
    } catch (const Fault& f) {
        throwWorkbookError(f, name);
    }
}

} // namespace jov
