/*
 * Fills a newly created index database with invented authors, subjects and article lines. One
 * generator with a fixed seed makes the random choices, picking from the word tables below, and
 * small prepared-statement wrappers bind the results and insert them row by row. Authors and
 * subjects are written first with keys counted from 1, so the lines can draw their codes from the
 * same ranges and name rows that exist. All three tables are filled in one transaction; an error
 * while filling removes the database file and is thrown again with its path.
 */
#include "db/tools/demo_index.h"

#include "db/connection.h"
#include "db/schema.h"

#include <array>
#include <cstdint>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace jov {

namespace {

// splitmix64: small, and the same on every platform, so the demo is the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The step is odd, so state_ passes through all 2^64 values before it repeats. Overflow
        // here and in the multiplications wraps, as unsigned arithmetic is defined to do.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 by remainder, so n must be at least 1: zero would divide by zero. Callers
    // add 1 where they need a key.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Returns a reference into c, which must outlive its use and hold at least one element.
    template <class C> const auto& pick(const C& c) {
        return c[static_cast<std::size_t>(below(static_cast<int>(std::size(c))))];
    }

private:
    std::uint64_t state_;
};

const std::array kFirstNames = {
    "Alan",   "Barbara", "Colin",  "Dorothy", "Edgar",   "Fiona",    "Geoffrey", "Hilda",  "Ian",     "Joan",
    "Keith",  "Lorna",   "Martin", "Nora",    "Oliver",  "Patricia", "Quentin",  "Rosa",   "Stanley", "Thelma",
    "Ursula", "Victor",  "Walter", "Yvonne",  "Albert",  "Brenda",   "Cyril",    "Doreen", "Ernest",  "Freda",
    "Gordon", "Harold",  "Irene",  "Jack",    "Kenneth", "Leslie",   "Maurice",  "Norman", "Owen",    "Percy",
    "Ralph",  "Sidney",  "Trevor", "Vernon",  "Wilfred", "José",     "Søren",    "Zoë",    "Björn",   "Renée",
};
const std::array kLastNames = {
    "Ashworth",  "Blackmore",  "Cartwright", "Dunmore",   "Ellery",     "Fairbank",   "Gaskell",    "Hargreaves",
    "Ingram",    "Jessop",     "Kettering",  "Lockwood",  "Marlow",     "Netherton",  "Ormerod",    "Pilbeam",
    "Quarrie",   "Rushworth",  "Shipley",    "Thackeray", "Upton",      "Varley",     "Wainwright", "Yardley",
    "Brindle",   "Crowther",   "Dewhurst",   "Entwistle", "Fothergill", "Greenhalgh", "Holroyd",    "Illingworth",
    "Judd",      "Kershaw",    "Longbottom", "Mellor",    "Nuttall",    "O'Rourke",   "Pickles",    "Ramsbottom",
    "Sutcliffe", "Tattersall", "Uttley",     "Whitworth", "Müller",     "Øster",      "Núñez",      "Dvořák",
    "Lefèvre",   "Ångström",
};
const std::array kSubjectWords = {
    "Lathe work",
    "Milling",
    "Steam engines",
    "Clocks",
    "Workshop tools",
    "Gear cutting",
    "Boilers",
    "Locomotives",
    "Hot air engines",
    "IC engines",
    "Traction engines",
    "Model boats",
    "Stationary engines",
    "Workholding",
    "Measuring",
    "Grinding",
    "Heat treatment",
    "Soldering and brazing",
    "Casting",
    "Sheet metal",
    "Electrics",
    "Electronics",
    "Workshop practice",
    "Materials",
    "Screw cutting",
    "Dividing",
    "Tool making",
    "Drilling",
    "Shaping",
    "Welding",
    "Pumps and injectors",
    "Valve gear",
    "Workshop layout",
    "Books and reviews",
    "Letters",
    "History",
    "Exhibitions",
    "Beginners",
    "Clock escapements",
    "Scale modelling",
};
// Joined to a subject word once the plain words are used up; the order here is the order in which
// the numbered subjects take them.
const std::array kSubjectQualifiers = {"general",     "advanced",   "for beginners", "design",    "repair",
                                       "accessories", "techniques", "projects",      "miniature", "large scale"};
const std::array kThings = {"tailstock die holder",
                            "boring head",
                            "dividing head",
                            "rotary table",
                            "steam pump",
                            "grinding rest",
                            "tool post",
                            "collet chuck",
                            "surface gauge",
                            "depthing tool",
                            "mill engine",
                            "beam engine",
                            "injector",
                            "lubricator",
                            "tipping gauge",
                            "fly cutter",
                            "four-jaw chuck",
                            "vee block",
                            "tapping stand",
                            "keyway cutter",
                            "regulator",
                            "wheel balancer",
                            "spindle nose",
                            "countershaft",
                            "parting tool",
                            "radius turner"};
