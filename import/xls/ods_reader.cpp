/*
 * Turns the first table of an OpenDocument spreadsheet into a TextSheet, rendering each number,
 * date and time through the format of its style. readOds opens the package and passes it to
 * readOdsSheet, which runs a DocumentHandler without a builder over styles.xml and then one with a
 * builder over content.xml. Both fill the same Styles, so styles.xml comes first, or cells would
 * not find the formats it defines. Large content goes through a handler, a copy of the styles and
 * a builder for each piece, joined afterwards in row order; when that does not succeed, the
 * content is read again in one pass.
 */
#include "import/xls/ods_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Other takes in every namespace without a use here and every undeclared prefix, so a comparison
// with a wanted namespace simply fails.
enum class Ns { Other, Office, Table, Text, Style, Number, Calcext };

// A qualified name taken apart. local points into the string given to Prefixes::split, so a Name
// is good only as long as that string, in practice for one parser callback.
struct Name {
    Ns ns;
    const char* local;
};

// A namespace by its name.
Ns namespaceOf(std::string_view uri) {
    // The OpenDocument namespaces share this beginning, so it is compared once and the tail tells
    // them apart: for tables "table:1.0" is left.
    static constexpr std::string_view odf = "urn:oasis:names:tc:opendocument:xmlns:";
    if (uri.substr(0, odf.size()) == odf) {
        const std::string_view rest = uri.substr(odf.size());
        if (rest == "office:1.0")
            return Ns::Office;
        if (rest == "table:1.0")
            return Ns::Table;
        if (rest == "text:1.0")
            return Ns::Text;
        if (rest == "style:1.0")
            return Ns::Style;
        if (rest == "datastyle:1.0")
            return Ns::Number;
    } else if (uri == "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0") {
        return Ns::Calcext;
    }
    return Ns::Other;
}

// The prefixes a document declares, with the namespaces they stand for. The XML is read without expat's
// namespace processing, so that a piece of it parses on its own; the names are resolved here.
class Prefixes {
public:
    // Takes the xmlns attributes of an element.
    void declare(const char** atts) {
        // The attributes come as name, value, name, value, ended by a null pointer; hence the
        // steps of two.
        for (; *atts; atts += 2) {
            const char* n = atts[0];
            // n[5] is read only once five characters have matched, so it lies within the string.
            // It must be the end (the default namespace, kept under an empty prefix) or a colon; a
            // name that merely begins with "xmlns" is passed over.
            if (n[0] != 'x' || std::strncmp(n, "xmlns", 5) != 0 || (n[5] != 0 && n[5] != ':'))
                continue;
            const std::string prefix = n[5] ? n + 6 : "";
            const Ns ns = namespaceOf(atts[1]);
            // One entry is kept for each prefix: a later declaration replaces the earlier one and
            // stays in force after its element has ended.
            auto it = std::find_if(map_.begin(), map_.end(), [&](const auto& p) { return p.first == prefix; });
            if (it != map_.end())
                it->second = ns;
            else if (ns != Ns::Other)
                map_.insert(map_.begin(), {prefix, ns}); // the ones looked for first
            else
                map_.emplace_back(prefix, ns);
        }
    }
    // Called for every name of the document: the prefixes are short, and compared in place.
    Name split(const char* name) const {
        const char* colon = name;
        while (*colon && *colon != ':')
            ++colon;
        // "table:table-row" gives n = 5 and the local name "table-row". A name without a colon
        // gives n = 0 and so matches the entry of the default namespace, if one was declared.
        const std::size_t n = *colon ? std::size_t(colon - name) : 0;
        const char* local = *colon ? colon + 1 : name;
        for (const auto& [p, ns] : map_) {
            if (p.size() != n)
                continue;
            std::size_t k = 0;
            while (k < n && p[k] == name[k])
                ++k;
            if (k == n)
                return {ns, local};
        }
        return {Ns::Other, local};
    }

private:
    std::vector<std::pair<std::string, Ns>> map_;
};

// The namespace is an integer and is compared first, so the text is looked at only when the
// namespace is the right one.
template <std::size_t N> bool is(const Name& n, Ns ns, const char (&local)[N]) {
    return n.ns == ns && equalsLiteral(n.local, local);
}

// The same for a name that arrives as a plain pointer, as in attribute, where the length of the
// literal is no longer known.
bool isNamed(const Name& n, Ns ns, const char* local) {
    return n.ns == ns && std::strcmp(n.local, local) == 0;
}

// A repeat count, at least 1 whatever the attribute holds: a missing or empty value, a zero and
// anything with a character other than a digit ("12x") all count as 1.
std::uint64_t repeat(const char* v) {
    if (!v)
        return 1;
    std::uint64_t n = 0;
    for (const char* p = v; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 1;
        // Held at 2^32 after every digit, so the multiplication by ten stays far inside 64 bits
        // however long the number is written.
        n = std::min<std::uint64_t>(n * 10 + std::uint64_t(*p - '0'), std::uint64_t(1) << 32);
    }
    return n == 0 ? 1 : n;
}

