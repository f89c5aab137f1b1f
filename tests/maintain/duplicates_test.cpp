// The fold of a name, a name read as its parts, the tier at which two names are one, the groups
// they make, the "Not the same" marks, the groups kept between readings, and the merge log's text,
// without a file.

#include "maintain/duplicates.h"
#include "maintain/name_parts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jov::maintain {
namespace {

// The rows pin each step by its result. "Haywood, R.R." has one comma, so it turns into "R.R.
// Haywood", and then the dots, the blank and the capitals go: "rrhaywood". With two commas nothing
// turns and both commas stay in the fold, so such a name does not fold like its plain form. A name
// of nothing but blanks, dots and dashes folds to the empty string, which is a result a caller
// must expect.
TEST(FoldName, FollowsItsStepsInOrder) {
    struct Case {
        const char* name;
        const char* fold;
    };
    const Case cases[] = {
        {"R.R. Haywood", "rrhaywood"},
        {"Haywood, R.R.", "rrhaywood"},         // one comma: after it, then before it
        {"Haywood, R.R., Jr", "haywood,rr,jr"}, // two commas stay as they are
        {"Jürgen Müller", "jurgenmuller"},      // the combining marks of NFKD go
        {"\xEF\xAC\x81sher", "fisher"},         // the ligature fi comes apart
        {"ÅSA-LENA  Öst", "asalenaost"},
        {"Margaret O'Brien", "margareto'brien"},         // an apostrophe is no '.' or '-'
        {"Margaret O’Brien", "margareto'brien"},         // the closing quote typed for one is one
        {"Bjørn Łukasik-Strauß", "bjornlukasikstrauss"}, // the table of letters that do not decompose
        {"ÆRØ", "aero"},
        {" \t. - ", ""},
    };
    // EXPECT and not ASSERT: a row that fails names its input, and the rows after it still run.
    for (const Case& c : cases)
        EXPECT_EQ(foldName(c.name), c.fold) << c.name;
}

// The two distances differ where neighbours have changed places: "rushworth" and "rushwroth" are
// two replacements for the first and one slip for the second. The names go in as char32_t, one
// unit to a code point, so "über" and "uber" are one step apart; counted in UTF-8 bytes they would
// be two, as the ü takes two bytes.
TEST(BoundedEditDistance, CountsUpToTheLimit) {
    struct Case {
        const char32_t* a;
        const char32_t* b;
        int distance; // at the limit 2; 3 stands for "more than 2"
        int slips;    // with a swap of neighbours counted as one
    };
    const Case cases[] = {
        {U"", U"", 0, 0},
        {U"abc", U"abc", 0, 0},
        {U"abc", U"abd", 1, 1},
        {U"abc", U"ab", 1, 1},
        {U"abc", U"", 3, 3},
        {U"kitten", U"sitting", 3, 3},
        {U"flaw", U"lawn", 2, 2},
        {U"ab", U"ba", 2, 1},
        {U"rushworth", U"rushwroth", 2, 1},
        {U"abcdefgh", U"abcxefgy", 2, 2},
        {U"margaretobrien", U"margareto'brien", 1, 1},
        {U"über", U"uber", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boundedEditDistance(c.a, c.b, 2), c.distance);
        // Each pair is measured both ways round, since the result must not depend on which name
        // comes first: from "abc" to "ab" a letter goes, from "ab" to "abc" one comes, and both
        // count 1.
        EXPECT_EQ(boundedEditDistance(c.b, c.a, 2), c.distance);
        EXPECT_EQ(boundedSlipDistance(c.a, c.b, 2), c.slips);
        EXPECT_EQ(boundedSlipDistance(c.b, c.a, 2), c.slips);
    }
}

// "martha" and "marhta" by hand: all 6 letters match and one pair has changed places, so Jaro
// gives (6/6 + 6/6 + 5/6) / 3 = 0.944. The 3 common first letters then add 3 * 0.1 of what is
// missing to 1, 0.3 * 0.056, which makes 0.961.
TEST(JaroWinkler, WeighsTheCommonBeginning) {
    EXPECT_DOUBLE_EQ(jaroWinkler(U"martha", U"martha"), 1.0);
    EXPECT_NEAR(jaroWinkler(U"martha", U"marhta"), 0.961, 0.001);
    EXPECT_NEAR(jaroWinkler(U"dwayne", U"duane"), 0.840, 0.001);
    EXPECT_NEAR(jaroWinkler(U"dixon", U"dicksonx"), 0.813, 0.001);
    EXPECT_DOUBLE_EQ(jaroWinkler(U"abc", U"xyz"), 0.0);
    // An empty name needs an answer of its own: the formula divides by the length of each name,
    // and the result here is 0, not a NaN.
    EXPECT_DOUBLE_EQ(jaroWinkler(U"", U"abc"), 0.0);
}

// Puts the given names into one string for the tables below, with a dot after each one flagged as
// an initial. Two initials r and r become "r. r.", while a whole name has no dot, so a row also
// checks the flag and not just the letters.
std::string givenOf(const AuthorName& n) {
    std::string out;
    // The blank is chosen by whether anything was written yet, so it stands between names and
    // never before the first; with no given names the result is "".
    for (const GivenName& g : n.given)
        out += (out.empty() ? "" : " ") + g.text + (g.initial ? "." : "");
    return out;
}

// The surname comes out in the form that is compared: particles joined to it, Mac and Mc made one,
// marks and apostrophes gone, "ue" cut to "u". Given names are changed less: "Juergen Mueller"
// gives "muller" but still "juergen", so matching Juergen with Jürgen is left to authorTier. Known
// shortenings are written out, "Wm." as "william", while a nickname such as "bill" stays as it is
// and is also matched later.
TEST(ParseAuthorName, FindsTheSurnameTheGivenNamesAndTheTag) {
    struct Case {
        const char* name;
        const char* surname;
        const char* given; // initials with a dot
        const char* tag;
    };
    // Rows that look alike show what decides a reading. The dot decides for the O: "Kevin O
    // Sullivan" has the surname "osullivan", "Alan O. Holroyd" a middle initial. The place decides
    // for a particle: "van" inside a name belongs to the surname, as the first word it is a given
    // name. What would be left decides for letters at the end: RN is dropped after "John Hollis",
    // but after "Smith" alone it is read as two initials.
    const Case cases[] = {
        {"R.R. Haywood", "haywood", "r. r.", ""},
        {"Haywood, R.R.", "haywood", "r. r.", ""},
        {"Haywood R.R.", "haywood", "r. r.", ""}, // surname and initials
        {"Haywood RR", "haywood", "r. r.", ""},   // initials as capitals
        {"RR Haywood", "haywood", "r. r.", ""},
        {"Edwin T. Marwood", "marwood", "edwin t.", ""},
        {"Li Wei", "wei", "li", ""},
        {"Jan van der Meer", "vandermeer", "jan", ""},
        {"van der Meer, Jan", "vandermeer", "jan", ""},
        {"Hoffmann, Ludwig von", "vonhoffmann", "ludwig", ""},
        {"Pieter deVries", "devries", "pieter", ""},
        {"Van Morrison", "morrison", "van", ""}, // a particle first is a given name
        {"Hamish Mac Leod", "mcleod", "hamish", ""},
        {"Ian MacAllister", "mcallister", "ian", ""},
        {"Mack Smith", "smith", "mack", ""},
        {"Mackie", "mckie", "", ""},
        {"Kevin O Sullivan", "osullivan", "kevin", ""},
        {"Ian O’Rourke", "orourke", "ian", ""},
        {"Alan O. Holroyd", "holroyd", "alan o.", ""}, // "O." is an initial
        {"Gerald St. John", "stjohn", "gerald", ""},
        {"Desmond D'Arcy", "darcy", "desmond", ""},
        {"Hugh Lloyd-Jones", "lloydjones", "hugh", ""},
        {"John Lloyd Jones", "jones", "john lloyd", ""},
        {"Jean-Luc Moreau", "moreau", "jean luc", ""},
        {"J.-L. Moreau", "moreau", "j. l.", ""},
        {"Juergen Mueller", "muller", "juergen", ""}, // "ue" for ü in the surname as compared
        {"Bjørn Østergaard", "ostergaard", "bjorn", ""},
        {"Thomas Ridley Jr", "ridley", "thomas", "jr"},
        {"Thomas Ridley Jnr", "ridley", "thomas", "jr"},
        {"Ridley, Thomas, Jr.", "ridley", "thomas", "jr"},
        {"Thomas Ridley Snr", "ridley", "thomas", "sr"},
        {"Henry Ford III", "ford", "henry", "iii"},
        {"Cdr. John Hollis RN", "hollis", "john", ""},
        {"Dr A. Pickering", "pickering", "a.", ""},
        {"Prof. Hans Weber MBE", "weber", "hans", ""},
        {"Smith RN", "smith", "r. n.", ""}, // too short for an honour
        {"Mrs. Smith", "smith", "", ""},
        {"Wm. Thornbury", "thornbury", "william", ""},
        {"Thos Pendleton", "pendleton", "thomas", ""},
        {"Th. Pendleton", "pendleton", "th.", ""}, // a shortening stands for any name it begins
        {"'Bill' Oakes", "oakes", "bill", ""},
        {"Smith", "smith", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // The three parts are checked one by one, so a failure tells which of them was misread.
        // "Li Wei" is read here with the surname "wei"; that "Wei Li" is the same name turned
        // round is found by authorTier, not by the parser.
        const AuthorName n = parseAuthorName(c.name);
        EXPECT_EQ(n.surname, c.surname) << c.name;
        EXPECT_EQ(givenOf(n), c.given) << c.name;
        EXPECT_EQ(n.tag, c.tag) << c.name;
    }
}

// Of the tiers 1 is the closest and 3 the loosest, but 0 means no match, so 0 has to be ruled out
// before two tiers are compared as numbers. Given names are held against each other from the first
// on: "E.T." and "Edwin T." agree, "E.T." and "T." clash at E against T. A middle initial may be
// missing, as in Ian and Ian R. Netherton (2); a middle name written out may not, as in John and
// John Lloyd Jones (0).
TEST(AuthorTier, JoinsTheSpellingsOfOnePersonAndNoOthers) {
    struct Case {
        const char* a;
        const char* b;
        int tier; // 0: never one person
    };
    // For slips the rows stand on both sides of the bar. Utley and Uttley: (5/5 + 5/6 + 1) / 3 =
    // 0.944, raised by two common first letters to 0.956, and the tier is 3. Price and Pryce, like
    // Smith and Smyth, match in 4 letters of 5: 0.867, raised to 0.893, and the tier is 0. The
    // number of edits does not decide alone: Harnson and Harrison are two apart and join,
    // Ramsbottom and Ramsbotham are two apart and do not.
    const Case cases[] = {
        // One name.
        {"R.R. Haywood", "RR Haywood", 1},
        {"Haywood, R.R.", "R. R. Haywood", 1},
        {"Haywood R.R.", "R.R. Haywood", 1},
        {"Li Wei", "Wei Li", 1},
        {"Smith, John", "JOHN SMITH", 1},
        {"Dr. Alan Pickering", "Alan Pickering", 1},
        {"Thomas Ridley Jr", "Ridley, Thomas, Jr.", 1},
        {"Thomas Ridley Jr", "Thomas Ridley Jnr", 1},
        {"Bjørn Østergaard", "Bjorn Ostergaard", 1},
        {"Hans Strauß", "Hans Strauss", 1},
        {"Paweł Łukasik", "Pawel Lukasik", 1},
        {"Jürgen Müller", "Jurgen Muller", 1},
        {"Ian O'Rourke", "Ian O’Rourke", 1},
        {"Hoffmann, Ludwig von", "Ludwig von Hoffmann", 1},
        {"Jean-Luc Moreau", "Jean Luc Moreau", 1},
        // Surely one person.
        {"Jürgen Müller", "Juergen Mueller", 2},
        {"Bjørn Østergaard", "Bjoern Oestergaard", 2},
        {"E.T. Marwood", "Edwin T. Marwood", 2},
        {"E. Marwood", "Edwin T. Marwood", 2},
        {"Haywood RR", "Robert R. Haywood", 2},
        {"McAllister, Ian", "Ian MacAllister", 2},
        {"Jan van der Meer", "J. van der Meer", 2},
        {"Peter Van Dyke", "Peter Vandyke", 1},
        {"P. van Dyke", "Peter Vandyke", 2},
        {"Ian O'Rourke", "Ian ORourke", 2},
        {"Wm. Thornbury", "William Thornbury", 2},
        {"Cdr. John Hollis RN", "J. Hollis", 2},
        {"Hugh Lloyd-Jones", "H. Lloyd-Jones", 2},
        {"J.-L. Moreau", "Jean-Luc Moreau", 2},
        {"Ian Netherton", "Ian R. Netherton", 2},
        {"Kowalczyk A.", "Andrzej Kowalczyk", 2},
        {"Th. Pendleton", "Thomas Pendleton", 2},
        {"Smith", "John Smith", 2},
        // Perhaps one person.
        {"Bill Oakes", "William Oakes", 3},
        {"W. Oakes", "Bill Oakes", 3},
        {"Peggy O'Brien", "Margaret O'Brien", 3},
        {"Micheal Brennan", "Michael Brennan", 3},
        {"Phillip Garside", "Philip Garside", 3},
        {"Stanley Nethertom", "Stanley Netherton", 3},
        {"Kenneth Rushwroth", "Kenneth Rushworth", 3},
        {"Walter Gaskel", "Walter Gaskell", 3},
        {"Victor Utley", "Victor Uttley", 3}, // short, but Jaro–Winkler 0.956
        {"Harold Harnson", "Harold Harrison", 3},
        {"Norrnan Pilbeam", "Norman Pilbeam", 3},
        {"Pieter de Vries", "Pieter Vries", 3},
        {"Ian Mackintosh", "Ian McIntosh", 3},
        {"Thomas Ridley", "Thomas Ridley Snr", 3},
        // Never one person.
        {"Thomas Ridley", "Thomas Ridley Jr", 0},
        {"Thomas Ridley Jr", "Thomas Ridley Sr", 0},
        {"Paul Anders", "Paula Anders", 0},
        {"Joan Shipley", "John Shipley", 0},
        {"Rosa Mellor", "José Mellor", 0},
        {"Ian O'Rourke", "Joan O'Rourke", 0},
        {"Renée Lefèvre", "René Lefèvre", 0},
        {"Ian Q. Netherton", "Ian R. Netherton", 0},
        {"Alan O. Holroyd", "Alan T. Holroyd", 0},
        {"John Lloyd Jones", "John Jones", 0},
        {"John Lloyd Jones", "J. Jones", 0},
        {"Hans-Peter Weber", "Hans Weber", 0},
        {"E.T. Marwood", "T. Marwood", 0},
        {"E.T. Marwood", "E.J. Marwood", 0},
        {"John Smith", "John Smyth", 0},     // a slip in a surname of 5 letters
        {"Robert Price", "Robert Pryce", 0}, // Jaro–Winkler 0.893
        {"Ursula Ramsbottom", "Ursula Ramsbotham", 0},
        {"Li Wei", "Li Wen", 0},
        {"Christopher Marlowe", "Harold Marlow", 0},
        {"Francis Holt", "Frances Holt", 0},
        {"Alan Smith", "Albert Smith", 0}, // both may be "Al", which is not each other
        {"Smith", "Smyth", 0},
        {"", "", 0},
        {"...", "-", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(authorTier(parseAuthorName(c.a), parseAuthorName(c.b)), c.tier) << c.a << " / " << c.b;
        // The tier must be the same from either side, as the groups are made of pairs without a
        // direction; a rule that looks at one name's initials and forgets the other's shows up
        // here.
        EXPECT_EQ(authorTier(parseAuthorName(c.b), parseAuthorName(c.a)), c.tier) << c.b << " / " << c.a;
    }
}

// Numbers have to agree before anything else counts: "repair 2" and "repair 4" are one character
// apart in a long subject and still give 0, with or without a plural beside them, and so do "Part
// 1" and "Part". Where they agree, 1 stands for the same letters once dashes, dots and the turn at
// a comma are out of the way, 2 for words that differ in their endings, and 3 for a slip in a long
// word.
TEST(SubjectTier, JoinsTheSpellingsOfOneSubjectAndNoOthers) {
    struct Case {
        const char* a;
        const char* b;
        int tier;
    };
    // Endings come off with care: "Benches" meets "Bench" and "Batteries" meets "Battery", yet
    // "Lathe" must not be cut down to "Lath". Short words get no allowance for slips, or "Clocks"
    // would join "Locks", which is one letter away. A long word is not enough either: "Electrics"
    // and "Electronics" are two letters apart and stay two subjects.
    const Case cases[] = {
        {"Gear cutting", "Gear-cutting", 1},
        {"Lathe work", "lathe-work", 1},
        {"Escapements, clock", "Clock escapements", 1},
        {"IC engines", "I.C. engines", 1},
        {"Clocks", "Clock", 2},
        {"Lathes", "Lathe", 2},
        {"Boilers", "Boiler", 2},
        {"Batteries", "Battery", 2},
        {"Benches", "Bench", 2},
        {"Brasses", "Brass", 2},
        {"Gearing", "Gears", 2},
        {"Castings", "Casting", 2},
        {"Steam engines", "Steam engine", 2},
        {"Gear cuttings", "Gear cutting", 2},
        {"Springs", "Spring", 2},
        {"Locomotves", "Locomotives", 3},
        {"Traction engnies", "Traction engines", 3},
        {"Stationery engines", "Stationary engines", 3},
        {"Scale modeling", "Scale modelling", 3},
        {"Valve gear, repair 2", "Valve gear, repair 4", 0},
        {"Valve gears, repair 2", "Valve gear, repair 4", 0},
        {"Part 1", "Part", 0},
        {"Locomotives, gauge 0", "Locomotives, gauge 1", 0},
        {"Clocks", "Locks", 0},
        {"Lathe", "Lath", 0},
        {"Electrics", "Electronics", 0},
        {"Wagons", "Waggons", 0}, // a slip, but shorter than 8 letters
        {"Spring", "Sprue", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(subjectTier(parseSubject(c.a), parseSubject(c.b)), c.tier) << c.a << " / " << c.b;
        EXPECT_EQ(subjectTier(parseSubject(c.b), parseSubject(c.a)), c.tier) << c.b << " / " << c.a;
    }
}

// Row i gets the key i + 1 and as many index lines, so a name further down the list is the more
// used one and comes first in its group. The tests below rely on this for the expected order.
std::vector<NameRow> rowsOf(const std::vector<std::string>& names) {
    std::vector<NameRow> rows;
    // The casts are needed because a std::size_t in braces does not narrow to std::int64_t without
    // one.
    for (std::size_t i = 0; i < names.size(); ++i)
        rows.push_back({static_cast<std::int64_t>(i + 1), names[i], static_cast<std::int64_t>(i + 1)});
    return rows;
}

// "tier: name, name | could be: name", a group a line.
std::vector<std::string> shown(const std::vector<DuplicateGroup>& groups) {
    std::vector<std::string> out;
    for (const DuplicateGroup& g : groups) {
        // The tier printed is that of the whole group; the tiers of its single pairs are asked for
        // with pairTier.
        std::string line = std::to_string(g.tier) + ":";
        for (const NameRow& r : g.spellings)
            line += " " + r.name + ",";
        // Takes off the last comma. It counts on a group having at least one spelling; with none
        // the colon after the tier would go instead.
        line.pop_back();
        if (!g.couldBe.empty()) {
            line += " | could be:";
            for (const NameRow& r : g.couldBe)
                line += " " + r.name + ",";
            line.pop_back();
        }
        out.push_back(line);
    }
    return out;
}

// A group is closed over its pairs and takes the tier of its weakest link: W. and William Oakes
// are 2, but Bill is tied to them by 3, so all three stand under 3. "Cy North" matches nobody and
// makes no group.
TEST(FindGroups, ClosesTheTiersAndRanksByTierThenLines) {
    // Keys and lines rise down the list.
    const auto groups = findGroups(NameKind::Authors, rowsOf({
                                                          "R.R. Haywood",      // 1
                                                          "Haywood, R.R.",     // 2
                                                          "Robert R. Haywood", // 3
                                                          "Bill Oakes",        // 4
                                                          "William Oakes",     // 5
                                                          "W. Oakes",          // 6
                                                          "Li Wei",            // 7
                                                          "Wei Li",            // 8
                                                          "Cy North",          // 9
                                                          "Edwin T. Marwood",  // 10
                                                          "E.T. Marwood",      // 11
                                                      }));
    // The groups of tier 2 show the ranking by lines: Marwood has 11 + 10 = 21 and goes before
    // Haywood with 3 + 2 + 1 = 6, though Haywood has more spellings. Oakes has 15 and still comes
    // last, as the tier counts first.
    EXPECT_EQ(shown(groups), (std::vector<std::string>{
                                 "1: Wei Li, Li Wei",
                                 "2: E.T. Marwood, Edwin T. Marwood",
                                 "2: Robert R. Haywood, Haywood, R.R., R.R. Haywood",
                                 "3: W. Oakes, William Oakes, Bill Oakes",
                             }));
    // pairTier takes places in spellings, where the most used comes first: 0 is "Robert R.
    // Haywood", 1 and 2 are the spellings with two initials.
    const DuplicateGroup& haywood = groups[2];
    EXPECT_EQ(haywood.pairTier(1, 2), 1) << "the two one-name spellings";
    EXPECT_EQ(haywood.pairTier(0, 1), 2);
    const DuplicateGroup& oakes = groups[3];
    EXPECT_EQ(oakes.pairTier(0, 1), 2) << "W. / William";
    EXPECT_EQ(oakes.pairTier(1, 2), 3) << "William / Bill";
    // A group of n spellings counts n * (n - 1) / 2 pairs: 1 for each of the two groups of two, 3
    // for each of the two groups of three.
    EXPECT_EQ(pairCount(groups), 1u + 1u + 3u + 3u);
}

TEST(FindGroups, ANameThatCouldBeSeveralPeopleIsUnderEachAndNoGroupOfItsOwn) {
    // A single spelling that could be several people makes no group, but two spellings of it do,
    // as here "Smith J." and "J. Smith". The order shows which lines count: Jane has 5 + 4 = 9, J.
    // has 6 + 1 = 7, John has 3 + 2 = 5. Were the names under "could be" counted too, John would
    // have 12 and stand before J.
    EXPECT_EQ(
        shown(findGroups(NameKind::Authors,
                         rowsOf({"J. Smith", "John Smith", "Smith, John", "Jane Smith", "Smith, Jane", "Smith J."}))),
        (std::vector<std::string>{"1: Smith, Jane, Jane Smith | could be: Smith J., J. Smith", "1: Smith J., J. Smith",
                                  "1: Smith, John, John Smith | could be: Smith J., J. Smith"}))
        << "its own spellings of one name are one group, under the people it could be";
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rowsOf({"J. Smith", "John Smith", "Jane Smith"}))),
              std::vector<std::string>{})
        << "John and Jane have one spelling each";
    // With Jane gone nobody else competes for "J. Smith", so it moves from "could be" into the
    // group itself, and its weaker tie makes the group a 2 instead of a 1.
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rowsOf({"J. Smith", "John Smith", "Smith, John"}))),
              (std::vector<std::string>{"2: Smith, John, John Smith, J. Smith"}))
        << "the one person it can be";
    // The plain name beside two middle initials: the benchmark index's shape.
    EXPECT_EQ(shown(findGroups(NameKind::Authors,
                               rowsOf({"Ian Netherton", "Ian Q. Netherton", "Ian R. Netherton", "Netherton, Ian R."}))),
              (std::vector<std::string>{"1: Netherton, Ian R., Ian R. Netherton | could be: Ian Netherton"}));
    // "M." could be "Mike" or "Micheal", which are no names of one another, but both are perhaps
    // Michael.
    EXPECT_EQ(shown(findGroups(NameKind::Authors,
                               rowsOf({"Michael Brennan", "Micheal Brennan", "M. Brennan", "Mike Brennan"}))),
              (std::vector<std::string>{"3: Mike Brennan, M. Brennan, Micheal Brennan, Michael Brennan"}));
    // "Edwin Marwood" could be Edwin T. or the Edwin of "E.J.", who may as well be Eric J.: perhaps
    // the one person sure of the two.
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rowsOf({"Edwin T. Marwood", "E.T. Marwood", "Edwin Marwood",
                                                          "E.J. Marwood", "Eric J. Marwood"}))),
              (std::vector<std::string>{"3: Eric J. Marwood, E.J. Marwood",
                                        "3: Edwin Marwood, E.T. Marwood, Edwin T. Marwood"}));
}

