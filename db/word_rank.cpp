#include "db/word_rank.h"

#include "db/database_error.h"
#include "db/letter_fold.h"
#include "db/sqlite_statement.h"
#include "db/utf8.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace jov {

namespace {

const std::string what = "Word index";

// Whether the eight bytes at p are all ASCII.
bool isAscii(const unsigned char* p) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, p, sizeof eight);
    return (eight & 0x8080808080808080ULL) == 0;
}

// Of eight bytes of ASCII at p, 0x80 in the place of each digit and letter, 0 in the others: each
// byte is told by the bit 0x80 of the byte's value minus (or taken from) a bound, which no byte
// borrows from its neighbour, since every byte is below 0x80.
std::uint64_t alnumBytes(const unsigned char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    std::uint64_t x = 0;
    std::memcpy(&x, p, sizeof x);
    const std::uint64_t digit = ((x | high) - ones * '0') & ((ones * (0x80 + '9')) - x);
    const std::uint64_t lower = x | (ones * 0x20); // a capital as its small letter
    const std::uint64_t letter = ((lower | high) - ones * 'a') & ((ones * (0x80 + 'z')) - lower);
    return (digit | letter) & high;
}

// How the engine's unicode61 tokenizer reads a character: it keeps it apart from words, begins or
// carries on a word with it, or only carries one on with it (a combining accent).
enum class Kind : unsigned char { Apart, Letter, Mark, Unknown };

// The characters whose kind is known without asking the engine at every text: ASCII and those below
// (the letters of the European alphabets and their neighbours, the quotes and dashes), as the engine
// itself sorts them, asked once in a run. In a text, which the index's view folds, a letter of
// db/letter_fold.h has the kind of the letters it stands for; the table's letters keep their kinds
// (ø and o are letters, ’ and ' keep words apart), so a fold changes no count, and a letter whose
// letters differ in kind is left to the engine.
constexpr std::pair<char32_t, char32_t> knownRanges[] = {{0x80, 0x800}, {0x1E00, 0x2100}};

std::string utf8Of(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}

struct Kinds {
    std::array<Kind, 128> ascii{};
    std::array<unsigned char, 128> asciiLetter{}; // 1 for a letter, 0 for what keeps words apart
    bool asciiAlone = true;                       // no character of ASCII is of another kind
    bool asciiAlnum = false;                      // the letters of ASCII are its digits and letters
    std::vector<Kind> stored;                     // a blob's, as it is
    std::vector<Kind> folded;                     // a text's, as the view folds it

    static std::size_t place(char32_t c) {
        std::size_t base = 0;
        for (const auto& [from, to] : knownRanges) {
            if (c >= from && c < to)
                return base + (c - from);
            base += to - from;
        }
        return SIZE_MAX;
    }
    Kind of(char32_t c, bool text) const {
        const std::size_t i = place(c);
        return i == SIZE_MAX ? Kind::Unknown : (text ? folded : stored)[i];
    }
};

// The engine's unicode61 tokenizer of one connection, which splits a text into words as the index's
// own tokenizer does before it cuts them to their stems (porter hands on every word it is given, one
// for one).
class WordCounter {
public:
    explicit WordCounter(fts5_api* fts) {
        void* context = nullptr;
        const char* arguments[] = {"remove_diacritics", "2"};
        if (fts->xFindTokenizer(fts, "unicode61", &context, &api_) != SQLITE_OK ||
            api_.xCreate(context, arguments, 2, &tokenizer_) != SQLITE_OK)
            throw DatabaseError(what, SQLITE_ERROR, "the engine has no unicode61 tokenizer");
    }
    ~WordCounter() { api_.xDelete(tokenizer_); }
    WordCounter(const WordCounter&) = delete;
    WordCounter& operator=(const WordCounter&) = delete;