// The styles of a document: its cell styles, and its data styles as the number formats they stand for.
class Styles {
public:
    // Both are names, looked up only when a cell needs its format, so a style may refer to one
    // defined after it. An empty name means that the style gives none.
    struct CellStyle {
        std::string parent, data;
    };
    std::map<std::string, CellStyle> cells;
    std::map<std::string, std::string> codes; // data style name -> number format code
    // A data style's maps: which other data style shows values at or above, above and below zero.
    struct Maps {
        std::string atOrAboveZero, aboveZero, belowZero;
    };
    std::map<std::string, Maps> maps;

    // A data style's code with the styles its maps apply as the code's sections: positive;negative;zero.
    std::string code(const std::string& dataStyle) const {
        // A data style that was never defined is shown as General.
        const auto own = codes.find(dataStyle);
        if (own == codes.end())
            return "General";
        const auto m = maps.find(dataStyle);
        if (m == maps.end())
            return own->second;
        // A map naming an undefined style falls back on the style's own code, so no section is
        // left empty.
        auto codeOf = [&](const std::string& name) {
            const auto it = codes.find(name);
            return it == codes.end() ? own->second : it->second;
        };
        const std::string& positive = !m->second.atOrAboveZero.empty() ? m->second.atOrAboveZero : m->second.aboveZero;
        if (positive.empty())
            return own->second;
        // Three sections, with the style's own code left for zero: maps to "0.00" above zero and
        // "(0.00)" below it, on a style of its own code "0", give "0.00;(0.00);0".
        if (!m->second.belowZero.empty())
            return codeOf(positive) + ";" + codeOf(m->second.belowZero) + ";" + own->second;
        // Only the positive side is mapped, so the style's own code serves the negative numbers:
        // the code "-0.00" with a map to "0.00" for values at or above zero gives "0.00;-0.00".
        return codeOf(positive) + ";" + own->second;
    }

    // The same styles, without what was looked up in them: for a reader on another thread.
    Styles rulesOnly() const {
        // The cached pointers lead into formats_, which owns its formats through unique_ptr and
        // cannot be copied; the copy therefore starts with both empty and builds its own.
        Styles copy;
        copy.cells = cells;
        copy.codes = codes;
        copy.maps = maps;
        return copy;
    }

    // The number format of a cell style, or nullptr for General.
    const xls::NumberFormat* format(const std::string& cellStyle) {
        // A null result is cached as well, so a style that comes out as General is also resolved
        // only once.
        const auto cached = cache_.find(cellStyle);
        if (cached != cache_.end())
            return cached->second;
        const xls::NumberFormat* f = nullptr;
        std::string name = cellStyle;
        // Climbs from the style to its parents until one names a data style. The limit of 16 steps
        // ends the search when styles name each other as parents in a circle.
        for (int depth = 0; depth < 16; ++depth) {
            const auto it = cells.find(name);
            if (it == cells.end())
                break;
            if (!it->second.data.empty()) {
                const std::string c = code(it->second.data);
                if (c != "General") {
                    // Held by unique_ptr so that the pointers handed out and cached stay valid
                    // when the vector grows.
                    formats_.push_back(std::make_unique<xls::NumberFormat>(c));
                    f = formats_.back().get();
                }
                // The nearest data style decides even when it is General: a parent's format must
                // not show through it.
                break;
            }
            name = it->second.parent;
        }
        cache_.emplace(cellStyle, f);
        return f;
    }

private:
    std::map<std::string, const xls::NumberFormat*> cache_;
    std::vector<std::unique_ptr<xls::NumberFormat>> formats_;
};

// Reads the cell styles and data styles of styles.xml or content.xml; with a builder, also the first table.
class DocumentHandler : public XmlHandler {
public:
    DocumentHandler(Styles& styles, TextSheetBuilder* builder)
        : styles_(styles), builder_(builder), point_(xls::localeDecimalPoint()) {}
    // True from the start tag of the table on, whether or not its end has been reached.
    bool sawTable() const { return tableDone_ || inTable_; }
    // Whether the next element is a row of the first table, not one inside a group of rows.
    bool atTableRows() const { return inTable_ && !tableDone_ && depth_ == tableDepth_ && skipDepth_ == 0 && !inCell_; }
    // Reads a piece of the rows of the table that head has begun, counting them from 0.
    void continueTableOf(const DocumentHandler& head) {
        // A piece holds rows alone. The prefixes are declared and the columns described ahead of
        // them, so both are taken over from head; without them no name would resolve and no cell
        // would find its column's style.
        prefixes_ = head.prefixes_;
        columnStyles_ = head.columnStyles_;
        // Shares the counter itself, not its value: all pieces count towards one limit, which
        // splitting the rows would otherwise multiply.
        repeated_ = head.repeated_;
        inTable_ = true;
        // The end tag at this depth then closes the last row just as the end of a whole table
        // does.
        tableDepth_ = 1; // the element around the piece
    }
    // Counts repeated rows as often as they repeat, and also those beyond the sheet's limit, so it
    // serves as the distance to the first row of the next piece.
    std::uint64_t rowsRead() const { return nextRow_; }