TEST(FindGroups, AGroupOfMoreThan25NamesIsShownAsItsPairs) {
    std::vector<std::string> names;
    // Twenty-six middle initials, each at odds with all the others, so a common surname and first
    // name do not pull these rows into one group.
    for (char c = 'A'; c <= 'Z'; ++c)
        names.push_back(std::string("Ian ") + c + ". Netherton");
    names.push_back("Netherton, Ian A."); // 27 spellings, all compatible with none of the others but A
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rowsOf(names))),
              (std::vector<std::string>{"1: Netherton, Ian A., Ian A. Netherton"}));

    names.clear();
    // The two spellings take turns, and the last row, with 26 lines, is the most used. It is the
    // one that each pair below is built around.
    for (int i = 0; i < 26; ++i)
        names.push_back(i % 2 ? "Smith, John" : "John Smith");
    const auto groups = findGroups(NameKind::Authors, rowsOf(names));
    // A full list of pairs would be 26 * 25 / 2 = 325; shown beside the most used spelling they
    // are 25.
    EXPECT_EQ(groups.size(), 25u) << "26 spellings of one name: each beside the most used";
    EXPECT_TRUE(std::all_of(groups.begin(), groups.end(), [](const DuplicateGroup& g) {
        return g.spellings.size() == 2 && g.tier == 1 && g.spellings[0].lines == 26;
    }));
    // The pairs are ranked by their lines like other groups: the first holds the rows with 26 and
    // 25 lines, the last those with 26 and 1.
    EXPECT_EQ(groups.front().lines(), 26 + 25);
    EXPECT_EQ(groups.back().lines(), 26 + 1);
    // One row fewer brings the list to the limit, and 25 is still inside it.
    names.pop_back();
    EXPECT_EQ(findGroups(NameKind::Authors, rowsOf(names)).size(), 1u) << "25 spellings are one group";

    // Thousands of rows of one name cost no pair between each two of them.
    EXPECT_EQ(findGroups(NameKind::Authors, rowsOf(std::vector<std::string>(5000, "Anon."))).size(), 4999u);
}

