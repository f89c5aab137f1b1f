#include "import/xls/xml_parser.h"

#include <cstring>
#include <exception>
// Debian's expat is built with DTD support; its header declares the amplification limit only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include "import/xls/cfb.h"

namespace jov {

struct XmlParser::State {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    std::string part;
    std::exception_ptr failure;

    // A handler's exception must not cross expat's C frames: it is kept and the parse stopped.
    template <class F> static void guarded(void* data, F&& f) {
        auto* s = static_cast<State*>(data);
        if (s->failure)
            return;
        try {
            f(*s);
        } catch (...) {
            s->failure = std::current_exception();
            XML_StopParser(s->parser, XML_FALSE);
        }
    }
    static void onStart(void* data, const XML_Char* name, const XML_Char** atts) {
        guarded(data, [&](State& s) { s.handler->start(name, atts); });
    }
    static void onEnd(void* data, const XML_Char* name) {
        guarded(data, [&](State& s) { s.handler->end(name); });
    }
    static void onText(void* data, const XML_Char* text, int len) {
        guarded(data, [&](State& s) { s.handler->text(text, len); });
    }
    static void onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*) {
        guarded(data, [](State& s) {
            throw xls::Fault(xls::Fault::Kind::Unsafe,
                             "its part \"" + s.part + "\" declares XML entities, which no workbook does");
        });
    }

    void check(XML_Status status) {
        if (failure)
            std::rethrow_exception(failure);
        if (status != XML_STATUS_OK) {
            const XML_Error code = XML_GetErrorCode(parser);
#ifdef XML_ERROR_AMPLIFICATION_LIMIT_BREACH
            if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH)
                throw xls::Fault(xls::Fault::Kind::Unsafe,
                                 "its part \"" + part + "\" expands its XML entities far beyond its size");
#endif
            xls::damaged("its part \"" + part + "\" is not well-formed XML (" + XML_ErrorString(code) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser)) + ")");
        }
    }
};

XmlParser::XmlParser(XmlHandler& handler, std::string part, bool namespaces) : state_(std::make_unique<State>()) {
    state_->handler = &handler;
    state_->part = std::move(part);
    state_->parser = namespaces ? XML_ParserCreateNS(nullptr, xmlNamespaceSeparator) : XML_ParserCreate(nullptr);
    if (!state_->parser)
        throw std::bad_alloc();
    XML_Parser p = state_->parser;
    XML_SetUserData(p, state_.get());
    XML_SetElementHandler(p, State::onStart, State::onEnd);
    XML_SetCharacterDataHandler(p, State::onText);
    XML_SetEntityDeclHandler(p, State::onEntity);
    // No external entity or DTD is ever fetched: no handler for them, and parameter entities are not parsed.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 20.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 1 << 20);
#endif
}

XmlParser::~XmlParser() {
    XML_ParserFree(state_->parser);
}

void XmlParser::feed(std::string_view piece) {
    while (!piece.empty()) {
        // expat takes an int length.
        const std::size_t n = std::min<std::size_t>(piece.size(), 1 << 30);
        state_->check(XML_Parse(state_->parser, piece.data(), int(n), XML_FALSE));
        piece.remove_prefix(n);
    }
}

void XmlParser::finish() {
    state_->check(XML_Parse(state_->parser, nullptr, 0, XML_TRUE));
}

const char* xmlLocalName(const char* name) {
    const char* local = name;
    for (const char* p = name; *p; ++p)
        if (*p == xmlNamespaceSeparator || *p == ':')
            local = p + 1;
    return local;
}

const char* xmlAttribute(const char** atts, std::string_view local) {
    for (; *atts; atts += 2)
        if (local == xmlLocalName(atts[0]))
            return atts[1];
    return nullptr;
}

} // namespace jov