    void start(const char* rawName, const char** atts) override {
        // Counted even inside skipped elements, since end finds the close of a skipped element,
        // cell, paragraph or data style by comparing depths.
        ++depth_;
        if (skipDepth_)
            return;
        // Has to come before the name is split, because an element may use a prefix that it
        // declares itself.
        if (*atts)
            prefixes_.declare(atts);
        const Name n = split(rawName);
        if (inCell_) {
            cellStart(n, atts);
            return;
        }
        if (dataStyle_) {
            if (is(n, Ns::Style, "map")) {
                const char* condition = attribute(atts, Ns::Style, "condition");
                const char* apply = attribute(atts, Ns::Style, "apply-style-name");
                // Blanks are taken out, so that "value() >= 0" and "value()>=0" are the same
                // condition. Conditions other than the three below leave the maps unchanged.
                std::string c;
                for (const char* p = condition ? condition : ""; *p; ++p)
                    if (*p != ' ')
                        c += *p;
                if (apply) {
                    Styles::Maps& m = styles_.maps[dataStyleName_];
                    if (c == "value()>=0")
                        m.atOrAboveZero = apply;
                    else if (c == "value()>0")
                        m.aboveZero = apply;
                    else if (c == "value()<0")
                        m.belowZero = apply;
                }
            }
            dataStyleChild(n, atts);
            return;
        }
        // Matches the whole family by its ending: "number-style", "date-style", "time-style" and
        // so on. The length is tested first, as stepping back 6 characters from the end of a
        // shorter name would leave the string.
        if (n.ns == Ns::Number && std::strlen(n.local) > 6 &&
            equalsLiteral(n.local + std::strlen(n.local) - 6, "-style")) {
            const char* name = attribute(atts, Ns::Style, "name");
            dataStyle_ = true;
            dataStyleDepth_ = depth_;
            dataStyleName_ = name ? name : "";
            code_.clear();
            percentStyle_ = equalsLiteral(n.local, "percentage-style");
            // A time style that does not truncate on overflow shows hours beyond a day. Its hours
            // are then written in brackets, so 26 hours appear as 26 and not as 2.
            elapsed_ = equalsLiteral(n.local, "time-style") && [&] {
                const char* t = attribute(atts, Ns::Number, "truncate-on-overflow");
                return t && equalsLiteral(t, "false");
            }();
            return;
        }
        if (is(n, Ns::Style, "style")) {
            const char* family = attribute(atts, Ns::Style, "family");
            const char* name = attribute(atts, Ns::Style, "name");
            // Other families, such as column and row styles, are left out: cellFormat looks up
            // names of cell styles only.
            if (family && name && equalsLiteral(family, "table-cell")) {
                const char* parent = attribute(atts, Ns::Style, "parent-style-name");
                const char* data = attribute(atts, Ns::Style, "data-style-name");
                styles_.cells[name] = {parent ? parent : "", data ? data : ""};
            }
            return;
        }
        // Everything above collects styles and runs in every mode. From here on only the first
        // table matters, and only to a handler with a builder.
        if (!builder_ || tableDone_)
            return;
        if (is(n, Ns::Table, "table")) {
            if (inTable_) { // a table inside the table is no part of its rows
                skipDepth_ = depth_;
                return;
            }
            inTable_ = true;
            tableDepth_ = depth_;
        } else if (!inTable_) {
            return;
        } else if (is(n, Ns::Table, "table-column")) {
            const std::uint64_t count = repeat(attribute(atts, Ns::Table, "number-columns-repeated"));
            const char* style = attribute(atts, Ns::Table, "default-cell-style-name");
            // The range runs from first up to but not including end: at column 2, a count of 3
            // covers columns 2 to 4 and the next description starts at 5. Ranges beginning past
            // the sheet's width are not kept.
            if (style && nextColumn_ < maxSheetColumns)
                columnStyles_.push_back({nextColumn_, nextColumn_ + count, style});
            nextColumn_ += count;
        } else if (is(n, Ns::Table, "table-row")) {
            const std::uint64_t count = repeat(attribute(atts, Ns::Table, "number-rows-repeated"));
            const char* style = attribute(atts, Ns::Table, "default-cell-style-name");
            rowStyle_ = style ? style : "";
            rowCount_ = count;
            rowBytes_ = 0;
            rowRepeats_ = false;
            // The test also makes the cast to 32 bits lossless; the count is capped for the same
            // reason. nextRow_ itself goes on in 64 bits, past the limit too.
            if (nextRow_ < maxSheetRows)
                builder_->beginRow(std::uint32_t(nextRow_),
                                   std::uint32_t(std::min<std::uint64_t>(count, maxSheetRows)));
            else
                builder_->beginRow(maxSheetRows); // left out
            nextRow_ += count;
            col_ = 0;
        } else if (is(n, Ns::Table, "table-cell") || is(n, Ns::Table, "covered-table-cell")) {
            // Cells covered by a merged one are read like others, so that they take up their
            // columns and the cells after them do not shift to the left.
            beginCell(atts);
        }
    }