TEST(FindGroups, SubjectsThatDifferInTheirNumbersAreNone) {
    // The three spellings of Clock hold a pair of tier 1, "CLOCKS" and "Clocks", but "Clock" is
    // tied to them by 2, and that is the tier of the group. It precedes the valve gears of the
    // same tier by 4 + 5 + 6 = 15 lines to 2 + 3 = 5. "Locks" finds no partner.
    EXPECT_EQ(shown(findGroups(NameKind::Subjects,
                               rowsOf({"Valve gear, repair 2", "Valve gear, repair 4", "Valve gears, repair 4",
                                       "Clocks", "Clock", "CLOCKS", "Locomotves", "Locomotives", "Locks"}))),
              (std::vector<std::string>{"2: CLOCKS, Clock, Clocks", "2: Valve gears, repair 4, Valve gear, repair 4",
                                        "3: Locomotives, Locomotves"}));
}

// A mark holds two keys and the two names as they were when it was made, and it counts while all
// four still fit the rows. A change of name or key on one side is enough to end its effect.
TEST(FindGroups, MarksSetSpellingsApartWhileBothNamesAreAsMarked) {
    const std::vector<NameRow> rows = rowsOf({"John Smith", "J. Smith", "Smith, J."}); // keys 1, 2, 3
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rows)),
              (std::vector<std::string>{"2: Smith, J., J. Smith, John Smith"}));
    // The mark names keys 1 and 2, yet 3 is parted from 1 as well: "Smith, J." is one name with
    // "J. Smith", and would otherwise bring John Smith back into the group by a side door.
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rows, {{1, "John Smith", 2, "J. Smith"}})),
              (std::vector<std::string>{"1: Smith, J., J. Smith"}))
        << "John Smith is no longer paired with J. Smith, nor with its other spelling of one name";
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rows, {{2, "J. Smith", 1, "John Smith"}})),
              (std::vector<std::string>{"1: Smith, J., J. Smith"}))
        << "either order";
    // The names are compared as written and not by their fold: "J Smith" lacks the dot, so the
    // mark does not fit row 2 and all three stay together.
    EXPECT_EQ(findGroups(NameKind::Authors, rows, {{1, "John Smith", 2, "J Smith"}}).front().spellings.size(), 3u)
        << "renamed since";
    EXPECT_EQ(findGroups(NameKind::Authors, rows, {{1, "John Smith", 9, "J. Smith"}}).front().spellings.size(), 3u)
        << "another key";
    // Marked apart from both spellings of one name: that name is marked apart from both.
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rows,
                               {{1, "John Smith", 2, "J. Smith"}, {1, "John Smith", 3, "Smith, J."}})),
              (std::vector<std::string>{"1: Smith, J., J. Smith"}));
    // Two spellings of one name marked apart: a third that is both could be either.
    EXPECT_EQ(shown(findGroups(NameKind::Authors, rowsOf({"John Smith", "Smith, John", "JOHN SMITH"}),
                               {{1, "John Smith", 2, "Smith, John"}})),
              std::vector<std::string>{});
}

