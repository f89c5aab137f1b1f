/*
 * Turns typed text into a match expression in two stages: a scan cuts the text into pieces, each
 * reduced to the index's own words, then each piece is quoted and the pieces are joined with
 * operators. Only words that the index's own splitter returned go inside the quotes, so typed
 * operators have no effect.
 */
#include "query/words_match.h"

#include "db/word_index.h"

#include <vector>

namespace jov::query {

namespace {

bool isBlank(char c) {
    // Without the cast, the bytes of an accented UTF-8 letter would be negative where char is
    // signed, and would count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// A piece as one quoted phrase of the index's words. The index's words hold no double quote, but
// one would be doubled.
std::string phrase(const WordsPiece& piece) {
    const std::vector<std::string>& tokens = piece.words;
    std::string out = "\"";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i)
            out += ' ';
        for (char c : tokens[i]) {
            if (c == '"')
                out += '"';
            out += c;
        }
    }
    out += '"';
    if (piece.prefix)
        out += '*';
    return out;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    // An empty result marks the first piece; this works because a phrase holds at least its two
    // quotes.
    for (const std::string& p : pieces)
        out.append(out.empty() ? "" : separator).append(p);
    return out;
}

} // namespace

std::vector<WordsPiece> wordsPieces(std::string_view typed) {
    std::vector<WordsPiece> pieces;
    std::size_t i = 0;
    const std::size_t n = typed.size();
    while (i < n) {
        if (isBlank(typed[i])) {
            ++i;
            continue;
        }
        // A dash counts only where a piece starts: a-b is scanned as one piece.
        const bool exclude = typed[i] == '-';
        if (exclude)
            ++i;
        std::string_view text;
        bool prefix = false;
        if (i < n && typed[i] == '"') {
            const std::size_t close = typed.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? n : close;
            text = typed.substr(i + 1, end - i - 1);
            i = end == n ? n : end + 1;
            while (i < n && typed[i] == '*') {
                prefix = true;
                ++i;
            }
        } else {
            const std::size_t start = i;
            while (i < n && !isBlank(typed[i]) && typed[i] != '"')
                ++i;
            text = typed.substr(start, i - start);
            while (!text.empty() && text.back() == '*') {
                prefix = true;
                text.remove_suffix(1);
            }
        }
        if (std::vector<std::string> words = wordIndexTokens(text, prefix); !words.empty())
            pieces.push_back({std::move(words), prefix, exclude});
    }
    return pieces;
}

WordsMatch wordsMatch(std::string_view typed) {
    std::vector<std::string> wanted, excluded;
    for (const WordsPiece& piece : wordsPieces(typed))
        (piece.excluded ? excluded : wanted).push_back(phrase(piece));
    WordsMatch m;
    if (wanted.empty()) {
        m.expression = joined(excluded, " OR ");
        m.excludedOnly = !excluded.empty();
    } else if (excluded.empty()) {
        m.expression = joined(wanted, " ");
    } else {
        // OR makes one excluded piece enough to drop a line: dog -"big cat"* gives ("dog") NOT
        // ("big cat"*).
        m.expression = "(" + joined(wanted, " ") + ") NOT (" + joined(excluded, " OR ") + ")";
    }
    return m;
}

} // namespace jov::query