    void end(const char* rawName) override {
        if (skipDepth_) {
            if (skipDepth_ == depth_)
                skipDepth_ = 0;
            --depth_;
            return;
        }
        if (inCell_) {
            // Inside a cell the depths alone tell what is ending, so the name need not be split.
            if (depth_ == cellDepth_) {
                finishCell();
            } else if (depth_ == paragraphDepth_) {
                // A blank still pending here stood at the end of the paragraph and is dropped.
                paragraphDepth_ = 0;
                pendingSpace_ = false;
            }
            --depth_;
            return;
        }
        const Name n = split(rawName);
        if (dataStyle_ && depth_ == dataStyleDepth_) {
            dataStyle_ = false;
            // Stored only at the end, when all children have added their part. A style that
            // yielded no code counts as General.
            styles_.codes[dataStyleName_] = code_.empty() ? "General" : code_;
        } else if (dataStyle_ && is(n, Ns::Number, "text") && inStyleText_) {
            // The parser may deliver one text in several calls, so it is gathered in styleText_
            // and quoted as a whole here.
            inStyleText_ = false;
            literal(styleText_);
        } else if (dataStyle_ && is(n, Ns::Number, "currency-symbol") && inStyleText_) {
            inStyleText_ = false;
            literal(styleText_);
        } else if (inTable_ && !tableDone_ && is(n, Ns::Table, "table-row")) {
            // Must wait for the end of the row, when finishCell has added the size of each of its
            // cells to rowBytes_.
            countRepeats();
        } else if (inTable_ && depth_ == tableDepth_) {
            inTable_ = false;
            tableDone_ = true;
            builder_->beginRow(maxSheetRows); // closes the last row
        }
        --depth_;
    }

    void text(const char* s, int len) override {
        if (skipDepth_)
            return;
        if (inStyleText_) {
            styleText_.append(s, std::size_t(len));
            return;
        }
        // Text directly in the cell, outside a paragraph, is only the indentation of the XML.
        if (!inCell_ || paragraphDepth_ == 0)
            return;
        // In a paragraph, blanks, tabs and line breaks of the XML run together into one blank, and none begins
        // or ends the paragraph; text:s, text:tab and text:line-break stand for the ones that count.
        // XML text holds no other character below the blank.
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        // Most texts are words set apart by single blanks: they are taken whole, tested without a branch.
        if (len > 0 && !blank(s[0]) && !blank(s[len - 1])) {
            // Becomes nonzero when the text needs the slower loop below. Scanning starts at 1
            // because each character is judged together with the one before it, and s[0] is
            // already known not to be blank.
            unsigned odd = 0;
            int i = 1;
#if defined(__SSE2__)
            // 16 at a time: a character below the blank, or a blank after a blank.
            for (; i + 16 <= len && odd == 0; i += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                // The same 16 characters moved back by one, so each position of x faces its
                // predecessor, across the edges between blocks too.
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 1));
                // The unsigned minimum with 0x1F equals x exactly where x is at most 0x1F. A
                // signed comparison would also catch the bytes from 0x80 up, which belong to UTF-8
                // letters.
                const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
                const __m128i twice = _mm_and_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                                    _mm_cmpeq_epi8(_mm_min_epu8(before, _mm_set1_epi8(' ')), before));
                odd = unsigned(_mm_movemask_epi8(_mm_or_si128(control, twice)));
            }
#endif
            // Takes the characters left over from the blocks of 16, or all of them without SSE2.
            // After a hit it may run over more text, which does no harm, as odd only gains bits.
            for (; i < len; ++i) {
                const auto c = static_cast<unsigned char>(s[i]);
                odd |= unsigned(c < ' ') | (unsigned(c == ' ') & unsigned(blank(s[i - 1])));
            }
            if (odd == 0) {
                // The blank may come from an earlier call: "two " followed by "words" in a span
                // must give "two words".
                if (pendingSpace_)
                    cellText_ += ' ';
                pendingSpace_ = false;
                paragraphHasText_ = true;
                cellText_.append(s, std::size_t(len));
                return;
            }
        }
        for (const char *p = s, *end = s + len; p < end;) {
            if (blank(*p)) {
                // A blank is only noted here and written once more text follows, and it is not
                // noted before the first text. So " a \n b " becomes "a b": the first blank is
                // dropped, the run in the middle becomes one, and the last stays pending until the
                // paragraph ends.
                pendingSpace_ = paragraphHasText_;
                ++p;
                continue;
            }
            const char* run = p;
            while (p < end && !blank(*p))
                ++p;
            if (pendingSpace_)
                cellText_ += ' ';
            pendingSpace_ = false;
            paragraphHasText_ = true;
            cellText_.append(run, std::size_t(p - run));
        }
    }

