#pragma once
// XML read in pieces with expat, safely: no external entity is ever loaded, and a document that declares
// entities (the "billion laughs" and its kin) is refused; where expat has it, its own limit on entity
// amplification stands behind that.

#include <memory>
#include <string>
#include <string_view>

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

// The local part of a name: what follows the namespace separator or the prefix's colon.
const char* xmlLocalName(const char* name);
// The value of the attribute whose local name is local, or nullptr.
const char* xmlAttribute(const char** atts, std::string_view local);

} // namespace jov