// The finder keeps what it has compared between calls to update. Two things are checked: how many
// names it compared afresh, and that its groups equal those findGroups makes from nothing, so that
// the saving never changes the result.
TEST(DuplicateFinder, ComparesAgainOnlyTheNamesThatChanged) {
    std::vector<NameRow> rows;
    // Six first names, five surnames and three forms of the middle give 90 rows, with keys from 1
    // and one line fewer than the key. The three forms make names that could be one another's,
    // which is where kept results are hardest to keep right.
    for (const char* first : {"Alan", "Barbara", "Colin", "Dorothy", "Edgar", "Fiona"})
        for (const char* last : {"Ashworth", "Blackmore", "Cartwright", "Dunmore", "Ellery"})
            for (const char* middle : {"", "A. ", "B. "})
                rows.push_back({static_cast<std::int64_t>(rows.size() + 1), std::string(first) + " " + middle + last,
                                static_cast<std::int64_t>(rows.size())});
    rows.push_back({1000, "Smith, Alan B.", 3});
    DuplicateFinder finder(NameKind::Authors);
    finder.update(rows, {});
    // Nothing is known at the first update, so every row counts as compared.
    EXPECT_EQ(finder.lastCompared(), rows.size());

    // What a merge, a rename, a new row and a count changed, each read again.
    std::vector<NameRow> now = rows;
    // Takes out key 5. The rows after it move up by one, so now[7] below is the row with the key
    // 9, which becomes a second "Alan Ashworth" beside key 1.
    now.erase(now.begin() + 4);
    now[7].name = "Alan Ashworth";
    now[20].lines += 40;
    now.push_back({2000, "Ashworth, A. B.", 1});
    now.push_back({2001, "Alan B Smith", 1});
    const std::vector<NotSame> marks{{2000, "Ashworth, A. B.", 2, "Alan A. Ashworth"}};
    finder.update(now, marks);
    // The row taken out, the row with 40 more lines and the mark cost no comparison: they change
    // which groups are shown and in what order, not how two names compare.
    EXPECT_EQ(finder.lastCompared(), 3u) << "the renamed row and the two new ones";
    EXPECT_EQ(shown(finder.groups()), shown(findGroups(NameKind::Authors, now, marks)));
    EXPECT_EQ(finder.groups().size(), findGroups(NameKind::Authors, now, marks).size());

    // Back to the first list: the finder must drop the two new rows and the new name, take the
    // removed row in again and forget the mark.
    finder.update(rows, {});
    EXPECT_EQ(shown(finder.groups()), shown(findGroups(NameKind::Authors, rows)));
    finder.update({}, {});
    EXPECT_TRUE(finder.groups().empty());
}

