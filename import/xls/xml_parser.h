#pragma once
// XML read in pieces with expat, safely: no external entity is ever loaded, and a document that declares
// entities (the "billion laughs" and its kin) is refused; where expat has it, its own limit on entity
// amplification stands behind that.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov {

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // atts: name, value, name, value ..., then a null.
    virtual void start(const char* name, const char** atts) = 0;
    virtual void end(const char* name) = 0;
    virtual void text(const char* s, int len) = 0;
};

// Element and attribute names: with namespaces, the namespace's name and the local name separated by
// xmlNamespaceSeparator; without, the names as written ("x:c" stays "x:c").
inline constexpr char xmlNamespaceSeparator = '\x1F';

class XmlParser {
public:
    // part names the document in error texts.
    XmlParser(XmlHandler& handler, std::string part, bool namespaces);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;
    // Throws xls::Fault: Damaged for XML that is not well formed, Unsafe for entity declarations; and whatever
    // a handler threw, once expat has stopped.
    void feed(std::string_view piece);
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A document whose many children of one kind (a worksheet's rows, the shared strings) can be read in pieces at
// once, each piece by a parser of its own: the text before the first child, the children in pieces that each
// begin with one, and the text from the end of the children on. Nothing when the document has too few bytes of
// such children to be worth it. A piece that does not parse on its own (a comment that holds a tag, an element
// that groups some of the children) is the caller's sign to read the whole document in one go instead.
struct XmlPieces {
    std::string_view prologue;
    std::vector<std::string_view> pieces;
    std::string_view epilogue;
};
// child: the children's start ("<row"); end: the first text after them ("</sheetData>").
std::optional<XmlPieces> splitXml(std::string_view xml, std::string_view child, std::string_view end);

// From which size of the children on a document is read in pieces, and about how big a piece is (4 MB and 2 MB
// unless set). Tests and fuzz targets set them small, so that small documents are read in pieces too.
void setXmlPieces(std::size_t from, std::size_t pieceBytes);

// Feeds piece to a parser of its own as the content of an element that no handler knows.
void parseXmlPiece(XmlHandler& handler, const std::string& part, std::string_view piece);

// Runs work(0) to work(n - 1), each on a thread of its own; false when any of them threw.
bool runInParallel(std::size_t n, const std::function<void(std::size_t)>& work);

// The local part of a name: what follows the namespace separator or the prefix's colon.
const char* xmlLocalName(const char* name);
// The value of the attribute whose local name is local, or nullptr.
const char* xmlAttribute(const char** atts, std::string_view local);

} // namespace jov