private:
    Name split(const char* name) const {
        return prefixes_.split(name);
    }
    const char* attribute(const char** atts, Ns ns, const char* local) const {
        // Resolves each attribute's prefix on the way, so a document may bind its namespaces to
        // prefixes of its own choice.
        for (; *atts; atts += 2)
            if (isNamed(split(atts[0]), ns, local))
                return atts[1];
        return nullptr;
    }
    bool longStyle(const char** atts) const {
        const char* s = attribute(atts, Ns::Number, "style");
        return s && equalsLiteral(s, "long");
    }
    // Reads the leading digits and stops at 30: "2" gives 2, "500" gives 30, a value without a
    // leading digit gives 0. The cap bounds the runs of zeros built from it; the fallback is for a
    // missing attribute only.
    int intAttribute(const char** atts, const char* local, int fallback) const {
        const char* v = attribute(atts, Ns::Number, local);
        if (!v)
            return fallback;
        int n = 0;
        for (const char* p = v; *p >= '0' && *p <= '9'; ++p)
            n = std::min(n * 10 + (*p - '0'), 30);
        return n;
    }

    struct ColumnStyle {
        std::uint64_t first, end;
        std::string style;
    };

    // A row or cell repeated by a count is written as many times over: an .ods file of a few hundred bytes can
    // stand for a worksheet of a million rows of text. What the repeats make of the intermediate file's lines is
    // counted, and a file that makes far more of it than any index is refused.
    void countRepeats() {
        // A row without text, or one in which neither the row nor a cell with text repeats, adds
        // nothing to the total.
        if (rowBytes_ == 0 || (rowCount_ <= 1 && !rowRepeats_))
            return;
        constexpr std::uint64_t most = std::uint64_t(64) << 20;
        // Each line counts as 30 bytes plus its cells. A row with one text of 7 bytes has
        // rowBytes_ = 10, so repeated 1000 times it counts 1000 * (30 + 10) = 40000 bytes.
        const std::uint64_t made = std::min<std::uint64_t>(rowCount_, maxSheetRows) * (30 + rowBytes_);
        // The atomic addition returns the new total, so among several threads the one whose row
        // crosses the limit sees it.
        if ((*repeated_ += made) > most)
            throw Fault(Fault::Kind::Unsafe, "it repeats its rows and cells into more than 64 MB of text, which no "
                                             "workbook needs");
        rowBytes_ = 0;
    }

    void literal(const std::string& text) {
        std::string quoted;
        for (char c : text) {
            // In a percentage style the sign must stand outside the quotation marks, where it
            // scales the number by 100; quoted, it would be mere text. The text " %" thus becomes
            // a quoted blank followed by a bare %.
            if (c == '%' && percentStyle_) {
                if (!quoted.empty())
                    code_ += "\"" + quoted + "\"";
                quoted.clear();
                code_ += '%';
            } else if (c == '"') {
                // A quotation mark cannot stand inside a quoted run, so the run is closed first
                // and the mark is written with a backslash.
                if (!quoted.empty())
                    code_ += "\"" + quoted + "\"";
                quoted.clear();
                code_ += "\\\"";
            } else {
                quoted += c;
            }
        }
        if (!quoted.empty())
            code_ += "\"" + quoted + "\"";
    }

    // Each child appends its part to code_, so the order of the elements is the order of the
    // format: a long day, the text "/" and a long month give dd"/"mm.
    void dataStyleChild(const Name& n, const char** atts) {
        if (n.ns != Ns::Number)
            return;
        const std::string_view l = n.local;
        if (l == "number") {
            const char* places = attribute(atts, Ns::Number, "decimal-places");
            // Without a stated number of decimals the number shows as many as it needs, which is
            // what General does.
            if (!places) {
                code_ += "General";
                return;
            }
            const int decimals = intAttribute(atts, "decimal-places", 0);
            // Never more than decimals, as the difference of the two is used below as the length
            // of a string.
            const int minDecimals = std::min(decimals, intAttribute(atts, "min-decimal-places", decimals));
            const int minInteger = intAttribute(atts, "min-integer-digits", 1);
            const char* grouping = attribute(atts, Ns::Number, "grouping");
            const bool grouped = grouping && equalsLiteral(grouping, "true");
            // With grouping, 1 digit gives "#,##0", 0 gives "#,###" and 3 gives "#,000"; without
            // it, 0 gives "#" and 2 gives "00".
            std::string integer = grouped ? (minInteger <= 1 ? std::string("#,##") + (minInteger ? "0" : "#")
                                                             : "#," + std::string(std::size_t(minInteger), '0'))
                                          : (minInteger == 0 ? "#" : std::string(std::size_t(minInteger), '0'));
            code_ += integer;
            // Decimals that must appear are zeros, the optional ones "#": 3 decimals of which at
            // least 1 give ".0##".
            if (decimals > 0)
                code_ += "." + std::string(std::size_t(minDecimals), '0') +
                         std::string(std::size_t(decimals - minDecimals), '#');
        } else if (l == "scientific-number") {
            const int decimals = intAttribute(atts, "decimal-places", 2);
            // At least one exponent digit, so the code stays a valid scientific format; the
            // defaults give "0.00E+00".
            const int exponent = std::max(1, intAttribute(atts, "min-exponent-digits", 2));
            code_ += "0";
            if (decimals > 0)
                code_ += "." + std::string(std::size_t(decimals), '0');
            code_ += "E+" + std::string(std::size_t(exponent), '0');
        } else if (l == "fraction") {
            code_ += "# ?/?";
        } else if (l == "text-content") {
            code_ += "@";
        } else if (l == "text" || l == "currency-symbol") {
            // The characters arrive later through text; end then quotes them and adds them to the
            // code.
            inStyleText_ = true;
            styleText_.clear();
        } else if (l == "day") {
            code_ += longStyle(atts) ? "dd" : "d";
        } else if (l == "month") {
            const char* textual = attribute(atts, Ns::Number, "textual");
            const bool named = textual && equalsLiteral(textual, "true");
            // Format codes use the same letter for months and minutes, so the branch for minutes
            // below yields the same "mm" or "m".
            code_ += named ? (longStyle(atts) ? "mmmm" : "mmm") : (longStyle(atts) ? "mm" : "m");
        } else if (l == "year") {
            code_ += longStyle(atts) ? "yyyy" : "yy";
        } else if (l == "day-of-week") {
            code_ += longStyle(atts) ? "dddd" : "ddd";
        } else if (l == "hours") {
            const std::string h = longStyle(atts) ? "hh" : "h";
            code_ += elapsed_ ? "[" + h + "]" : h;
        } else if (l == "minutes") {
            code_ += longStyle(atts) ? "mm" : "m";
        } else if (l == "seconds") {
            code_ += longStyle(atts) ? "ss" : "s";
            const int decimals = intAttribute(atts, "decimal-places", 0);
            if (decimals > 0)
                code_ += "." + std::string(std::size_t(decimals), '0');
        } else if (l == "am-pm") {
            code_ += "AM/PM";
        }
    }

    // Clears what the previous cell left behind. stringValue_ may keep its old content, as it is
    // read only when hasStringValue_ is set.
    void beginCell(const char** atts) {
        inCell_ = true;
        cellDepth_ = depth_;
        paragraphs_ = 0;
        paragraphDepth_ = 0;
        cellText_.clear();
        type_ = ValueType::None;
        value_.clear();
        style_.clear();
        error_ = false;
        hasStringValue_ = false;
        const char* repeated = nullptr;
        // One pass over the attributes, since this runs for every cell. Their order does not
        // matter: the value is kept as text and interpreted only in finishCell, when the type is
        // known.
        for (const char** a = atts; *a; a += 2) {
            const Name n = split(a[0]);
            if (n.ns == Ns::Table && !repeated && equalsLiteral(n.local, "number-columns-repeated"))
                repeated = a[1];
            if (n.ns == Ns::Office) {
                const std::string_view l = n.local;
                if (l == "value-type")
                    type_ = valueType(a[1]);
                else if (l == "value" || l == "date-value" || l == "time-value" || l == "boolean-value")
                    value_ = a[1];
                else if (l == "string-value") {
                    stringValue_ = a[1];
                    hasStringValue_ = true;
                }
            } else if (n.ns == Ns::Table && equalsLiteral(n.local, "style-name")) {
                style_ = a[1];
            } else if (n.ns == Ns::Calcext && equalsLiteral(n.local, "value-type")) {
                // Marks a formula error; finishCell then takes the text shown in the cell and
                // ignores type and value.
                error_ = equalsLiteral(a[1], "error");
            }
        }
        span_ = repeat(repeated);
    }

    void cellStart(const Name& n, const char** atts) {
        if (paragraphDepth_ == 0) {
            if (is(n, Ns::Text, "p") || is(n, Ns::Text, "h")) {
                // The break goes in front of the second and later paragraphs, so "a" and "b" give
                // "a\nb" with none at the end. Empty paragraphs count as well.
                if (paragraphs_++ > 0)
                    cellText_ += '\n';
                paragraphDepth_ = depth_;
                paragraphHasText_ = false;
                pendingSpace_ = false;
            } else {
                skipDepth_ = depth_; // a comment, a picture: not the cell's text
            }
            return;
        }
        // Foreign elements inside a paragraph are passed over with their content. Elements of the
        // text namespace not named below, such as spans, need no action: their characters reach
        // text as part of the paragraph.
        if (n.ns != Ns::Text) {
            skipDepth_ = depth_;
            return;
        }
        const std::string_view l = n.local;
        if (l == "s") {
            // A blank of the XML waiting ahead of this element is followed by content after all,
            // so it has to be written first.
            flushSpace();
            const std::uint64_t count = repeat(attribute(atts, Ns::Text, "c"));
            // One element adds at most 32767 blanks, so a huge count cannot fill the memory.
            cellText_.append(std::size_t(std::min<std::uint64_t>(count, 32767)), ' ');
            paragraphHasText_ = true;
        } else if (l == "tab") {
            flushSpace();
            cellText_ += '\t';
            paragraphHasText_ = true;
        } else if (l == "line-break") {
            flushSpace();
            cellText_ += '\n';
            // The new line begins like a paragraph: blanks of the XML right after the break are
            // dropped.
            paragraphHasText_ = false;
        } else if (l == "note" || l == "bookmark-ref" || l == "soft-page-break") {
            // The text of a note is not part of the cell's; the other two need nothing done.
            if (l == "note")
                skipDepth_ = depth_;
        }
    }

    void flushSpace() {
        if (pendingSpace_)
            cellText_ += ' ';
        pendingSpace_ = false;
    }

    const xls::NumberFormat* cellFormat() {
        // The cell's own style comes first, then the row's default, then that of the column. The
        // first that is given decides, even if it leads to no format.
        std::string style = style_;
        if (style.empty())
            style = rowStyle_;
        if (style.empty())
            for (const ColumnStyle& c : columnStyles_)
                if (col_ >= c.first && col_ < c.end) {
                    style = c.style;
                    break;
                }
        return style.empty() ? nullptr : styles_.format(style);
    }

    // The text of a number through the cell's format; without one, General or, for the kinds that always
    // have a format of their own, the text the spreadsheet wrote.
    std::optional<std::string> formatted(double v, bool general) {
        // false selects the 1900 date system, matching the serial that finishCell has
        // isoDateSerial make.
        if (const xls::NumberFormat* f = cellFormat())
            return f->format(v, false, point_);
        // General suits a plain number. A date or percentage would turn into a bare serial or
        // fraction, so for these the written text is preferred and the number is used only when
        // there is none.
        if (general || cellText_.empty())
            return xls::generalNumber(v, point_);
        return std::nullopt;
    }

    void finishCell() {
        inCell_ = false;
        // A view into made or into a member of the handler. made is declared beside it so that it
        // lives until addCell has been called.
        std::optional<std::string_view> text;
        std::string made;
        auto number = [&](std::optional<double> v, bool general) {
            // An unreadable value leaves text unset, and the cell falls back on its written text
            // further down.
            if (!v)
                return;
            if (auto f = formatted(*v, general)) {
                made = std::move(*f);
                text = made;
            }
        };
        // Tested before the type, since a cell in error may still carry the type and value of a
        // number or string.
        if (error_) {
            text = cellText_;
        } else if (type_ == ValueType::Float || type_ == ValueType::Percentage || type_ == ValueType::Currency) {
            number(xmlNumber(value_), type_ == ValueType::Float);
        } else if (type_ == ValueType::Date) {
            number(isoDateSerial(value_, false), false);
        } else if (type_ == ValueType::Time) {
            number(isoDurationDays(value_), false);
        } else if (type_ == ValueType::Boolean) {
            // Without a value the written text stands; any value other than "true" or "1" is
            // FALSE.
            text = value_ == "true" || value_ == "1" ? std::string_view("TRUE")
                   : value_.empty()                  ? std::string_view(cellText_)
                                                     : std::string_view("FALSE");
        } else if (type_ == ValueType::String) {
            // The string-value attribute, when present, takes precedence over the paragraphs, even
            // if it is empty.
            text = hasStringValue_ ? stringValue_ : cellText_;
        } else if (type_ != ValueType::None || !cellText_.empty()) {
            text = cellText_;
        }
        // A cell with a type but no usable value shows what the spreadsheet wrote. Only a cell
        // with neither type nor text stays unset, and it is not added.
        if (!text && type_ != ValueType::None)
            text = cellText_;
        if (text && col_ < 10) {
            // Only the ten columns of the intermediate file count. A text of 5 bytes in column 8
            // repeated 1000 times fills columns 8 and 9 and adds (5 + 3) * 2 = 16.
            rowBytes_ += (text->size() + 3) * std::min<std::uint64_t>(span_, 10 - col_);
            rowRepeats_ = rowRepeats_ || span_ > 1;
        }
        if (text && col_ < maxSheetColumns)
            builder_->addCell(std::uint32_t(col_), *text,
                              std::uint32_t(std::min<std::uint64_t>(span_, maxSheetColumns)));
        // Advances for empty cells as well, which hold the place of the columns they span.
        col_ += span_;
    }

    // Not owned: the styles and the builder must outlive the handler.
    Styles& styles_;
    TextSheetBuilder* builder_;
    Prefixes prefixes_;
    std::string_view point_;
    // depth_ is the number of open elements. skipDepth_ is the depth of the element being passed
    // over with all its content, 0 when there is none; the other depths below use 0 in the same
    // way.
    int depth_ = 0, skipDepth_ = 0;
    // Data styles being read.
    bool dataStyle_ = false, percentStyle_ = false, elapsed_ = false, inStyleText_ = false;
    int dataStyleDepth_ = 0;
    std::string dataStyleName_, code_, styleText_;
    // The table.
    bool inTable_ = false, tableDone_ = false;
    int tableDepth_ = 0;
    // In 64 bits because each step may add up to 2^32.
    std::uint64_t nextRow_ = 0, nextColumn_ = 0, col_ = 0;
    std::vector<ColumnStyle> columnStyles_;
    std::string rowStyle_;
    std::uint64_t rowCount_ = 1, rowBytes_ = 0;
    bool rowRepeats_ = false;
    // Shared by the handlers of all pieces through continueTableOf, and atomic because these run
    // on different threads.
    std::shared_ptr<std::atomic<std::uint64_t>> repeated_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // The cell being read.
    bool inCell_ = false, error_ = false, hasStringValue_ = false;
    bool paragraphHasText_ = false, pendingSpace_ = false;
    int cellDepth_ = 0, paragraphDepth_ = 0, paragraphs_ = 0;
    std::uint64_t span_ = 1;
    // office:value-type, none when the cell has none or an empty one.
    enum class ValueType { None, Float, Percentage, Currency, Date, Time, Boolean, String, Other };
    // An unknown type becomes Other, not None, so that finishCell still takes the written text of
    // the cell.
    static ValueType valueType(const char* t) {
        static constexpr std::pair<const char*, ValueType> kinds[] = {
            {"float", ValueType::Float},       {"percentage", ValueType::Percentage},
            {"currency", ValueType::Currency}, {"date", ValueType::Date},
            {"time", ValueType::Time},         {"boolean", ValueType::Boolean},
            {"string", ValueType::String}};
        if (!*t)
            return ValueType::None;
        for (const auto& [name, kind] : kinds)
            if (std::strcmp(t, name) == 0)
                return kind;
        return ValueType::Other;
    }
    ValueType type_ = ValueType::None;
    std::string cellText_, value_, stringValue_, style_;
};