// The first list holds the ticked spellings, the second the rest. Each ticked one is paired with
// each of the rest, and no pair is made inside either list while both have members. If one of them
// is empty, the members of the other are paired among themselves.
TEST(PairsApart, SetTheTickedSpellingsApartFromTheRest) {
    const NameRow a{1, "A", 0}, b{2, "B", 0}, c{3, "C", 0};
    auto shownPairs = [](const std::vector<std::pair<NameRow, NameRow>>& pairs) {
        std::string out;
        for (const auto& [x, y] : pairs)
            out += x.name + y.name + " ";
        return out;
    };
    EXPECT_EQ(shownPairs(pairsApart({a}, {b, c})), "AB AC ");
    EXPECT_EQ(shownPairs(pairsApart({a, b}, {c})), "AC BC ") << "the ticked ones stay together";
    EXPECT_EQ(shownPairs(pairsApart({}, {a, b})), "AB ");
    EXPECT_EQ(shownPairs(pairsApart({a, b, c}, {})), "AB AC BC ") << "all of them apart";
}

// The row that is kept comes first and the removed ones second. The count is of the lines that
// move, so the 3 lines of the kept row do not appear in it.
TEST(MergeQuestion, GivesTheCounts) {
    EXPECT_EQ(mergeQuestion({77, "R.R. Haywood", 3}, {812, "RR Haywood", 14}),
              "Move the 14 index lines of \"RR Haywood\" (key 812) to \"R.R. Haywood\" (key 77) and remove "
              "\"RR Haywood\"?");
    EXPECT_EQ(mergeQuestion({2, "Clocks", 3}, {5, "Clock", 1}),
              "Move the 1 index line of \"Clock\" (key 5) to \"Clocks\" (key 2) and remove \"Clock\"?");
    // 14 + 9 + 0 + 0 = 23. Spellings without lines still count among the 4, as their rows are
    // removed too.
    EXPECT_EQ(
        mergeQuestion(
            {77, "R.R. Haywood", 3},
            {{812, "RR Haywood", 14}, {813, "Haywood R.R.", 9}, {900, "R. R. Haywood", 0}, {901, "Haywood, R.R.", 0}}),
        "Move the 23 index lines of 4 spellings to \"R.R. Haywood\" (key 77) and remove the 4?");
    EXPECT_EQ(mergeQuestion({2, "Clocks", 3}, {{5, "Clock", 1}, {6, "CLOCK", 0}}),
              "Move the 1 index line of 2 spellings to \"Clocks\" (key 2) and remove the 2?");
    // A list of one row reads like the row given alone: it is quoted with its key and not counted
    // as a group.
    EXPECT_EQ(mergeQuestion({2, "Clocks", 3}, std::vector<NameRow>{{5, "Clock", 1}}),
              mergeQuestion({2, "Clocks", 3}, NameRow{5, "Clock", 1}));
}

