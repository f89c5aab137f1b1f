/*
 * Brings author names and subjects to comparable forms and grades how well two of them agree: 0 is
 * no match, 1 the same text or words, 2 a match, 3 a weaker one. A name goes through the letter
 * fold and the tokenizer; then tags, honours and titles are taken off, and the rest is split into
 * surname and given names. The tier functions work on such parsed values, not on raw text, and
 * where several gradings combine the larger number wins, unless one of them is 0. Subjects are
 * reduced to a fold, a stem and their numbers and are compared in that order of strictness. The
 * nickname table is the one piece of shared state; it is built on first use and only read after
 * that.
 */
#include "maintain/name_parts.h"

#include "db/letter_fold.h"
#include "db/utf8.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

namespace jov::maintain {

namespace {

// ---------------------------------------------------------------------------------------------
// Characters

bool isAsciiText(std::string_view s) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass as ASCII. An empty text counts as ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isBlank(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return QChar::isSpace(c);
}

bool isAlnum(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return QChar::isLetterOrNumber(c);
}

bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool isUpper(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z';
    return QChar::isUpper(c);
}

bool isLower(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    return QChar::isLower(c);
}

char32_t lower(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toLower(c);
}

bool isApostrophe(char32_t c) {
    return c == '\'' || c == '`';
}

// Knows small letters only, so callers lower the text first. "y" counts, which keeps a word like
// "lyn" from being read as three initials in initialsLike.
bool isVowel(char32_t c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// The letters of a text as names are compared: the letter table, the decomposition with its marks
// dropped, case kept. Most names are plain ASCII and need neither.
std::u32string plainLetters(std::string_view utf8) {
    // Each byte is widened to one character, which is right only because ASCII has one byte per
    // character.
    if (isAsciiText(utf8))
        return std::u32string(utf8.begin(), utf8.end());
    // The compatibility form also takes ligatures apart, so "ﬁ" becomes "fi", and it splits "é"
    // into "e" and a mark that the loop below drops.
    const QString decomposed =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).normalized(QString::NormalizationForm_KD);
    std::u32string kept;
    kept.reserve(static_cast<std::size_t>(decomposed.size()));
    for (char32_t c : decomposed.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining && cat != QChar::Mark_Enclosing)
            kept.push_back(c);
    }
    // After the decomposition, so that a letter of the table under a mark (ǿ) folds too.
    return toCharacters(foldLetters(toUtf8(kept)));
}

std::u32string lowered(std::u32string s) {
    for (char32_t& c : s)
        c = lower(c);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::u32string_view s, std::u32string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The number of characters of a UTF-8 text.
std::size_t characters(std::string_view utf8) {
    // Counts the bytes that do not continue a character (10xxxxxx), so "é" with its two bytes
    // counts once.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first character of a UTF-8 text.
std::string_view firstCharacter(std::string_view utf8) {
    // Starting at 1 means that a text with anything in it gives at least one byte, so loops that
    // advance by the result's size come to an end. The min below covers the empty text.
    std::size_t n = 1;
    while (n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        ++n;
    return utf8.substr(0, std::min(n, utf8.size()));
}

// One bit for the first letter of a name: "a" is bit 0, "c" bit 2 (value 4), "z" bit 25. Other
// first bytes, digits among them, share bit 26, and an empty text has no bit.
std::uint32_t letterBit(std::string_view utf8) {
    if (utf8.empty())
        return 0;
    const unsigned char c = static_cast<unsigned char>(utf8[0]);
    return c >= 'a' && c <= 'z' ? std::uint32_t{1} << (c - 'a') : std::uint32_t{1} << 26;
}

// All 27 bits that letterBit can give; the mask of a name that rules nobody out.
constexpr std::uint32_t everyLetter = (std::uint32_t{1} << 27) - 1;

// "ue", "oe" and "ae" written for ü, ö and ä ("Mueller", "Bjoern", "Schaefer"), whose fold is u, o and a.
std::string withoutUmlautSpelling(std::string s) {
    // The "e" is dropped after any u, o or a, umlaut or not: "mueller" gives "muller", but
    // "samuel" gives "samul" too. The result therefore serves only for comparing with a text
    // treated the same way, never for printing.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if ((s[i] == 'u' || s[i] == 'o' || s[i] == 'a') && i + 1 < s.size() && s[i + 1] == 'e')
            ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The words of names

template <std::size_t N> bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr std::array<std::string_view, 23> kTitles = {
    "dr",   "mr",   "mrs",       "ms",   "miss",    "mx",  "prof",    "professor", "rev", "revd", "reverend", "cdr",
    "cmdr", "cdre", "commander", "capt", "captain", "col", "colonel", "lt",        "sir", "dame", "sgt"};

// Honours and degrees written after a name ("Cdr. J. Hollis RN"); never a name's own word there.
constexpr std::array<std::string_view, 34> kHonours = {
    "rn",   "rnr",  "rnvr", "raf",  "mbe",  "obe",  "cbe",  "kbe",     "dbe",     "frs",  "frsa", "phd",
    "bsc",  "msc",  "beng", "meng", "ceng", "ieng", "feng", "mimeche", "fimeche", "miee", "fiee", "miet",
    "fiet", "frae", "dso",  "dsc",  "dfc",  "qc",   "kc",   "jp",      "esq",     "mrae"};

// Words that belong to the surname after them ("van der Meer", "Mac Leod", "O Sullivan", "St John").
constexpr std::array<std::string_view, 26> kParticles = {
    "van", "von", "der", "den", "de", "del",   "della", "di",  "da", "du", "le",  "la",  "ten",
    "ter", "mc",  "mac", "o",   "st", "saint", "dos",   "das", "zu", "ap", "des", "dei", "vander"};

// The particles that indexes print or leave out of one person's name ("Ludwig van Beethoven",
// "Ludwig Beethoven"); Mc, Mac, O' and St are part of the name itself.
constexpr std::array<std::string_view, 21> kDroppedParticles = {"van", "von", "der", "den", "de",  "del", "della",
                                                                "di",  "da",  "du",  "le",  "la",  "ten", "ter",
                                                                "dos", "das", "zu",  "ap",  "des", "dei", "vander"};

// A generation tag as compared, or empty when the word is none.
std::string_view tagOf(std::string_view word, bool dotted) {
    // For a numeral the result is a view into word itself, so it must be copied before the word
    // goes away, as parseAuthorName does. A numeral with a dot is no tag.
    if (word == "jr" || word == "jnr" || word == "junior")
        return "jr";
    if (word == "sr" || word == "snr" || word == "senior")
        return "sr";
    if (!dotted && (word == "ii" || word == "iii" || word == "iv"))
        return word;
    return {};
}

// Shortenings of given names printed in old indexes, each as its name.
struct Shortening {
    std::string_view shortened;
    std::string_view name;
    // When false, the word counts only with its dot: "Geo." becomes "george", while "Geo" stays a
    // word of its own.
    bool undotted; // also written without its dot
};
constexpr Shortening kShortenings[] = {
    {"wm", "william", true},      {"chas", "charles", true},  {"thos", "thomas", true},     {"jas", "james", true},
    {"robt", "robert", true},     {"richd", "richard", true}, {"saml", "samuel", true},     {"benj", "benjamin", true},
    {"fredk", "frederick", true}, {"danl", "daniel", true},   {"jno", "john", true},        {"geo", "george", false},
    {"jos", "joseph", false},     {"edw", "edward", false},   {"alexr", "alexander", true}, {"hy", "henry", false},
};

// Each line one name with its nicknames and other spellings, separated by blanks: two given names of one line may be
// one person's ("perhaps"). A nickname may stand for several names (Harry: Harold, Henry).
constexpr std::string_view kNameFamilies[] = {
    "william bill billy will willy willie liam",
    "robert bob bobby rob robbie bert bertie robin",
    "richard dick dicky rick ricky rich richie",
    "edward ed eddie eddy ted teddy ned",
    "edwin ed eddie",
    "edmund ed ted ned",
    "theodore ted teddy theo",
    "albert al bert bertie",
    "alfred al alf alfie fred freddie",
    "frederick frederic fred freddie freddy fritz",
    "alexander alex alec alick sandy sasha alexandre alessandro sandro",
    "alexandra alex sandra sandy",
    "andrew andy drew",
    "anthony antony tony",
    "arthur art artie",
    "archibald archie archy",
    "benjamin ben benny",
    "bernard bernie barney",
    "charles charlie chas chuck chaz",
    "christopher chris kit",
    "christine christina chris chrissie tina",
    "daniel dan danny",
    "david dave davy davie dai",
    "dennis denis den denny",
    "donald don donny",
    "douglas doug dougie",
    "elizabeth liz lizzie beth betty bess bessie eliza elsie libby",
    "margaret maggie meg peggy madge marge margie greta",
    "catherine katherine kathryn katharine kate katie kathy cathy kay kitty",
    "patricia pat patty trish",
    "patrick pat paddy",
    "james jim jimmy jamie",
    "john jack johnny jock",
    "joseph joe joey",
    "josephine jo josie",
    "kenneth ken kenny",
    "lawrence laurence larry laurie lawrie",
    "leonard len lenny leo",
    "leslie les",
    "matthew matt",
    "michael mike mick micky mickey",
    "nicholas nick nicky",
    "oliver ollie olly",
    "peter pete",
    "philip phillip phil pip",
    "raymond ray",
    "reginald reg reggie",
    "ronald ron ronnie",
    "samuel sam sammy",
    "samantha sam",
    "sidney sydney sid",
    "stanley stan",
    "stephen steven steve stevie",
    "terence terrence terry",
    "thomas tom tommy",
    "timothy tim timmy",
    "walter walt wally",
    "wilfred wilfrid wilf fred",
    "gwendolen gwendoline gwendolyn gwen",
    "harold harry hal",
    "henry harry hal hank",
    "herbert herb bert",
    "hubert bert",
    "gerald gerry jerry",
    "geoffrey jeffrey geoff jeff",
    "gregory greg",
    "ernest ernie",
    "eugene gene",
    "francis frank fran",
    "frances fran fanny",
    "alan allan allen al",
    "ian iain",
    "stuart stewart stu",
    "sean shaun shawn",
    "dmitri dmitry dimitri",
    "vincent vince vinny",
    "victor vic",
    "norman norm",
    "trevor trev",
    "gordon gordie",
    "mary molly polly mamie",
    "ann anne annie nancy nan",
    "susan sue susie",
    "jennifer jenny jen",
    "dorothy dot dolly dora",
    "barbara babs barb",
    "johannes hans johann",
    "giuseppe beppe peppe",
    "benedict ben",
};

// Maps a given name to its families and a family to its names. A family's number is the position
// of its line in kNameFamilies, so the lines may be reordered freely; the numbers are not kept
// beyond the process.
class NameFamilies {
public:
    static const NameFamilies& get() {
        // A local static is built once, even when several threads ask first at the same moment,
        // and the table is constant afterwards, so the references handed out stay valid.
        static const NameFamilies families;
        return families;
    }
    // The families of a given name; empty for a name in none.
    const std::vector<std::uint16_t>& of(const std::string& name) const {
        // Static, so that a reference to it can be returned for a name that is in no family.
        static const std::vector<std::uint16_t> none;
        auto it = byName_.find(name);
        return it == byName_.end() ? none : it->second;
    }
    // No range check: family must be a number that came from of().
    const std::vector<std::string_view>& members(std::uint16_t family) const { return members_[family]; }

private:
    NameFamilies() {
        for (std::string_view line : kNameFamilies) {
            const auto family = static_cast<std::uint16_t>(members_.size());
            members_.emplace_back();
            while (!line.empty()) {
                // The last name on a line has no blank after it; find then gives npos, and the min
                // turns that into the rest of the line.
                const std::size_t blank = std::min(line.find(' '), line.size());
                const std::string_view name = line.substr(0, blank);
                // The views point into the constant table above, which lives as long as the
                // program, so nothing is copied here.
                members_.back().push_back(name);
                // A name on several lines collects several numbers: "ed" stands under Edward,
                // Edwin and Edmund and gets 3, 4 and 5.
                byName_[std::string(name)].push_back(family);
                // After the last name blank + 1 lies past the end, and remove_prefix beyond the
                // size is undefined, hence the min.
                line.remove_prefix(std::min(blank + 1, line.size()));
            }
        }
    }
    std::vector<std::vector<std::string_view>> members_;
    std::unordered_map<std::string, std::vector<std::uint16_t>> byName_;
};

// ---------------------------------------------------------------------------------------------
// Reading an author's name

struct Token {
    std::string text; // small letters, apostrophes kept
    // A dot followed the word. It turns a longer word into an abbreviation ("Fred.") and decides
    // whether "ii" or "o" is read as a tag or a particle.
    bool dotted = false;
    bool caps = false; // two or more letters, all capitals
    // Joined to the word before by "-"; parseAuthorName uses it to keep both halves of a double
    // surname together.
    bool hyphenBefore = false;
    // Ends a part of the name; "Surname, Given" is recognised by it.
    bool commaAfter = false;
};

// Splits at everything that is neither letter, digit nor apostrophe. It needs the text with its
// capitals, since caps is worked out here before the word is lowered.
std::vector<Token> tokensOf(const std::u32string& plain) {
    std::vector<Token> tokens;
    std::u32string word;
    int letters = 0, capitals = 0;
    bool hyphen = false;
    auto flush = [&] {
        // Quotes around a nickname ('Bill') and an apostrophe left alone ("O' Rourke") are no letters.
        std::size_t from = 0, to = word.size();
        while (from < to && isApostrophe(word[from]))
            ++from;
        while (to > from && isApostrophe(word[to - 1]))
            --to;
        if (from < to) {
            Token t;
            t.text = toUtf8(lowered(word.substr(from, to - from)));
            t.caps = letters >= 2 && capitals == letters;
            // A hyphen before the first word joins nothing.
            t.hyphenBefore = hyphen && !tokens.empty();
            tokens.push_back(std::move(t));
            // Reset only when a word was made, so blanks around the hyphen do no harm: in "Lloyd -
            // Jones" the second word still has hyphenBefore.
            hyphen = false;
        }
        word.clear();
        letters = capitals = 0;
    };
    for (char32_t c : plain) {
        if (isAlnum(c) || isApostrophe(c)) {
            word.push_back(c);
            if (!isDigit(c) && !isApostrophe(c)) {
                // Digits and apostrophes are left out of both counts, so "O'B" is all capitals
                // with two letters of two.
                ++letters;
                capitals += isUpper(c) ? 1 : 0;
            }
            continue;
        }
        // Must come before the tests for punctuation: a dot or comma belongs to the word that ends
        // here, and that word is in tokens only after the flush.
        flush();
        if (c == '.' && !tokens.empty())
            tokens.back().dotted = true;
        else if (c == ',' && !tokens.empty())
            tokens.back().commaAfter = true;
        else if (c == '-')
            hyphen = true;
    }
    // The last word has no separator after it to end it.
    flush();
    return tokens;
}

// A word that stands for initials: one letter, or two or three written as capitals in a name that
// has small letters elsewhere ("RR Haywood"), or two or three without a vowel ("jrr").
bool initialsLike(const Token& t, bool nameHasSmallLetters) {
    // Two or three letters are the doubtful case. "RR" in "RR Haywood" passes by its capitals; in
    // a name printed all in capitals these say nothing, so there only a word without vowels,
    // digits or non-ASCII letters passes. A dotted word of several letters is one abbreviation and
    // is not split.
    const std::size_t n = characters(t.text);
    if (n == 1)
        return true;
    if (n > 3 || t.dotted)
        return false;
    if (t.caps && nameHasSmallLetters)
        return true;
    return std::none_of(t.text.begin(), t.text.end(), [](char c) {
        return isVowel(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 ||
               (c >= '0' && c <= '9');
    });
}

// "O." is an initial; "O Sullivan" is a surname.
bool isParticle(const Token& t) {
    return isOneOf(t.text, kParticles) && !(t.dotted && characters(t.text) == 1);
}

std::string withoutApostrophes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\'' && c != '`')
            out += c;
    return out;
}

// Joins the words without blanks, hyphens or apostrophes, so that "Van der Meer" and "Vandermeer"
// both give "vandermeer". "Saint" is written "st", and a long name in "mac" loses the "a":
// "macallister" becomes "mcallister", "mackay" with its six letters "mckay".
std::string surnameKey(const std::vector<Token>& tokens) {
    std::string key;
    for (const Token& t : tokens)
        key += t.text == "saint" ? std::string("st") : withoutApostrophes(t.text);
    key = withoutUmlautSpelling(std::move(key));
    // "MacAllister" and "McAllister" are one surname; "Mack" and "Mace" keep their "Mac".
    if (startsWith(key, "mac") && characters(key) >= 6)
        key.erase(1, 1);
    return key;
}

// Appends one token as given names: usually one, but one per letter for a run of initials. The
// order of the tests matters: the shortenings come first, as "Wm." would otherwise be taken for a
// dotted abbreviation and not for William.
void addGiven(std::vector<GivenName>& given, const Token& t, bool nameHasSmallLetters) {
    auto push = [&](std::string text, bool initial) {
        // Worked out before the next line moves text away.
        std::string umlauts = withoutUmlautSpelling(text);
        given.push_back({std::move(text), initial, std::move(umlauts)});
    };
    for (const Shortening& s : kShortenings) {
        if (t.text == s.shortened && (t.dotted || s.undotted)) {
            push(std::string(s.name), false);
            return;
        }
    }
    const std::string text = withoutApostrophes(t.text);
    if (text.empty())
        return;
    // A dotted word is stored whole as an "initial", which givenPairTier uses as a prefix: "Fred."
    // agrees with "Frederick".
    if (characters(text) == 1 || t.dotted) {
        push(text, true);
        return;
    }
    if (initialsLike(t, nameHasSmallLetters)) {
        // "JRR" becomes the three initials j, r and r, so that it compares place by place with "J.
        // R. R.".
        for (std::size_t i = 0; i < text.size();) {
            const std::string_view one = firstCharacter(std::string_view(text).substr(i));
            push(std::string(one), true);
            i += one.size();
        }
        return;
    }
    push(text, false);
}

// ---------------------------------------------------------------------------------------------
// Comparing given names

// Equal once a doubled consonant is written once ("phillip" / "philip", "allan" / "alan"); a doubled
// vowel may make another name ("renee" / "rene").
bool undoubledEqual(std::string_view a, std::string_view b) {
    // A consonant is skipped when it equals the last one kept, so "phillip" and "philip" both give
    // "philip", while the "ee" of "renee" survives.
    auto undoubled = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (out.empty() || out.back() != c || isVowel(static_cast<unsigned char>(c)))
                out += c;
        return out;
    };
    return undoubled(a) == undoubled(b);
}

// Two neighbouring letters swapped, all else equal ("micheal" / "michael").
bool oneSwap(std::string_view a, std::string_view b) {
    // A swap keeps the length, so texts of different length are out. The scan stops at the first
    // difference; for "micheal" and "michael" that is place 4, where "ea" stands against "ae" and
    // the rest "l" is equal. Equal texts run to the end and give false.
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
}

// Two names are related when they share a line, and this does not carry over: "ed" goes with both
// Edward and Edmund, yet these two share no line. A name in no family matches nothing, not even
// itself, so equality has to be tested before.
bool sameFamily(const std::string& a, const std::string& b) {
    const auto& fa = NameFamilies::get().of(a);
    const auto& fb = NameFamilies::get().of(b);
    return std::any_of(fa.begin(), fa.end(),
                       [&](std::uint16_t f) { return std::find(fb.begin(), fb.end(), f) != fb.end(); });
}

// Whether a name of the family of name begins with prefix ("W." for "Bill", as William).
bool familyBegins(const std::string& name, std::string_view prefix) {
    const NameFamilies& families = NameFamilies::get();
    for (std::uint16_t f : families.of(name))
        for (std::string_view member : families.members(f))
            if (startsWith(member, prefix))
                return true;
    return false;
}

// Grades two given names in the same place: 2 when they agree as written, 3 when only a nickname
// or a slip connects them, 0 when they are different names.
int givenPairTier(const GivenName& a, const GivenName& b) {
    // Abbreviations may differ in length, so either may begin the other: "t" and "th" agree.
    if (a.initial && b.initial)
        return startsWith(a.text, b.text) || startsWith(b.text, a.text) ? 2 : 0;
    if (a.initial || b.initial) {
        // From here on one side is an abbreviation and the other a whole name, whichever way round
        // they came. "J." against "John" gives 2; "W." against "Bill" gives 3, through William.
        const GivenName& prefix = a.initial ? a : b;
        const GivenName& full = a.initial ? b : a;
        if (startsWith(full.text, prefix.text) || startsWith(full.umlauts, prefix.umlauts))
            return 2;
        return familyBegins(full.text, prefix.text) ? 3 : 0;
    }
    // The second test lets "Joerg" agree with "Jörg", whose fold is "jorg".
    if (a.text == b.text || a.umlauts == b.umlauts)
        return 2;
    if (sameFamily(a.text, b.text))
        return 3;
    if (characters(a.text) >= 4 &&
        (oneSwap(a.text, b.text) || undoubledEqual(a.text, b.text) || scannerReading(a.text) == scannerReading(b.text)))
        return 3;
    return 0;
}

// Compares by position, not as sets, and the weakest pair decides. "J. R." against "John" is 2,
// the extra initial being passed over; "John Robert" against "John" is 0, because the extra name
// is written out.
int givenListTier(const std::vector<GivenName>& a, const std::vector<GivenName>& b) {
    // A surname alone may be anyone of that surname.
    if (a.empty() || b.empty())
        return 2;
    int tier = 2;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= a.size() || i >= b.size()) {
            // More initials at the end are only less written; a whole name more is another person.
            const GivenName& extra = i >= a.size() ? b[i] : a[i];
            if (!extra.initial)
                return 0;
            continue;
        }
        const int t = givenPairTier(a[i], b[i]);
        if (t == 0)
            return 0;
        tier = std::max(tier, t);
    }
    return tier;
}

int tagTier(std::string_view a, std::string_view b) {
    // Two names without a tag also land here and agree. "jr" against no tag falls through to 0.
    if (a == b)
        return 2;
    // The father is printed without his "Sr" more often than with it; the son never without his "Jr".
    if ((a.empty() && b == "sr") || (b.empty() && a == "sr"))
        return 3;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Distances

int editDistanceIn(std::u32string_view a, std::u32string_view b, int limit, bool swaps) {
    // Equal ends cost nothing and only enlarge the table. "febuary" and "february" shrink to
    // nothing and "r", and the result 1 comes without any table.
    while (!a.empty() && !b.empty() && a.front() == b.front()) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    while (!a.empty() && !b.empty() && a.back() == b.back()) {
        a.remove_suffix(1);
        b.remove_suffix(1);
    }
    // The distance is the same both ways, so the shorter text can be a; n <= m holds from here on
    // and the band below is never empty.
    if (a.size() > b.size())
        std::swap(a, b);
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    // Stands for any distance above limit. Callers learn only that the limit was passed, not by
    // how much.
    const int big = limit + 1;
    // The difference in length alone needs that many insertions.
    if (m - n > limit)
        return big;
    if (n == 0)
        return m;
    // Three rows of the table (the one before the last for a swap), the cells within limit of the
    // diagonal; those beside the band stay "too far".
    std::vector<int> before(static_cast<std::size_t>(m) + 1, big), prev(before), cur(before);
    // Row 0: reaching the first j letters of b from nothing takes j insertions. Places beyond
    // limit keep big.
    for (int j = 0; j <= std::min(m, limit); ++j)
        prev[static_cast<std::size_t>(j)] = j;
    for (int i = 1; i <= n; ++i) {
        // A cell more than limit away from the diagonal already needs more than limit insertions
        // or deletions, so it cannot lie on a path that counts.
        const int lo = std::max(1, i - limit);
        const int hi = std::min(m, i + limit);
        // cur still holds an older row after the rotation below. Without the fill the next row
        // would read stale values just beside the band.
        std::fill(cur.begin(), cur.end(), big);
        if (i <= limit)
            cur[0] = i;
        int best = big;
        for (int j = lo; j <= hi; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const char32_t ai = a[static_cast<std::size_t>(i - 1)];
            int d = std::min({prev[uj - 1] + (ai == b[uj - 1] ? 0 : 1), prev[uj] + 1, cur[uj - 1] + 1});
            // The cell two rows up and two columns back plus one edit: both letters of the swap
            // are used up together. Rows 1 and columns 1 have no such cell.
            if (swaps && i > 1 && j > 1 && ai == b[uj - 2] && a[static_cast<std::size_t>(i - 2)] == b[uj - 1])
                d = std::min(d, before[uj - 2] + 1);
            cur[uj] = std::min(d, big);
            best = std::min(best, cur[uj]);
        }
        // Later rows cannot fall below the smallest cell of this one. That holds for swaps as
        // well: one that jumps over this row costs its starting cell plus 1, and a plain
        // replacement from the same cell would have put no more than that into this row.
        if (best > limit)
            return big;
        // Rotates the three buffers without copying: before becomes row i - 1, prev row i, and cur
        // the buffer to be overwritten.
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return std::min(prev[static_cast<std::size_t>(m)], big);
}

// ---------------------------------------------------------------------------------------------
// Subjects

std::u32string stemWord(std::u32string w) {
    // A word with a digit is a designation or a year ("1920s") and keeps its ending.
    if (std::any_of(w.begin(), w.end(), isDigit))
        return w;
    // "batteries" becomes "battery". The four-letter "ties" is left to the last branch, which
    // makes it "tie".
    if (w.size() > 4 && endsWith(w, U"ies")) {
        w.resize(w.size() - 3);
        w += U'y';
    } else if (w.size() > 4 && (endsWith(w, U"sses") || endsWith(w, U"xes") || endsWith(w, U"ches") ||
                                endsWith(w, U"shes") || endsWith(w, U"zzes"))) {
        w.resize(w.size() - 2);
    } else if (w.size() > 3 && w.back() == U's' && !endsWith(w, U"ss") && !endsWith(w, U"us") && !endsWith(w, U"is")) {
        // "clocks" becomes "clock"; "brass", "apparatus" and "chassis" keep the "s" that belongs
        // to the word.
        w.pop_back();
    }
    // Runs after the plural is gone, so "bearings" and "bearing" both end as "bear". What remains
    // must hold a vowel: "spring" would leave "spr" and is kept whole.
    if (w.size() >= 6 && endsWith(w, U"ing")) {
        std::u32string stem = w.substr(0, w.size() - 3);
        if (std::any_of(stem.begin(), stem.end(), [](char32_t c) { return isVowel(c); })) {
            // "cutting" is "cut"; "milling" stays "mill", as "drilling" and "brassing" keep theirs.
            const std::size_t k = stem.size();
            if (k >= 2 && stem[k - 1] == stem[k - 2] && !isVowel(stem[k - 1]) && stem[k - 1] != U'l' &&
                stem[k - 1] != U's' && stem[k - 1] != U'z')
                stem.pop_back();
            w = std::move(stem);
        }
    }
    return w;
}

// One comma turned round, as the fold does: "Escapements, clock" is "clock Escapements".
std::u32string turnedRound(std::u32string s) {
    // With two commas or more it is unclear which part belongs in front, so the text stays as it
    // is.
    if (std::count(s.begin(), s.end(), U',') != 1)
        return s;
    const std::size_t comma = s.find(U',');
    // The blank keeps the last word of the one half apart from the first word of the other. A
    // blank after the comma stays in front of the result; both callers pass over blanks.
    return s.substr(comma + 1) + U' ' + s.substr(0, comma);
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::u32string toCharacters(std::string_view s) {
    // Decodes UTF-8 without ever failing; faulty bytes become U+FFFD. One character is never
    // shorter than one byte, so the reserved size is enough.
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The number of bytes that follow the first one; 4 marks a byte that cannot begin a
        // character.
        const std::size_t more = c < 0x80             ? 0
                                 : (c & 0xE0) == 0xC0 ? 1
                                 : (c & 0xF0) == 0xE0 ? 2
                                 : (c & 0xF8) == 0xF0 ? 3
                                                      : 4;
        // The shifted mask keeps the payload of the first byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. For "é" (C3 A9) that is 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t cp = more == 0 ? c : c & (0x3Fu >> more);
        // A character cut off by the end of the text is not ok; the test also keeps the loop from
        // reading past the end.
        bool ok = more < 4 && i + more < s.size();
        for (std::size_t k = 1; ok && k <= more; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // A byte that begins no character of UTF-8 stands for itself as the replacement character.
        out.push_back(ok ? cp : char32_t{0xFFFD});
        // After a fault only one byte is passed over, so a good character right behind it is still
        // read.
        i += ok ? more + 1 : 1;
    }
    return out;
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        appendUtf8(out, c);
    return out;
}

// The comma is turned round before the punctuation goes, so "Hollis, J." and "J. Hollis" both fold
// to "jhollis". Apostrophes stay, and so do the commas of a text that has more than one. A text of
// dots and blanks alone folds to nothing, which callers must not take for a match.
std::string foldName(std::string_view name) {
    const std::u32string s = turnedRound(lowered(plainLetters(name)));
    std::u32string out;
    out.reserve(s.size());
    for (char32_t c : s)
        if (c != U'.' && c != U'-' && !isBlank(c))
            out.push_back(c);
    return toUtf8(out);
}

// Two swapped letters cost two edits here. Above limit the result is limit + 1.
int boundedEditDistance(std::u32string_view a, std::u32string_view b, int limit) {
    return editDistanceIn(a, b, limit, false);
}

// The same distance with two swapped neighbours counted as one slip.
int boundedSlipDistance(std::u32string_view a, std::u32string_view b, int limit) {
    return editDistanceIn(a, b, limit, true);
}

// Likeness from 0 to 1, with a bonus for a common beginning. For "micheal" and "michael" 7 letters
// match and 2 are out of order: (1 + 1 + 6/7) / 3 = 0.952, and the four equal first letters raise
// it to 0.971.
double jaroWinkler(std::u32string_view a, std::u32string_view b) {
    if (a.empty() && b.empty())
        return 1.0;
    if (a.empty() || b.empty())
        return 0.0;
    const std::size_t la = a.size(), lb = b.size();
    // The sizes are unsigned: for texts of one letter the half is 0, and taking 1 from it would
    // wrap round to a huge window.
    const std::size_t window = std::max(la, lb) / 2 > 0 ? std::max(la, lb) / 2 - 1 : 0;
    std::vector<char> matchedA(la, 0), matchedB(lb, 0);
    std::size_t m = 0;
    for (std::size_t i = 0; i < la; ++i) {
        const std::size_t lo = i > window ? i - window : 0;
        const std::size_t hi = std::min(lb, i + window + 1);
        for (std::size_t j = lo; j < hi; ++j) {
            // A letter of b can be taken only once, so a doubled letter in a needs two in b.
            if (!matchedB[j] && a[i] == b[j]) {
                matchedA[i] = matchedB[j] = 1;
                ++m;
                break;
            }
        }
    }
    // Nothing matched; the formula below would divide by zero.
    if (m == 0)
        return 0.0;
    std::size_t halfSwaps = 0;
    for (std::size_t i = 0, j = 0; i < la; ++i) {
        if (!matchedA[i])
            continue;
        // Ends without a bounds check because both sides have the same number of matched letters.
        while (!matchedB[j])
            ++j;
        // Two swapped letters are counted at both places, hence the division by 2 below.
        if (a[i] != b[j])
            ++halfSwaps;
        ++j;
    }
    const double md = static_cast<double>(m);
    const double jaro = (md / static_cast<double>(la) + md / static_cast<double>(lb) +
                         (md - static_cast<double>(halfSwaps) / 2.0) / md) /
                        3.0;
    std::size_t prefix = 0;
    while (prefix < 4 && prefix < la && prefix < lb && a[prefix] == b[prefix])
        ++prefix;
    return jaro + static_cast<double>(prefix) * 0.1 * (1.0 - jaro);
}

// Also true for a name without any given names.
bool AuthorName::initialsOnly() const {
    return std::all_of(given.begin(), given.end(), [](const GivenName& g) { return g.initial; });
}

// Takes a name apart in a fixed order: commas first, then tags and honours, then titles, and only
// then surname and given names, since a "Jr" or "RN" left at the end would be taken for the
// surname.
AuthorName parseAuthorName(std::string_view name) {
    AuthorName out;
    out.fold = foldName(name);
    const std::u32string plain = plainLetters(name);
    // Tells a name printed all in capitals from one where capitals mean initials; initialsLike
    // depends on it.
    const bool small = std::any_of(plain.begin(), plain.end(), isLower);
    std::vector<Token> tokens = tokensOf(plain);

    // The parts between commas.
    std::vector<std::vector<Token>> parts(1);
    for (Token& t : tokens) {
        const bool comma = t.commaAfter;
        parts.back().push_back(std::move(t));
        // A comma at the very end leaves an empty part, which is erased below.
        if (comma)
            parts.emplace_back();
    }
    auto total = [&] {
        std::size_t n = 0;
        for (const auto& p : parts)
            n += p.size();
        return n;
    };
    // Tags and honours: a part of their own anywhere, or words at the end of the name.
    auto tagOrHonour = [&](const Token& t, std::size_t left) {
        // At least one other word must be left, so a lone "Junior" remains the surname. The first
        // tag found is kept, later ones are only taken off.
        if (std::string_view tag = tagOf(t.text, t.dotted); !tag.empty() && left >= 2) {
            if (out.tag.empty())
                out.tag = std::string(tag);
            return true;
        }
        // An honour needs two other words beside it, so a name of two words is never cut down to
        // one by it.
        return !t.dotted && left >= 3 && isOneOf(t.text, kHonours);
    };
    // Begins at 1: the part before the first comma holds the name itself and is never dropped
    // whole. In "Hollis, J., RN" the third part goes.
    for (std::size_t p = 1; p < parts.size(); ++p) {
        std::vector<Token>& part = parts[p];
        if (!part.empty() && std::all_of(part.begin(), part.end(), [&](const Token& t) {
                return !tagOf(t.text, t.dotted).empty() || (!t.dotted && isOneOf(t.text, kHonours));
            })) {
            // Called only to record the tag; the answer is already known.
            for (const Token& t : part)
                tagOrHonour(t, total());
            // Cleared and not erased, so that p still points at the right part; the empty ones go
            // after the loop.
            part.clear();
        }
    }
    std::erase_if(parts, [](const std::vector<Token>& p) { return p.empty(); });
    // back().back() needs a part with words in it, which the erase above and the pop_back below
    // see to. "John Hollis Jr RN" loses "rn", then "jr", and stops at "hollis".
    while (!parts.empty() && tagOrHonour(parts.back().back(), total())) {
        parts.back().pop_back();
        if (parts.back().empty())
            parts.pop_back();
    }
    // Titles before the name, or before the given names of "Surname, Given".
    for (std::size_t p = 0; p < parts.size() && p < 2; ++p)
        while (parts[p].size() > (p == 0 ? 1u : 0u) && isOneOf(parts[p].front().text, kTitles))
            parts[p].erase(parts[p].begin());
    // A second part made up of titles alone ("Hollis, Dr") is empty now.
    std::erase_if(parts, [](const std::vector<Token>& p) { return p.empty(); });
    // No words at all: only the fold is set, and the empty surname makes surnamesTier answer 0.
    if (parts.empty())
        return out;

    // The words of the name in any order, initials one letter each.
    {
        std::vector<std::string> words;
        for (const auto& part : parts)
            for (const Token& t : part) {
                // Split as addGiven does it, so "JR Hollis" and "Hollis, J. R." share the words
                // "hollis j r".
                if (initialsLike(t, small) && characters(t.text) > 1) {
                    for (std::size_t i = 0; i < t.text.size();) {
                        const std::string_view one = firstCharacter(std::string_view(t.text).substr(i));
                        words.emplace_back(one);
                        i += one.size();
                    }
                } else {
                    words.push_back(t.text);
                }
            }
        // The tag was taken off above; without it a son and his father would have equal words and
        // be graded 1.
        if (!out.tag.empty())
            words.push_back(out.tag);
        // Sorting makes the order of the words in print irrelevant.
        std::sort(words.begin(), words.end());
        for (const std::string& w : words)
            out.words += (out.words.empty() ? "" : " ") + w;
    }

    std::vector<Token> surname, given;
    if (parts.size() >= 2) {
        surname = parts[0];
        for (std::size_t p = 1; p < parts.size(); ++p)
            given.insert(given.end(), parts[p].begin(), parts[p].end());
        // "Hoffmann, Ludwig von": the particle belongs to the surname.
        while (!given.empty() && isParticle(given.back())) {
            // Goes in front each time, so several particles keep their order: "Meer, Jan van der"
            // puts "der" and then "van" before "meer".
            surname.insert(surname.begin(), given.back());
            given.pop_back();
        }
    } else {
        const std::vector<Token>& t = parts[0];
        std::size_t i = 0;
        // Steps over leading particles but leaves the last word, so that i is where a surname
        // printed first would end.
        while (i + 1 < t.size() && isParticle(t[i]))
            ++i;
        // "Hollis J R" or "van der Meer J.": one real word after any particles, and nothing but
        // initials behind it. Otherwise the surname is looked for at the end.
        const bool surnameFirst = t.size() >= 2 && i + 1 < t.size() && !initialsLike(t[i], small) &&
                                  std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.end(),
                                              [&](const Token& x) { return initialsLike(x, small); });
        if (t.size() == 1) {
            surname = t;
        } else if (surnameFirst) {
            surname.assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            given.assign(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.end());
        } else {
            std::size_t j = t.size() - 1;
            // Goes back over hyphens, so "Anna Lloyd-Jones" has the surname "lloydjones".
            while (j > 0 && t[j].hyphenBefore)
                --j;
            // Stops at 1 so that the first word stays a given name: "Di Hollis" is Di, although
            // "di" is a particle. In "Jan van der Meer" j goes from 3 back to 1.
            while (j > 1 && isParticle(t[j - 1]))
                --j;
            surname.assign(t.begin() + static_cast<std::ptrdiff_t>(j), t.end());
            given.assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    out.surname = surnameKey(surname);
    {
        std::size_t dropped = 0;
        // The last word stays even when it looks like a particle.
        while (dropped + 1 < surname.size() && isOneOf(surname[dropped].text, kDroppedParticles))
            ++dropped;
        if (dropped > 0) {
            out.surnameCore =
                surnameKey(std::vector<Token>(surname.begin() + static_cast<std::ptrdiff_t>(dropped), surname.end()));
            // A core of one or two letters would fit too many other surnames.
            if (characters(out.surnameCore) < 3)
                out.surnameCore.clear();
        }
    }
    for (const Token& t : given)
        addGiven(out.given, t, small);

    if (out.given.empty()) {
        // Without given names anybody of the surname may be meant, so the quick test in authorTier
        // must let everyone pass.
        out.givenLetters = everyLetter;
    } else {
        const GivenName& first = out.given.front();
        out.givenLetters = letterBit(first.text);
        // A whole name also gets the first letters of its nicknames: "Bill" has b, w and l, so it
        // is not rejected against "W." or "Liam". An initial needs only its own letter, because
        // the whole name opposite carries the others.
        if (!first.initial) {
            const NameFamilies& families = NameFamilies::get();
            for (std::uint16_t f : families.of(first.text))
                for (std::string_view member : families.members(f))
                    out.givenLetters |= letterBit(member);
        }
    }
    return out;
}

int givenNamesTier(const AuthorName& a, const AuthorName& b) {
    const int tag = tagTier(a.tag, b.tag);
    if (tag == 0)
        return 0;
    const int given = givenListTier(a.given, b.given);
    // The weaker of the two gradings stands, and one refusal is enough for 0.
    return given == 0 ? 0 : std::max(tag, given);
}

// Rewrites right words as well ("clark" becomes "dark"), so it means something only when both
// sides go through it: "cornelius" and the misread "comelius" both give "comelius".
std::string scannerReading(std::string_view text) {
    // In this order, so that "rri" read as "rn" is then read as "m" too.
    std::string s(text);
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"ri", "n"},
                                   {"rn", "m"},
                                   {"cl", "d"},
                                   {"vv", "w"},
                                   {"0", "o"},
                                   {"1", "l"},
                                   {"5", "s"}}) {
        // Goes on behind the replacement, so a pass never reads its own result again.
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }
    return s;
}

bool surnamesAlike(std::u32string_view a, std::u32string_view b) {
    // jaroWinkler calls two empty texts equal, so they have to be turned away first.
    if (a.empty() || b.empty())
        return false;
    // In a shorter surname one changed letter easily makes another name, so there the stricter
    // tests below decide. "hollis" and "holis" are too short for this line but reach 0.96 in the
    // next.
    if (std::min(a.size(), b.size()) >= 6 && boundedSlipDistance(a, b, 1) <= 1)
        return true;
    if (jaroWinkler(a, b) >= 0.93)
        return true;
    return scannerReading(toUtf8(a)) == scannerReading(toUtf8(b));
}

int surnamesTier(const AuthorName& a, const AuthorName& b) {
    if (a.surname.empty() || b.surname.empty())
        return 0;
    if (a.surname == b.surname)
        return 2;
    // One side printed without its particles, or both with different ones: "van Beethoven" and
    // "Beethoven" agree, but only as 3.
    if ((!a.surnameCore.empty() && (a.surnameCore == b.surname || a.surnameCore == b.surnameCore)) ||
        (!b.surnameCore.empty() && b.surnameCore == a.surname))
        return 3;
    return surnamesAlike(toCharacters(a.surname), toCharacters(b.surname)) ? 3 : 0;
}

// surnames must be the result of surnamesTier for the same two names, as the overload below passes
// it.
int authorTier(const AuthorName& a, const AuthorName& b, int surnames) {
    // Comes first, so equal names are graded 1 even if their surnames were split differently. The
    // tests for empty keep two names without words from being equal.
    if ((!a.fold.empty() && a.fold == b.fold) || (!a.words.empty() && a.words == b.words))
        return 1;
    // A cheap test of the first letters that saves comparing the given names one by one.
    if (surnames == 0 || (a.givenLetters & b.givenLetters) == 0)
        return 0;
    const int given = givenNamesTier(a, b);
    return given == 0 ? 0 : std::max(given, surnames);
}

int authorTier(const AuthorName& a, const AuthorName& b) {
    return authorTier(a, b, surnamesTier(a, b));
}

SubjectName parseSubject(std::string_view subject) {
    SubjectName out;
    out.fold = foldName(subject);
    const std::u32string s = turnedRound(lowered(plainLetters(subject)));
    std::u32string stem, word, number;
    auto endWord = [&] {
        // The stems are joined without blanks, so "main spring" and "mainsprings" both give
        // "mainspring".
        if (!word.empty())
            stem += stemWord(std::move(word));
        // After the move the content of word is unspecified; it must be emptied before the next
        // letter.
        word.clear();
    };
    for (char32_t c : s) {
        if (isDigit(c))
            number.push_back(c);
        else if (!number.empty()) {
            // The blank closes each number, so that "1 23" and "12 3" stay different.
            out.numbers += toUtf8(number) + " ";
            number.clear();
        }
        // Digits count here as well and so stand in the stem too. An apostrophe neither joins the
        // word nor ends it: "clock's" is read as "clocks" and becomes "clock".
        if (isAlnum(c))
            word.push_back(c);
        else if (!isApostrophe(c))
            endWord();
    }
    // Nothing follows the last word or the last number to end it.
    endWord();
    if (!number.empty())
        out.numbers += toUtf8(number) + " ";
    out.stem = toUtf8(stem);
    return out;
}

int subjectTier(const SubjectName& a, const SubjectName& b) {
    if (a.fold.empty() || b.fold.empty())
        return 0;
    if (a.fold == b.fold)
        return 1;
    // Must come before the tests for slips: "H4" and "H5" are one letter apart but are different
    // things.
    if (a.numbers != b.numbers)
        return 0;
    if (!a.stem.empty() && a.stem == b.stem)
        return 2;
    // Compared as characters, so that one wrong letter of several bytes is still one slip.
    const std::u32string fa = toCharacters(a.fold), fb = toCharacters(b.fold);
    if (std::min(fa.size(), fb.size()) >= subjectSlipLength && boundedSlipDistance(fa, fb, 1) <= 1)
        return 3;
    // The stems get a test of their own because a plural and a slip together are too much for the
    // fold: "chronometers" and "chronometr" are two edits apart, their stems only one.
    const std::u32string sa = toCharacters(a.stem), sb = toCharacters(b.stem);
    if (std::min(sa.size(), sb.size()) >= subjectSlipLength && boundedSlipDistance(sa, sb, 1) <= 1)
        return 3;
    return 0;
}

} // namespace jov::maintain