    // The words of a value as the index counts them: it reads the value as text through its view,
    // which folds a text (not a blob) by db/letter_fold.h; -1 when the engine fails. The text is read
    // character by character as the engine reads it; a character of unknown kind, or bytes that are
    // no well-formed character, leave the whole text to the engine.
    int count(sqlite3_value* value) {
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL)
            return 0;
        const auto* text = sqlite3_value_text(value);
        const int size = sqlite3_value_bytes(value);
        if (!text)
            return -1;
        const Kinds& kinds = known();
        if (!kinds.asciiAlone)
            return engineCount(reinterpret_cast<const char*>(text), size, type == SQLITE_TEXT);
        int words = 0;
        unsigned inWord = 0;
        for (int i = 0; i < size;) {
            // Most texts are ASCII alone: eight bytes at a time, a word beginning where a letter
            // follows what is none.
            if (i + 8 <= size && isAscii(text + i)) {
                if (kinds.asciiAlnum) {
                    const std::uint64_t letters = alnumBytes(text + i);
                    const std::uint64_t starts = letters & ~((letters << 8) | (inWord << 7));
                    words += static_cast<int>((((starts >> 7) * 0x0101010101010101ULL) >> 56));
                    inWord = static_cast<unsigned>(letters >> 63);
                } else {
                    unsigned letters = 0;
                    for (int k = 0; k < 8; ++k)
                        letters |= static_cast<unsigned>(kinds.asciiLetter[text[i + k]]) << k;
                    words += std::popcount(letters & ~((letters << 1) | inWord));
                    inWord = letters >> 7;
                }
                i += 8;
                continue;
            }
            const unsigned char c = text[i++];
            if (c < 0x80) {
                const unsigned letter = kinds.asciiLetter[c];
                words += static_cast<int>(letter & ~inWord);
                inWord = letter;
                continue;
            }
            Kind kind = Kind::Unknown;
            if (c >= 0xC0 && c < 0xF0) {
                const int length = c < 0xE0 ? 2 : 3;
                char32_t code = c & (c < 0xE0 ? 0x1F : 0x0F);
                int read = 1;
                while (i < size && (text[i] & 0xC0) == 0x80 && read < 4) {
                    code = (code << 6) | (text[i++] & 0x3F);
                    ++read;
                }
                if (read == length && !(i < size && (text[i] & 0xC0) == 0x80))
                    kind = kinds.of(code, type == SQLITE_TEXT);
            }
            switch (kind) {
            case Kind::Letter:
                words += inWord ? 0 : 1;
                inWord = 1;
                break;
            case Kind::Apart:
                inWord = 0;
                break;
            case Kind::Mark:
                break;
            case Kind::Unknown:
                return engineCount(reinterpret_cast<const char*>(text), size, type == SQLITE_TEXT);
            }
        }
        return words;
    }

private:
    int engineCount(const char* text, int size, bool fold) {
        if (fold) {
            const std::string folded = foldLetters(std::string_view(text, static_cast<std::size_t>(size)));
            return engineCount(folded.data(), static_cast<int>(folded.size()), false);
        }
        int words = 0;
        const auto counted = [](void* self, int flags, const char*, int, int, int) {
            if (!(flags & FTS5_TOKEN_COLOCATED))
                ++*static_cast<int*>(self);
            return SQLITE_OK;
        };
        if (api_.xTokenize(tokenizer_, &words, FTS5_TOKENIZE_AUX, text, size, counted) != SQLITE_OK)
            return -1;
        return words;
    }

    Kind kindOf(const std::string& character) {
        const std::string around = "a" + character + "a";
        const int alone = engineCount(character.data(), static_cast<int>(character.size()), false);
        const int between = engineCount(around.data(), static_cast<int>(around.size()), false);
        return alone == 1 && between == 1   ? Kind::Letter
               : alone == 0 && between == 1 ? Kind::Mark
               : alone == 0 && between == 2 ? Kind::Apart
                                            : Kind::Unknown;
    }

    // Asked of the engine once in a run: every connection has the same engine.
    const Kinds& known() {
        static const Kinds kinds = [this] {
            Kinds k;
            for (char32_t c = 0; c < 128; ++c) {
                k.ascii[c] = kindOf(std::string(1, static_cast<char>(c)));
                k.asciiLetter[c] = k.ascii[c] == Kind::Letter ? 1 : 0;
                k.asciiAlone = k.asciiAlone && (k.ascii[c] == Kind::Letter || k.ascii[c] == Kind::Apart);
            }
            // Eight bytes at a time are read as numbers whose first byte is the lowest.
            k.asciiAlnum = std::endian::native == std::endian::little;
            for (char32_t c = 0; c < 128; ++c) {
                const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                k.asciiAlnum = k.asciiAlnum && k.asciiLetter[c] == (alnum ? 1 : 0);
            }
            for (const auto& [from, to] : knownRanges)
                for (char32_t c = from; c < to; ++c)
                    k.stored.push_back(kindOf(utf8Of(c)));
            k.folded = k.stored;
            for (const FoldedLetter& f : foldedLetters()) {
                const std::u32string letter = codesOf(f.letter);
                if (letter.size() != 1 || Kinds::place(letter[0]) == SIZE_MAX)
                    continue;
                // The letters it stands for, all of one kind, or the engine counts such texts.
                Kind as = k.ascii[static_cast<unsigned char>(f.as.front())];
                for (char a : f.as)
                    if (k.ascii[static_cast<unsigned char>(a)] != as)
                        as = Kind::Unknown;
                k.folded[Kinds::place(letter[0])] = as;
            }
            return k;
        }();
        return kinds;
    }

    static std::u32string codesOf(std::string_view utf8) {
        std::u32string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = n == 1 ? b : b & (0x7F >> n);
            for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
                c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            out += c;
            i += n;
        }
        return out;
    }

    fts5_tokenizer api_{};
    Fts5Tokenizer* tokenizer_ = nullptr;
};

