#pragma once
// How two names of authors (or two subjects) are compared: each name read as its parts, and the
// tier at which two of them are one. Plain functions, without a window or a file; QtCore serves
// the Unicode decomposition and the case of letters outside ASCII.
//
// Every comparison starts from the letters of a name as db/letter_fold.h reads them (ø is o, ß is
// ss, æ is ae), decomposed with their marks dropped (é is e, ü is u), in small letters.
//
// Authors. A name is read as a surname with its particles ("van der Meer", "McAllister",
// "O'Rourke" are one surname each), given names and initials, and a generation tag (Jr, Sr, II,
// III, IV), once titles (Dr, Cdr, Mrs, Prof …) and honours (RN, MBE …) are dropped. It may be
// written "Surname, Given", "Surname Initials" or "Given Surname". Two names are
//   1. one name: their folds are equal, or they hold the same words in another order;
//   2. surely one person: the same surname ("ue", "oe", "ae" counting as ü, ö, ä; Mac as Mc), the
//      same tag, and given names that agree place by place: equal, or an initial that begins the
//      other's name ("E.T." / "Edwin T."); one may have more initials at the end, never more names;
//   3. perhaps one person: as 2, but the surnames alike (Jaro–Winkler at least 0.93, or one slip in
//      surnames of 6 letters or more), or a given name that is the other's nickname or a variant of
//      its spelling ("Bill" / "William", "Philip" / "Phillip", "Micheal" / "Michael"), or a tag
//      "Sr" against none.
// Different given names ("Paul" / "Paula"), different initials in one place, a full given name
// against none, and different tags ("Jr" / none) are never one person.
//
// Subjects. Two subjects are one name when their folds are equal; surely one when they are equal
// word by word once a plural "s", "es" or "ies" (as "y") and an "-ing" ending are dropped
// ("Boilers" / "Boiler", "Gearing" / "Gears"); perhaps one when one slip apart and 8 letters or
// longer. Subjects whose numbers differ ("Valve gear, repair 2" / "… 4", "Part 1" / "Part") are
// never one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jov::maintain {

// The fold of a name, as the list of duplicates has always compared names: decomposed, marks and
// the table's letters folded, small letters, a name with exactly one comma turned round
// ("Haywood, R.R." -> "R.R. Haywood"), '.' and '-' dropped, every blank removed (UTF-8 in and out).
std::string foldName(std::string_view name);

// The edit distance (insert, delete, replace one character) between two texts of characters, or
// limit + 1 when it is larger than limit.
int boundedEditDistance(std::u32string_view a, std::u32string_view b, int limit);
// The same with two neighbours swapped counted as one slip ("Rushwroth" / "Rushworth").
int boundedSlipDistance(std::u32string_view a, std::u32string_view b, int limit);
// The Jaro–Winkler likeness of two texts, from 0 to 1 (a common beginning of up to 4 characters
// weighing 0.1 each).
double jaroWinkler(std::u32string_view a, std::u32string_view b);

struct GivenName {
    std::string text;     // small letters, an abbreviation written out ("Wm." is "william")
    bool initial = false; // an initial, or a shortening ("Th."), that stands for any name it begins
    std::string umlauts;  // text with "ue", "oe" and "ae" read as ü, ö and ä ("juergen" is "jurgen")
};

struct AuthorName {
    std::string fold;               // foldName
    std::string words;              // the words in order of letters: the same for "Li Wei" and "Wei Li"
    std::string surname;            // as compared: particles joined, no apostrophe, ü for ue, Mc for Mac
    std::string surnameCore;        // the surname without the particles a name may drop ("meer" of "van
                                    // der Meer"); empty when it has none
    std::vector<GivenName> given;   // in their order
    std::string tag;                // "jr", "sr", "ii", "iii", "iv", or empty
    std::uint32_t givenLetters = 0; // the first letters the first given name may begin with (bits a-z,
                                    // bit 26 for any other); every bit when there is no given name
    // A name of initials and a surname alone, or of a surname alone ("J. Smith", "Smith").
    bool initialsOnly() const;
};

AuthorName parseAuthorName(std::string_view name);

// 0 when the given names and tags of the two rule out one person whatever their surnames; else the
// tier (2 or 3) that they allow.
int givenNamesTier(const AuthorName& a, const AuthorName& b);
// 0 when the surnames of two authors are not one; 2 when equal; 3 when alike: one slip apart (6
// letters or more), Jaro–Winkler at least 0.93, read alike by a scanner ("rn" as "m", "cl" as "d"), or
// equal but for the particles of one ("de Vries" / "Vries").
int surnamesTier(const AuthorName& a, const AuthorName& b);
// Whether two different surnames, as characters, are alike but for their particles.
bool surnamesAlike(std::u32string_view a, std::u32string_view b);
// A text as a scanner may misread it: "rn" and "m" alike, "cl" and "d", "vv" and "w", "ri" and
// "n", the digits 0, 1 and 5 and the letters o, l and s.
std::string scannerReading(std::string_view text);
// The tier at which two authors are one (1, 2 or 3), or 0 when they are not.
int authorTier(const AuthorName& a, const AuthorName& b);
// The same, with surnamesTier(a, b) known.
int authorTier(const AuthorName& a, const AuthorName& b, int surnames);

struct SubjectName {
    std::string fold;    // foldName
    std::string stem;    // word by word without plural and "-ing" endings, no blanks
    std::string numbers; // the digits of the subject, each number ended by a blank
};

SubjectName parseSubject(std::string_view subject);
// The tier at which two subjects are one (1, 2 or 3), or 0 when they are not.
int subjectTier(const SubjectName& a, const SubjectName& b);
// The letters of a subject's fold or stem from which the "perhaps" tier is considered.
inline constexpr std::size_t subjectSlipLength = 8;

// UTF-8 to characters and back.
std::u32string toCharacters(std::string_view utf8);
std::string toUtf8(std::u32string_view characters);

} // namespace jov::maintain