// Two names that differ by a NUL or another control character read as two in the question.
TEST(MergeQuestion, ShowsEveryControlCharacterAsAnEscape) {
    using namespace std::string_literals;
    // The suffix s keeps the whole name: made from a plain literal, the string would end at the
    // NUL and read "nul".
    EXPECT_EQ(mergeQuestion({206, "nul inside", 1}, {207, "nul\0inside"s, 2}),
              "Move the 2 index lines of \"nul\\0inside\" (key 207) to \"nul inside\" (key 206) and remove "
              "\"nul\\0inside\"?");
    EXPECT_EQ(mergeQuestion({1, "Bold \x1B[1mName", 1}, {2, "Two\nlines", 1}),
              "Move the 1 index line of \"Two\\nlines\" (key 2) to \"Bold \\x1B[1mName\" (key 1) and remove "
              "\"Two\\nlines\"?");
    // With several rows to remove, only the kept name is quoted, so it is the one place where an
    // escape can appear.
    EXPECT_EQ(mergeQuestion({1, "Bold \x1B[1mName", 1}, {{2, "Two\nlines", 1}, {3, "Tab\there", 1}}),
              "Move the 2 index lines of 2 spellings to \"Bold \\x1B[1mName\" (key 1) and remove the 2?");
}

// The merge log is SQL that gives each value back: a NUL and every other control character as its char().
TEST(MergeLogDetails, WriteEveryControlCharacterAsItsChar) {
    using namespace std::string_literals;
    // A literal is closed before each control character and opened again after it, which leaves an
    // empty '' between two in a row and at the end. Notes that are absent are written as NULL
    // without quotes, so they cannot be taken for a text.
    MergeOutcome m{{206, "nul inside", std::nullopt, {}}, {{207, "nul\0inside"s, "esc\x1B\t\x7F", {}}}, 0};
    EXPECT_EQ(mergeLogDetails(NameKind::Authors, m),
              (std::vector<std::string>{
                  "Kept: pk_authors = 206, author_name = 'nul inside', notes = NULL",
                  "Removed: pk_authors = 207, author_name = 'nul' || char(0) || 'inside', notes = 'esc' || char(27) || "
                  "'' || char(9) || '' || char(127) || ''",
                  "Moved jov_idx lines (pk_jov_idx): none"}));
}