const std::array kAdjectives = {"simple",  "precise",  "small",     "heavy",         "quick-change", "adjustable",
                                "compact", "improved", "universal", "hand-operated", "cheap",        "sturdy"};
// {adj} and {thing} are filled in by replaceAll. A template may lack {adj}, and then the title
// simply goes without an adjective.
const std::array kTemplates = {"Making a {adj} {thing}",        "A {adj} {thing} from scrap", "Notes on the {thing}",
                               "The {thing} revisited",         "Improving the {thing}",      "Building a {thing}",
                               "A {thing} for the small lathe", "Setting up a {thing}"};
// A few titles as printed, with quotes and letters outside ASCII.
const std::array kOddTitles = {"The \"perfect\" scriber",     "Grandfather's 'Tom Thumb' engine",
                               "Über die Drehbank: a visit",  "Café racer: a Señor's steam bike",
                               "Ørsted's needle — a replica", "A naïve look at \"free\" power",
                               "O'Rourke's shaper, part 2",   "Résumé of the exhibition"};
const std::array kNotes = {"Drawings in the centre pages",
                           "Continued in the next issue",
                           "Correction in a later issue",
                           "Part 2 of 3",
                           "Letters followed",
                           "Reprinted from an earlier volume",
                           "Photographs only",
                           "See also the editor's comments"};
const std::array kKeyWords = {"lathe", "chuck",   "steam", "boiler", "clock",   "gear",   "tool", "milling",
                              "jig",   "casting", "brass", "steel",  "fixture", "engine", "pump"};

// Issues come out ten times a year, two of them double numbers, under the months as printed.
const std::array kMonths = {"January", "Feb/Mar",   "April",   "May",      "June",
                            "Jul/Aug", "September", "October", "November", "December"};

