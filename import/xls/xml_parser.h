#pragma once
// XML read in pieces with expat, safely: no external entity is ever loaded, and a document that declares
// entities (the "billion laughs" and its kin) is refused; where expat has it, its own limit on entity
// amplification stands behind that.

#include <cstdint>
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

// Reads a document whose many children of one kind (a worksheet's rows, the shared strings, a table's rows)
// follow one another, while it is inflated: the text before the first child and from the end of the children
// on goes to the head handler, through expat; the children, in pieces of about a megabyte that each begin with
// one, go each to a handler of its own as soon as the piece is whole, read by scanXmlPiece on threads of their
// own (on the caller's, where the process may use a single core). A document that is small, or whose children
// the head must read itself (headReady says no), is read by the head alone.
// finish is false when a piece could not be read so (a comment among the children, an element that groups some
// of them, anything that the scanner leaves to expat) or anything failed: the caller then reads the whole
// document with expat in one go, which gives the document's own error if it has one.
class XmlPieceParser {
public:
    using NewPiece = std::function<XmlHandler*(std::size_t index)>;
    // child: the children's start ("<row"); end: the first text after them ("</sheetData>"). newPiece is called
    // on the caller's thread for each piece, in order, and the handler it gives must live until finish.
    XmlPieceParser(XmlHandler& head, std::string part, std::string_view child, std::string_view end,
                   std::function<bool()> headReady, NewPiece newPiece);
    ~XmlPieceParser();
    XmlPieceParser(const XmlPieceParser&) = delete;
    XmlPieceParser& operator=(const XmlPieceParser&) = delete;
    void feed(std::string_view data);
    bool finish();
    // How many pieces went to handlers of their own.
    std::size_t pieces() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a document of this many bytes is read in pieces, and about how big a piece is (4 MB and 1 MB unless
// set). Tests and fuzz targets set them small, so that small documents are read in pieces too.
bool readInPieces(std::uint64_t bytes);
void setXmlPieces(std::size_t from, std::size_t pieceBytes);

// Feeds piece to a parser of its own as the content of an element that no handler knows.
void parseXmlPiece(XmlHandler& handler, const std::string& part, std::string_view piece);

// Whether a name or value (ended by a null) is the literal one: compared in place, byte by byte up to the
// first that differs, for the handlers that test every name of a document against a few.
template <std::size_t N> bool equalsLiteral(const char* name, const char (&literal)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != literal[i])
            return false;
    return true;
}

// The local part of a name: what follows the namespace separator or the prefix's colon.
const char* xmlLocalName(const char* name);
// The value of the attribute whose local name is local, or nullptr.
const char* xmlAttribute(const char** atts, std::string_view local);

} // namespace jov