TEST(MergeLogDetails, HoldWhatUndoesTheMergeOneValueALine) {
    // An apostrophe is doubled, as SQL has it, and CR and LF become char(13) and char(10). No
    // value can then break a line of the log, and each entry stays on its own line.
    MergeOutcome m{{77, "R.R. Haywood", std::nullopt, {}}, {{812, "O'Haywood", "two\r\nlines\n", {3, 5, 40}}}, 1};
    EXPECT_EQ(mergeHeading(NameKind::Authors), "Merging two authors");
    EXPECT_EQ(mergeLogDetails(NameKind::Authors, m),
              (std::vector<std::string>{
                  "Kept: pk_authors = 77, author_name = 'R.R. Haywood', notes = NULL",
                  "Removed: pk_authors = 812, author_name = 'O''Haywood', notes = 'two' || char(13) || '' || char(10) "
                  "|| 'lines' || char(10) || ''",
                  "Moved jov_idx lines (pk_jov_idx): 3, 5, 40"}));
    // Without moved lines the entry says "none" and does not end after the colon. The same outcome
    // is then written for subjects, where the key and name columns change and the values do not.
    m.removed[0].movedLines.clear();
    EXPECT_EQ(mergeHeading(NameKind::Subjects), "Merging two subjects");
    EXPECT_EQ(mergeLogDetails(NameKind::Subjects, m),
              (std::vector<std::string>{
                  "Kept: pk_subjects = 77, subject = 'R.R. Haywood', notes = NULL",
                  "Removed: pk_subjects = 812, subject = 'O''Haywood', notes = 'two' || char(13) || '' || char(10) || "
                  "'lines' || char(10) || ''",
                  "Moved jov_idx lines (pk_jov_idx): none"}));

    // Of a group, each removed row with the lines that moved from it.
    m.removed.push_back({900, "Haywood R.R.", std::nullopt, {7}});
    // The number is that of the removed rows, so 2 of them and the kept one make 3. Left out, as
    // above, it gives the wording for two.
    EXPECT_EQ(mergeHeading(NameKind::Authors, 2), "Merging 3 authors");
    const std::vector<std::string> group = mergeLogDetails(NameKind::Authors, m);
    // One line for the kept row and two for each removed one: 1 + 2 * 2 = 5. An ASSERT, because
    // the lines after it index into the list.
    ASSERT_EQ(group.size(), 5u);
    EXPECT_EQ(group[3], "Removed: pk_authors = 900, author_name = 'Haywood R.R.', notes = NULL");
    EXPECT_EQ(group[4], "Moved jov_idx lines (pk_jov_idx): 7");
}

} // namespace
} // namespace jov::maintain