// The search goes on after the text just put in, so a replacement that itself holds the searched
// text is not expanded again. The searched text must not be empty, as it would be found at every
// position without end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Owns one prepared insert, used over and over: bind the parameters, numbered from 1, then run. It
// must go before its connection closes, hence the inner blocks in makeDemoIndex.
struct Insert {
    sqlite3_stmt* st = nullptr;
    sqlite3* db;
    Insert(sqlite3* d, const char* text) : db(d) {
        // When preparing fails SQLite leaves st null, so nothing is lost although the destructor
        // does not run for a constructor that throws.
        if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(st); }
    void text(int i, const std::string& s) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so callers may pass
        // temporaries, such as a string made from a literal.
        sqlite3_bind_text(st, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, std::int64_t v) { sqlite3_bind_int64(st, i, v); }
    void null(int i) { sqlite3_bind_null(st, i); }
    void run() {
        // An insert gives no rows, so anything but SQLITE_DONE is a failure. The message is read
        // at once, before another call on the connection can replace it.
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // Reset makes the statement ready for the next row but keeps the bound values; clearing
        // them turns a parameter left unbound next time into null instead of the last row's value.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

} // namespace

void makeDemoIndex(const std::filesystem::path& path, const DemoSize& size) {
    // Stands outside the try, so when creation itself fails the error passes on unchanged and the
    // handler below does not remove whatever is at path.
    createIndexDatabase(path);
    try {
        // All draws share this sequence, so a draw added, dropped or moved changes the choices
        // made after it, in later tables too.
        Random rnd(20240611);
        Connection db(path, Connection::Mode::ReadWrite, "jov_make_demo");
        // One transaction for all rows spares SQLite a commit, with its wait for the disk, for
        // each insert.
        Transaction transaction(db);

        // Authors: distinct names, drawn from first and last names, with an initial when they run out.
        std::set<std::string> used;
        {
            Insert ins(db, "insert into authors (pk_authors, author_name, notes) values (?, ?, ?)");
            for (int a = 1; a <= size.authors; ++a) {
                std::string name;
                do {
                    name = std::string(rnd.pick(kFirstNames)) + " ";
                    // There are 50 first and 50 last names, so 2500 plain pairs. Once more than
                    // 1250 are used, from author 1252 on, an initial is added, which keeps
                    // repeated draws rare as the pairs run short.
                    if (used.size() > kFirstNames.size() * kLastNames.size() / 2)
                        name += std::string(1, static_cast<char>('A' + rnd.below(26))) + ". ";
                    name += rnd.pick(kLastNames);
                    // Initials give 65000 names; past 25000 used, the author's own number is added
                    // as well. No earlier name ends in that number, so the loop is sure to end
                    // however many authors are asked for.
                    if (used.size() > kFirstNames.size() * kLastNames.size() * 10)
                        name += " " + std::to_string(a);
                } while (!used.insert(name).second);
                ins.integer(1, a);
                ins.text(2, name);
                if (rnd.below(10) == 0)
                    ins.text(3, rnd.below(2) ? "Also wrote under a pen name" : "Regular contributor");
                else
                    ins.null(3);
                ins.run();
            }
        }
        {
            Insert ins(db, "insert into subjects (pk_subjects, subject, notes) values (?, ?, ?)");
            for (int s = 1; s <= size.subjects; ++s) {
                // Subjects are counted out, not drawn, which makes them distinct. With 40 words, 1
                // to 40 are the plain words; subject 41 has base 0 and round 1, giving "Lathe
                // work, general".
                std::size_t base = static_cast<std::size_t>(s - 1) % kSubjectWords.size();
                std::size_t round = static_cast<std::size_t>(s - 1) / kSubjectWords.size();
                std::string subject = kSubjectWords[base];
                if (round > 0) {
                    subject += std::string(", ") + kSubjectQualifiers[(round - 1) % kSubjectQualifiers.size()];
                    // After ten rounds the qualifiers start again and a number tells them apart:
                    // subject 441 has round 11, giving "Lathe work, general 2".
                    if (round > kSubjectQualifiers.size())
                        subject += " " + std::to_string((round - 1) / kSubjectQualifiers.size() + 1);
                }
                ins.integer(1, s);
                ins.text(2, subject);
                if (s % 9 == 0)
                    ins.text(3, "Grouped with related subjects in the printed index");
                else
                    ins.null(3);
                ins.run();
            }
        }
        {
            Insert ins(db, "insert into jov_idx (pk_jov_idx, line, issue, year, month, page, cod_author, "
                           "cod_subject, key_word, article_title, notes) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            int issue = 0, page = 0, leftInIssue = 0;
            for (int line = 1; line <= size.lines; ++line) {
                // True for the first line too, so issues count from 1.
                if (leftInIssue == 0) {
                    ++issue;
                    page = 2 + rnd.below(3);
                    // Draws up to three articles either side of the usual number: 20 gives 17 to
                    // 23. articlesPerIssue must be at least 4, because a count that starts at zero
                    // or below never comes down to 0 again, and no further issue would begin.
                    leftInIssue = size.articlesPerIssue - 3 + rnd.below(7);
                }
                --leftInIssue;
                // Moves on by 1 to 6 pages, so pages rise strictly within an issue. From a start
                // of 2 to 4, the first article stands on page 3 to 10.
                page += 1 + rnd.below(6);
                // Some authors write far more than others.
                int author =
                    rnd.below(3) == 0 ? 1 + rnd.below(std::max(1, size.authors / 10)) : 1 + rnd.below(size.authors);
                // With 200 authors, a third of the lines draw from authors 1 to 20 and the rest
                // from all 200, so the first tenth gets about 40 percent. When lines are asked
                // for, there must be at least one author and one subject, as below cannot take
                // zero.
                int subject = 1 + rnd.below(size.subjects);
                std::string title;
                if (rnd.below(40) == 0) {
                    title = rnd.pick(kOddTitles);
                } else {
                    // The result still holds {thing}, which the next step fills.
                    title = replaceAll(rnd.pick(kTemplates), "{adj}", rnd.pick(kAdjectives));
                    title = replaceAll(title, "{thing}", rnd.pick(kThings));
                }
                // The two draws are independent, so a line may carry the same key word twice.
                std::string keys = std::string(rnd.pick(kKeyWords)) + ", " + rnd.pick(kKeyWords);
                ins.integer(1, line);
                ins.integer(2, line);
                ins.integer(3, issue);
                // Ten issues make a year: issues 1 to 10 fall in 1979, and issue 23 gives 22 / 10
                // = 2, so 1981, with month index 2, April.
                ins.integer(4, 1979 + (issue - 1) / static_cast<int>(kMonths.size()));
                ins.text(5, kMonths[static_cast<std::size_t>(issue - 1) % kMonths.size()]);
                ins.integer(6, page);
                ins.integer(7, author);
                ins.integer(8, subject);
                ins.text(9, keys);
                ins.text(10, title);
                if (rnd.below(12) == 0)
                    ins.text(11, rnd.pick(kNotes));
                else
                    ins.null(11);
                ins.run();
            }
        }
        // Reached only when every row is in, and after the blocks above have finalized their
        // statements.
        transaction.commit();
    } catch (const std::exception& e) {
        // The connection and transaction, local to the try block, are already destroyed here,
        // before the file is removed. The error code form of remove does not throw on a failed
        // removal, so the first error is the one reported.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw std::runtime_error(path.string() + ": cannot make the demo index: " + e.what());
    }
}

} // namespace jov
