// The fold of a name, the candidate pairs it gives, the "Not the same" marks and the merge log's
// text, without a file.

#include "maintain/duplicates.h"

#include <gtest/gtest.h>

namespace jov::maintain {
namespace {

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
        {"Margaret O'Brien", "margareto'brien"}, // an apostrophe is no '.' or '-'
        {" \t. - ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldName(c.name), c.fold) << c.name;
}

TEST(BoundedEditDistance, CountsUpToTheLimit) {
    struct Case {
        const char32_t* a;
        const char32_t* b;
        int distance; // at the limit 2; 3 stands for "more than 2"
    };
    const Case cases[] = {
        {U"", U"", 0},
        {U"abc", U"abc", 0},
        {U"abc", U"abd", 1},
        {U"abc", U"ab", 1},
        {U"abc", U"", 3},
        {U"kitten", U"sitting", 3},
        {U"flaw", U"lawn", 2},
        {U"ab", U"ba", 2},
        {U"abcdefgh", U"abcxefgy", 2},
        {U"margaretobrien", U"margareto'brien", 1},
        {U"über", U"uber", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boundedEditDistance(c.a, c.b, 2), c.distance);
        EXPECT_EQ(boundedEditDistance(c.b, c.a, 2), c.distance);
    }
}

enum class Pair { Exact, Near, None };

Pair pairOf(const char* a, const char* b) {
    const std::vector<Candidate> found = findCandidates({{1, a, 0}, {2, b, 0}});
    if (found.empty())
        return Pair::None;
    EXPECT_EQ(found.size(), 1u);
    return found.front().exact ? Pair::Exact : Pair::Near;
}

TEST(FindCandidates, TellsThePairsThatMayBeOneName) {
    struct Case {
        const char* a;
        const char* b;
        Pair pair;
    };
    const Case cases[] = {
        // The six spellings of one author.
        {"R.R. Haywood", "RR Haywood", Pair::Exact},
        {"R.R. Haywood", "R. R. Haywood", Pair::Exact},
        {"RR Haywood", "Haywood, R.R.", Pair::Exact},
        {"R. R. Haywood", "Haywood, R.R.", Pair::Exact},
        {"Jürgen Müller", "Jurgen Muller", Pair::Exact},
        // Accents, "Surname, Given", initials with and without dots, case, hyphens.
        {"José Álvarez", "Jose Alvarez", Pair::Exact},
        {"Smith, John", "John Smith", Pair::Exact},
        {"J. A. Smith", "JA Smith", Pair::Exact},
        {"J.A. Smith", "j a smith", Pair::Exact},
        {"JOHN SMITH", "john smith", Pair::Exact},
        {"Jean-Luc Picard", "Jean Luc Picard", Pair::Exact},
        {"Gear cutting", "Gear-cutting", Pair::Exact},
        // Near: at most two edits, both folds of 8 characters or more.
        {"Margaret OBrien", "Margaret O'Brien", Pair::Near},
        {"John Smith", "John Smyth", Pair::Near},
        {"Ann O'Neil", "Ann ONeil", Pair::Near},
        {"Margaret OBrien", "Nargaret OBrien", Pair::Near}, // the first letters differ: found by the last
        {"Clockmaking", "Clock making tools", Pair::None},
        {"Li Wei", "Li Wen", Pair::None}, // near, but short
        {"Ann Lee", "Ann Leo", Pair::None},
        {"John Smith", "Jane Smyth", Pair::None}, // three edits
        {"R.R. Haywood", "R.R. Hayward", Pair::Near},
        {"Smith, John, Jr.", "John Smith Jr.", Pair::None},
        {"Bob Lathe", "Cy North", Pair::None},
        {"", "", Pair::None}, // nothing to compare
        {"...", "-", Pair::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pairOf(c.a, c.b), c.pair) << c.a << " / " << c.b;
}

TEST(FindCandidates, ExactPairsFirstThenTheMostUsed) {
    const std::vector<NameRow> rows{
        {1, "R.R. Haywood", 10},    {2, "RR Haywood", 1},  {3, "Haywood, R.R.", 2},
        {4, "John Smith", 50},      {5, "John Smyth", 40}, {6, "Margaret OBrien", 0},
        {7, "Margaret O'Brien", 1}, {8, "Li Wei", 9},      {9, "Li Wen", 9},
    };
    std::vector<std::string> order;
    for (const Candidate& c : findCandidates(rows))
        order.push_back(std::string(c.exact ? "exact " : "near ") + std::to_string(c.first.key) + "-" +
                        std::to_string(c.second.key) + " " + std::to_string(c.first.lines + c.second.lines));
    EXPECT_EQ(order,
              (std::vector<std::string>{"exact 1-3 12", "exact 1-2 11", "exact 2-3 3", "near 4-5 90", "near 6-7 1"}));
}

TEST(WithoutNotSame, AMarkCountsWhileBothNamesAreAsMarked) {
    const std::vector<Candidate> found = findCandidates({{3, "John Smith", 0}, {8, "John Smyth", 0}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(withoutNotSame(found, {{3, "John Smith", 8, "John Smyth"}}).empty());
    EXPECT_TRUE(withoutNotSame(found, {{8, "John Smyth", 3, "John Smith"}}).empty()) << "either order";
    EXPECT_EQ(withoutNotSame(found, {{3, "John Smith", 8, "John Smithe"}}).size(), 1u) << "renamed since";
    EXPECT_EQ(withoutNotSame(found, {{3, "John Smith", 9, "John Smyth"}}).size(), 1u) << "another key";
    EXPECT_EQ(withoutNotSame(found, {}).size(), 1u);
}

TEST(MergeQuestion, GivesTheCounts) {
    EXPECT_EQ(mergeQuestion({77, "R.R. Haywood", 3}, {812, "RR Haywood", 14}),
              "Move the 14 index lines of \"RR Haywood\" (key 812) to \"R.R. Haywood\" (key 77) and remove "
              "\"RR Haywood\"?");
    EXPECT_EQ(mergeQuestion({2, "Clocks", 3}, {5, "Clock", 1}),
              "Move the 1 index line of \"Clock\" (key 5) to \"Clocks\" (key 2) and remove \"Clock\"?");
}

// Two names that differ by a NUL or another control character read as two in the question.
TEST(MergeQuestion, ShowsEveryControlCharacterAsAnEscape) {
    using namespace std::string_literals;
    EXPECT_EQ(mergeQuestion({206, "nul inside", 1}, {207, "nul\0inside"s, 2}),
              "Move the 2 index lines of \"nul\\0inside\" (key 207) to \"nul inside\" (key 206) and remove "
              "\"nul\\0inside\"?");
    EXPECT_EQ(mergeQuestion({1, "Bold \x1B[1mName", 1}, {2, "Two\nlines", 1}),
              "Move the 1 index line of \"Two\\nlines\" (key 2) to \"Bold \\x1B[1mName\" (key 1) and remove "
              "\"Two\\nlines\"?");
}

// The merge log is SQL that gives each value back: a NUL and every other control character as its char().
TEST(MergeLogEntry, WritesEveryControlCharacterAsItsChar) {
    using namespace std::string_literals;
    MergeOutcome m{{206, "nul inside", std::nullopt}, {207, "nul\0inside"s, "esc\x1B\t\x7F"}, {}};
    EXPECT_EQ(mergeLogEntry("now", NameKind::Authors, m),
              "now  Merge of two authors\r\n"
              "Kept: pk_authors = 206, author_name = 'nul inside', notes = NULL\r\n"
              "Removed: pk_authors = 207, author_name = 'nul' || char(0) || 'inside', notes = 'esc' || char(27) || '' "
              "|| char(9) || '' || char(127) || ''\r\n"
              "Moved jov_idx lines (pk_jov_idx): none\r\n");
}

TEST(MergeLogEntry, HoldsWhatUndoesTheMergeOneValueALine) {
    MergeOutcome m{{77, "R.R. Haywood", std::nullopt}, {812, "O'Haywood", "two\r\nlines\n"}, {3, 5, 40}};
    EXPECT_EQ(mergeLogEntry("21/12/2026 20:30:00", NameKind::Authors, m),
              "21/12/2026 20:30:00  Merge of two authors\r\n"
              "Kept: pk_authors = 77, author_name = 'R.R. Haywood', notes = NULL\r\n"
              "Removed: pk_authors = 812, author_name = 'O''Haywood', notes = 'two' || char(13) || '' || char(10) || "
              "'lines' || char(10) || ''\r\n"
              "Moved jov_idx lines (pk_jov_idx): 3, 5, 40\r\n");
    m.movedLines.clear();
    EXPECT_EQ(mergeLogEntry("21/12/2026", NameKind::Subjects, m),
              "21/12/2026  Merge of two subjects\r\n"
              "Kept: pk_subjects = 77, subject = 'R.R. Haywood', notes = NULL\r\n"
              "Removed: pk_subjects = 812, subject = 'O''Haywood', notes = 'two' || char(13) || '' || char(10) || "
              "'lines' || char(10) || ''\r\n"
              "Moved jov_idx lines (pk_jov_idx): none\r\n");
}

} // namespace
} // namespace jov::maintain