// The figures of one query that bm25 works out once: the average words of a line and the weight of
// each phrase by how few lines hold it; and, for the row at hand, the phrases' weighted matches.
// The blob jovapp_hits gives is the average, then for each phrase its weight and its matches.
struct QueryFigures {
    std::vector<double> blob;
};

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* rows) {
    ++*static_cast<sqlite3_int64*>(rows);
    return SQLITE_OK;
}

// As the engine's bm25 gathers them, call for call, so that the rank is the same to the last bit.
int queryFigures(const Fts5ExtensionApi* api, Fts5Context* fts, QueryFigures*& out) {
    out = static_cast<QueryFigures*>(api->xGetAuxdata(fts, 0));
    if (out)
        return SQLITE_OK;
    auto figures = std::make_unique<QueryFigures>();
    const int phrases = api->xPhraseCount(fts);
    figures->blob.assign(1 + 2 * static_cast<std::size_t>(phrases), 0.0);
    sqlite3_int64 rows = 0, words = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &words);
    if (rc == SQLITE_OK)
        figures->blob[0] = static_cast<double>(words) / static_cast<double>(rows);
    for (int i = 0; rc == SQLITE_OK && i < phrases; ++i) {
        sqlite3_int64 holding = 0;
        rc = api->xQueryPhrase(fts, i, &holding, countRow);
        if (rc == SQLITE_OK) {
            double idf = std::log((rows - holding + 0.5) / (holding + 0.5));
            if (idf <= 0.0)
                idf = 1e-6;
            figures->blob[1 + 2 * static_cast<std::size_t>(i)] = idf;
        }
    }
    // The engine's bm25 reads every row's texts through the index's view; this reads the first row's,
    // so that a view that another program dropped or broke fails the query as it did.
    const char* text = nullptr;
    int size = 0;
    if (rc == SQLITE_OK)
        rc = api->xColumnText(fts, 0, &text, &size);
    if (rc != SQLITE_OK)
        return rc;
    rc = api->xSetAuxdata(fts, figures.get(), [](void* p) { delete static_cast<QueryFigures*>(p); });
    if (rc == SQLITE_OK)
        out = figures.release();
    return rc;
}

void hits(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int weights,
          sqlite3_value** weight) {
    QueryFigures* figures = nullptr;
    int rc = queryFigures(api, fts, figures);
    int instances = 0;
    if (rc == SQLITE_OK) {
        for (std::size_t i = 2; i < figures->blob.size(); i += 2)
            figures->blob[i] = 0.0;
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK)
            figures->blob[2 + 2 * static_cast<std::size_t>(phrase)] +=
                weights > column ? sqlite3_value_double(weight[column]) : 1.0;
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    sqlite3_result_blob(context, figures->blob.data(), static_cast<int>(figures->blob.size() * sizeof(double)),
                        SQLITE_TRANSIENT);
}

