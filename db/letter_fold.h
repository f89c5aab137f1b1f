#pragma once
// The one table of letters that Unicode does not decompose into a base letter and a mark, and what
// each stands for when names and words are compared: ø is o, ß is ss, æ is ae. The word index, the
// words typed into a search, the bold marks and the duplicate names all fold by this table, so that
// "orsted" finds "Ørsted" wherever the program compares texts. Letters that do decompose (é, ü, å)
// lose their marks by the usual decomposition and are not listed. Plain C++, no Qt.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov {

struct FoldedLetter {
    std::string_view letter; // the letter in UTF-8
    std::string_view as;     // what it is read as, in the same case
};

// Every letter of the table, capitals included.
std::span<const FoldedLetter> foldedLetters();

// The text with every letter of the table replaced; all else, case included, as it was.
std::string foldLetters(std::string_view utf8);

// A folded text with, for each of its bytes and one past its end, the byte of the text it was
// folded from: to find the stretch of a stored text that a word of its folded text stands for.
struct FoldedText {
    std::string text;
    std::vector<std::size_t> origin;
};
FoldedText foldLettersMapped(std::string_view utf8);

// An SQL expression that folds the value of expr by the same table, built of the engine's own
// replace(), so that any program that reads or writes the file computes the same fold without a
// function of this program's. A value of ASCII alone (most texts, every number) is given back as it
// is, since the replacements are the costly part; any other is given as replace() gives it. Read as
// a text, the value is always the folded text. expr is an SQL expression the caller builds (a column
// name); it is evaluated more than once.
std::string foldLettersSql(std::string_view expr);

} // namespace jov
