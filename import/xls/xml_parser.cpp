#include "import/xls/xml_parser.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
// Debian's expat is built with DTD support; its header declares the amplification limit only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "import/xls/cfb.h"
#include "import/xls/xml_scanner.h"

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

std::atomic<std::size_t> piecesFrom{std::size_t(4) << 20};
std::atomic<std::size_t> pieceBytes{std::size_t(1) << 20};

bool endsName(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// The first start of child at or after from; npos when there is none.
std::size_t findChild(std::string_view xml, std::string_view child, std::size_t from) {
    for (;;) {
        const std::size_t at = xml.find(child, from);
        if (at == std::string_view::npos || at + child.size() >= xml.size())
            return std::string_view::npos;
        if (endsName(xml[at + child.size()]))
            return at;
        from = at + 1;
    }
}

// Where text occurs in s from from on. Blocks of 16 places are tested at once for text's first and last bytes,
// and only the places where both fall compared: several times faster on XML than the C library's memmem.
std::size_t findText(std::string_view s, std::string_view text, std::size_t from) {
    const std::size_t m = text.size();
    if (m == 0 || from >= s.size() || s.size() - from < m)
        return std::string_view::npos;
    const char* p = s.data();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(text[0]);
    const __m128i last = _mm_set1_epi8(text[m - 1]);
    for (; i + 16 + m - 1 <= s.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1));
        auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + unsigned(__builtin_ctz(mask));
            if (std::memcmp(p + at, text.data(), m) == 0)
                return at;
        }
    }
#endif
    const void* at = memmem(p + i, s.size() - i, text.data(), m);
    return at ? std::size_t(static_cast<const char*>(at) - p) : std::string_view::npos;
}

// The threads that read pieces: as many as the cores this process may run on, at most 8, and none beside the
// one that inflates when it has a single core.
unsigned readerThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int n =
        sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
    return n <= 1 ? 0 : std::min(unsigned(n), 8u);
}

} // namespace

bool readInPieces(std::uint64_t bytes) {
    return bytes >= piecesFrom;
}

void setXmlPieces(std::size_t from, std::size_t bytes) {
    piecesFrom = from;
    pieceBytes = std::max<std::size_t>(bytes, 1);
}

void parseXmlPiece(XmlHandler& handler, const std::string& part, std::string_view piece) {
    XmlParser parser(handler, part, false);
    parser.feed("<piece>");
    parser.feed(piece);
    parser.feed("</piece>");
    parser.finish();
}

struct XmlPieceParser::State {
    enum class Stage { Prologue, Children, Epilogue, Alone, Failed };
    XmlParser head;
    std::string part, child, end;
    std::function<bool()> headReady;
    NewPiece newPiece;
    Stage stage = Stage::Prologue;
    std::string buffer;          // what is inflated but not yet handed on
    std::size_t searched = 0;    // how far buffer was searched for end
    std::size_t cutSearched = 0; // and for a child to cut it at
    std::size_t pieceSize = pieceBytes;
    std::size_t count = 0;
    unsigned threadsWanted = readerThreads();

    // The pieces waiting for a thread, the threads, and the buffers of pieces read, to be filled again.
    std::mutex mutex;
    std::condition_variable ready, drained;
    std::deque<std::pair<XmlHandler*, std::string>> queue;
    std::vector<std::thread> threads;
    std::vector<std::string> spare;
    bool closed = false;
    std::atomic<bool> failed{false};

    State(XmlHandler& h, std::string p, std::string_view c, std::string_view e, std::function<bool()> r, NewPiece n)
        : head(h, p, false), part(std::move(p)), child(c), end(e), headReady(std::move(r)), newPiece(std::move(n)) {}