void rank(sqlite3_context* context, int arguments, sqlite3_value** argument) {
    if (arguments < 1 || sqlite3_value_type(argument[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int bytes = sqlite3_value_bytes(argument[0]);
    const void* blob = sqlite3_value_blob(argument[0]);
    if (sqlite3_value_type(argument[0]) != SQLITE_BLOB || bytes < 8 || bytes % 16 != 8 || !blob) {
        sqlite3_result_error(context, "jovapp_rank: the first argument is not what jovapp_hits gives", -1);
        return;
    }
    const auto figure = [blob](std::size_t i) {
        double d = 0.0;
        std::memcpy(&d, static_cast<const char*>(blob) + i * sizeof(double), sizeof(double));
        return d;
    };
    auto& counter = *static_cast<WordCounter*>(sqlite3_user_data(context));
    int words = 0;
    for (int i = 1; i < arguments; ++i) {
        const int n = counter.count(argument[i]);
        if (n < 0) {
            sqlite3_result_error_nomem(context);
            return;
        }
        words += n;
    }
    // bm25's own constants and sum, term for term.
    const double k1 = 1.2;
    const double b = 0.75;
    const double D = static_cast<double>(words);
    const double avgdl = figure(0);
    double score = 0.0;
    for (std::size_t i = 1; i + 1 < static_cast<std::size_t>(bytes) / sizeof(double); i += 2) {
        const double idf = figure(i), freq = figure(i + 1);
        score += idf * ((freq * (k1 + 1.0)) / (freq + k1 * (1 - b + b * D / avgdl)));
    }
    sqlite3_result_int64(context, rankKey(-1.0 * score));
}

} // namespace

// The bits of a real, those of a negative one turned over, so that the integers sort as the reals.
std::int64_t rankKey(double rank) {
    std::int64_t bits = 0;
    std::memcpy(&bits, &rank, sizeof bits);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

double rankOfKey(std::int64_t key) {
    const std::int64_t bits = key < 0 ? key ^ INT64_MAX : key;
    double rank = 0.0;
    std::memcpy(&rank, &bits, sizeof rank);
    return rank;
}

namespace {

// Null where the fold leaves the value as it is (most values: no text, or a text of ASCII alone),
// so that no copy of it is made; the folded text else.
void folded(sqlite3_context* context, int, sqlite3_value** argument) {
    sqlite3_value* value = argument[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    int i = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (i + 8 <= size && isAscii(bytes + i))
        i += 8;
    while (i < size && bytes[i] < 0x80)
        ++i;
    if (i == size)
        return;
    const std::string_view original(text, static_cast<std::size_t>(size));
    const std::string changed = foldLetters(original);
    if (changed != original)
        sqlite3_result_text64(context, changed.data(), changed.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

fts5_api* ftsOf(sqlite3* db) {
    fts5_api* fts = nullptr;
    Statement st;
    if (sqlite3_prepare_v2(db, "select fts5(?1)", -1, &st.p, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(st.p, 1, &fts, "fts5_api_ptr", nullptr);
        sqlite3_step(st.p);
    }
    return fts;
}

} // namespace

void registerWordRank(sqlite3* db) {
    fts5_api* fts = ftsOf(db);
    if (!fts)
        return;
    auto counter = std::make_unique<WordCounter>(fts);
    // Nothing in a file may be made to depend on them: other programs do not have them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    int rc = sqlite3_create_function_v2(db, "jovapp_rank", -1, flags, counter.get(), rank, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "jovapp_folded", 1, flags, nullptr, folded, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // The auxiliary function owns the counter, which the engine deletes with the connection.
        rc = fts->xCreateFunction(fts, "jovapp_hits", counter.get(), hits,
                                  [](void* p) { delete static_cast<WordCounter*>(p); });
        if (rc == SQLITE_OK)
            counter.release();
        else
            sqlite3_create_function_v2(db, "jovapp_rank", -1, flags, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        throw DatabaseError(what, rc,
                            std::string("the rank of the word index cannot be set up: ") + sqlite3_errstr(rc));
}

std::string wordIndexFolded(std::string_view expr) {
    const std::string e(expr);
    return "coalesce(jovapp_folded(" + e + "), " + e + ")";
}

std::string wordIndexRankOf(std::string_view hits, std::string_view texts) {
    return "jovapp_rank(" + std::string(hits) + ", " + std::string(texts) + ")";
}

} // namespace jov
