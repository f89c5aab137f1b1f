#include "import/xls/xml_parser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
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

namespace {

// Pieces are read in parallel from this size of the children on, some 2 MB to a piece.
std::atomic<std::size_t> parallelFrom{std::size_t(4) << 20};
std::atomic<std::size_t> pieceBytes{std::size_t(2) << 20};

bool endsName(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// The next start of child at or after from, before limit; npos when there is none.
std::size_t findChild(std::string_view xml, std::string_view child, std::size_t from, std::size_t limit) {
    while (from < limit) {
        const std::size_t at = xml.find(child, from);
        if (at == std::string_view::npos || at >= limit)
            return std::string_view::npos;
        if (at + child.size() < xml.size() && endsName(xml[at + child.size()]))
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

unsigned readerThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : std::min(n, 8u);
}

} // namespace

void setXmlPieces(std::size_t from, std::size_t bytes) {
    parallelFrom = from;
    pieceBytes = std::max<std::size_t>(bytes, 1);
}

std::optional<XmlPieces> splitXml(std::string_view xml, std::string_view child, std::string_view end) {
    const unsigned threads = readerThreads();
    if ((threads < 2 && parallelFrom > 0) || xml.size() < parallelFrom)
        return std::nullopt;
    const std::size_t first = findChild(xml, child, 0, xml.size());
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t last = xml.find(end, first);
    if (last == std::string_view::npos || last - first < parallelFrom)
        return std::nullopt;
    XmlPieces out;
    out.prologue = xml.substr(0, first);
    out.epilogue = xml.substr(last);
    const std::size_t count = std::max<std::size_t>(
        1, std::min<std::size_t>(std::max<std::size_t>(threads, (last - first) / pieceBytes), 64));
    const std::size_t step = (last - first) / count;
    std::size_t begin = first;
    for (std::size_t i = 1; i < count && begin < last; ++i) {
        const std::size_t next = findChild(xml, child, std::max(begin + 1, first + i * step), last);
        if (next == std::string_view::npos)
            break;
        out.pieces.push_back(xml.substr(begin, next - begin));
        begin = next;
    }
    out.pieces.push_back(xml.substr(begin, last - begin));
    return out;
}

void parseXmlPiece(XmlHandler& handler, const std::string& part, std::string_view piece) {
    XmlParser parser(handler, part, false);
    parser.feed("<piece>");
    parser.feed(piece);
    parser.feed("</piece>");
    parser.finish();
}

bool runInParallel(std::size_t n, const std::function<void(std::size_t)>& work) {
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < n && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t count = std::min<std::size_t>(readerThreads(), n);
    for (std::size_t t = 1; t < count; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // no more threads: the ones there do the work
        }
    }
    worker();
    for (std::thread& t : threads)
        t.join();
    return !failed;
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