    void work() {
        for (;;) {
            std::pair<XmlHandler*, std::string> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return closed || !queue.empty(); });
                if (queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            drained.notify_one();
            read(*job.first, job.second);
            job.second.clear();
            std::lock_guard<std::mutex> lock(mutex);
            spare.push_back(std::move(job.second));
        }
    }

    void read(XmlHandler& h, std::string& piece) {
        try {
            if (!failed && !scanXmlPiece(h, piece.data(), piece.size()))
                failed = true;
        } catch (...) {
            failed = true;
        }
    }

    // A buffer for the next piece: one already used, whose memory is in place, or a new one.
    std::string freshBuffer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!spare.empty()) {
                std::string b = std::move(spare.back());
                spare.pop_back();
                return b;
            }
        }
        // A piece is cut at the first child after pieceSize, some way into the last block inflated.
        std::string b;
        b.reserve(pieceSize + (std::size_t(1) << 17));
        return b;
    }

    void dispatch(std::string piece) {
        XmlHandler* h = newPiece(count++);
        if (threadsWanted == 0) {
            // A single core: each piece is read as soon as it is cut, and its buffer filled again.
            read(*h, piece);
            piece.clear();
            spare.push_back(std::move(piece));
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            queue.emplace_back(h, std::move(piece));
            ready.notify_one();
            // The inflating waits while the threads have plenty to read: what is inflated stays within a piece
            // or two a thread, whose buffers come back to be filled again.
            if (!threads.empty())
                drained.wait(lock, [&] { return queue.size() <= threads.size(); });
        }
        if (threads.size() < threadsWanted && threads.size() < count) {
            try {
                threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No more threads: the ones there, or this one at the end, read the pieces.
            }
        }
    }

    // Waits for the pieces to be read; what no thread took, this one reads.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        ready.notify_all();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
        work();
    }

    // Hands on what the buffer holds; at the end of the document, the rest.
    void advance(bool last) {
        if (stage == Stage::Prologue) {
            const std::size_t at = findChild(buffer, child, 0);
            if (at == std::string::npos) {
                // Keep only what may be the start of a child cut in two.
                const std::size_t keep = last ? 0 : std::min(buffer.size(), child.size());
                head.feed(std::string_view(buffer).substr(0, buffer.size() - keep));
                buffer.erase(0, buffer.size() - keep);
                return;
            }
            head.feed(std::string_view(buffer).substr(0, at));
            buffer.erase(0, at);
            stage = headReady() ? Stage::Children : Stage::Alone;
        }
        if (stage == Stage::Alone) {
            head.feed(buffer);
            buffer.clear();
            return;
        }
        while (stage == Stage::Children) {
            const std::size_t e = findText(buffer, end, searched > end.size() ? searched - end.size() : 0);
            searched = buffer.size();
            const std::size_t limit = e == std::string::npos ? buffer.size() : e;
            // A small document, whole before its first piece would be cut: the head reads it.
            if (count == 0 && (e != std::string::npos || last) && limit < 2 * pieceSize) {
                stage = Stage::Alone;
                head.feed(buffer);
                buffer.clear();
                return;
            }
            // The first piece is cut once the document has proved big; the others as soon as they are whole. What
            // was looked at for a child is not looked at again: a child may be far off.
            std::size_t cut = std::string::npos;
            if (limit > pieceSize && (count > 0 || limit > 2 * pieceSize)) {
                const std::size_t from =
                    std::max(pieceSize, cutSearched > child.size() ? cutSearched - child.size() : 0);
                cut = findChild(std::string_view(buffer).substr(0, limit), child, from);
                cutSearched = limit;
            }
            if (cut != std::string::npos) {
                cutSearched = 0;
                // The piece takes the buffer, and the next buffer gets only what follows the cut.
                std::string piece = std::move(buffer);
                buffer = freshBuffer();
                buffer.append(piece, cut, std::string::npos);
                piece.resize(cut);
                dispatch(std::move(piece));
                searched = searched > cut ? searched - cut : 0;
                continue;
            }
            if (e == std::string::npos && !last)
                return; // more to come
            if (limit > 0)
                dispatch(buffer.substr(0, limit));
            buffer.erase(0, limit);
            stage = Stage::Epilogue;
        }
        if (stage == Stage::Epilogue) {
            head.feed(buffer);
            buffer.clear();
        }
    }
};

XmlPieceParser::XmlPieceParser(XmlHandler& head, std::string part, std::string_view child, std::string_view end,
                               std::function<bool()> headReady, NewPiece newPiece)
    : state_(std::make_unique<State>(head, std::move(part), child, end, std::move(headReady), std::move(newPiece))) {}

XmlPieceParser::~XmlPieceParser() {
    state_->failed = true; // unless finished: the pieces left are not worth reading
    state_->stop();
}

void XmlPieceParser::feed(std::string_view data) {
    State& s = *state_;
    if (s.stage == State::Stage::Failed || s.failed)
        return;
    s.buffer.append(data);
    try {
        s.advance(false);
    } catch (const xls::Fault&) {
        s.stage = State::Stage::Failed;
    }
}

bool XmlPieceParser::finish() {
    State& s = *state_;
    bool ok = s.stage != State::Stage::Failed;
    if (ok) {
        try {
            s.advance(true);
            s.head.finish();
        } catch (const xls::Fault&) {
            ok = false;
        }
    }
    s.stop();
    return ok && !s.failed;
}

std::size_t XmlPieceParser::pieces() const {
    return state_->count;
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