void parsePart(ZipPackage& zip, const std::string& part, XmlHandler& handler) {
    XmlParser parser(handler, part, false);
    // The part is parsed while it is being unpacked, so its whole XML need not be held in memory.
    zip.read(part, [&](std::string_view piece) { parser.feed(piece); });
    parser.finish();
}

} // namespace

TextSheet readOdsSheet(ZipPackage& zip) {
    Styles styles;
    // Optional: without this part the cells have just the styles that content.xml defines.
    if (const auto part = zip.find("styles.xml")) {
        DocumentHandler handler(styles, nullptr);
        parsePart(zip, *part, handler);
    }
    const auto content = zip.find("content.xml");
    if (!content)
        damaged("it has no part \"content.xml\"");
    // The rows in pieces, each on a thread of its own: a piece counts its rows from 0, and takes its place
    // after the rows of the pieces before it.
    if (readInPieces(zip.declaredSize(*content))) {
        TextSheetBuilder builder;
        DocumentHandler head(styles, &builder);
        // Deques, because the handlers keep references to their styles and builders and the parser
        // keeps pointers to the handlers; adding at the end of a deque leaves the earlier elements
        // where they are.
        std::deque<Styles> copies;
        std::deque<TextSheetBuilder> builders;
        std::deque<DocumentHandler> handlers;
        bool read = false;
        {
            // The pieces are cut at these literal tags, with the usual prefix "table" and not one
            // resolved through Prefixes. The block ends the life of the parser before the builders
            // are joined.
            XmlPieceParser pieces(
                head, *content, "<table:table-row", "</table:table>", [&] { return head.atTableRows(); },
                [&](std::size_t) {
                    // Styles::format fills a cache as it goes, so threads must not share one
                    // object. The styles of content.xml stand ahead of its table, so they are
                    // already known here.
                    copies.push_back(styles.rulesOnly());
                    // A cell of a table takes some 150 bytes of its XML.
                    builders.emplace_back().expectCells((std::size_t(1) << 20) / 150);
                    DocumentHandler& h = handlers.emplace_back(copies.back(), &builders.back());
                    h.continueTableOf(head);
                    return &h;
                });
            zip.read(*content, [&](std::string_view data) { pieces.feed(data); });
            read = pieces.finish() && head.sawTable();
        }
        if (read) {
            builder.reserveFor(builders);
            std::uint64_t offset = 0;
            // Pieces of 1000 and 500 rows are placed at rows 0 and 1000, and a third one at 1500.
            for (std::size_t i = 0; i < builders.size(); ++i) {
                builder.append(std::move(builders[i]), offset);
                offset += handlers[i].rowsRead();
            }
            return builder.finish();
        }
    }
    // Starts over with a fresh builder and handler, so no row from an attempt in pieces gets in.
    // The styles are kept, and reading their definitions again overwrites them with the same
    // content.
    TextSheetBuilder builder;
    DocumentHandler handler(styles, &builder);
    parsePart(zip, *content, handler);
    if (!handler.sawTable())
        damaged("it has no table");
    return builder.finish();
}

TextSheet readOds(std::string_view bytes, const std::string& name) {
    try {
        ZipPackage zip(bytes);
        const ZipContents contents = zipContents(zip);
        // A sound package may still hold another kind of document; this is reported as not being a
        // workbook of this kind, with the description of what was found.
        if (contents.kind != WorkbookKind::Ods)
            throw Fault(Fault::Kind::NotWorkbook, contents.what);
        return readOdsSheet(zip);
    } catch (const Fault& f) {
        // Here the fault gains the file's name, which the code below this level does not know.
        throwWorkbookError(f, name);
    }
}

} // namespace jov
