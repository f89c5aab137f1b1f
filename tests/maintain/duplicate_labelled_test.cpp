// The groups measured against labelled sets of author names and subjects (tests/fixtures/duplicates/):
// of the pairs each tier offers, how many are one person (precision), and of the pairs that are one
// person, how many the tiers offer (recall). The groups kept between readings are checked against
// groups found afresh, over the same names changed many ways.

#include "maintain/duplicate_groups.h"
#include "maintain/name_parts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace jov::maintain {
namespace {

struct Labelled {
    std::vector<NameRow> rows;
    std::map<std::int64_t, std::string> label; // a row's person or topic
};

Labelled readLabelled(const std::string& file) {
    std::ifstream in(std::string(JOV_FIXTURES_DIR) + "/duplicates/" + file);
    EXPECT_TRUE(in) << file;
    Labelled set;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        const auto key = static_cast<std::int64_t>(set.rows.size() + 1);
        // Every name one line: the ranking by lines plays no part in what is joined.
        set.rows.push_back({key, line.substr(tab + 1), 1});
        set.label[key] = line.substr(0, tab);
    }
    return set;
}

struct Figures {
    long offered[4] = {0, 0, 0, 0}; // by tier
    long right[4] = {0, 0, 0, 0};
    long samePerson = 0;   // the pairs of the set that are one person
    long couldBe = 0;      // names listed as "could be one of"
    long couldBeRight = 0; // of those, listed under their own person among others

    double precision(int upTo) const {
        long o = 0, r = 0;
        for (int t = 1; t <= upTo; ++t) {
            o += offered[t];
            r += right[t];
        }
        return o ? static_cast<double>(r) / static_cast<double>(o) : 1.0;
    }
    double recall(int upTo) const {
        long r = 0;
        for (int t = 1; t <= upTo; ++t)
            r += right[t];
        return static_cast<double>(r) / static_cast<double>(samePerson);
    }
};

Figures measure(NameKind kind, const Labelled& set, const char* what) {
    Figures f;
    std::map<std::string, long> sizes;
    for (const auto& [key, label] : set.label)
        ++sizes[label];
    for (const auto& [label, n] : sizes)
        f.samePerson += n * (n - 1) / 2;
    std::map<std::int64_t, std::vector<std::string>> under; // a could-be name: the people of its groups
    for (const DuplicateGroup& g : findGroups(kind, set.rows)) {
        for (std::size_t i = 0; i < g.spellings.size(); ++i)
            for (std::size_t j = i + 1; j < g.spellings.size(); ++j) {
                const int tier = g.pairTier(i, j);
                ++f.offered[tier];
                if (set.label.at(g.spellings[i].key) == set.label.at(g.spellings[j].key))
                    ++f.right[tier];
            }
        for (const NameRow& c : g.couldBe)
            under[c.key].push_back(set.label.at(g.spellings.front().key));
    }
    for (const auto& [key, people] : under) {
        ++f.couldBe;
        if (std::find(people.begin(), people.end(), set.label.at(key)) != people.end())
            ++f.couldBeRight;
    }
    std::printf("%s: %zu names, %zu people, %ld pairs of one person\n", what, set.rows.size(), sizes.size(),
                f.samePerson);
    for (int t = 1; t <= 3; ++t)
        std::printf("  tier %d: %ld pairs, %ld of one person: precision %.3f; tiers 1-%d: precision %.3f, recall "
                    "%.3f\n",
                    t, f.offered[t], f.right[t],
                    f.offered[t] ? static_cast<double>(f.right[t]) / static_cast<double>(f.offered[t]) : 1.0, t,
                    f.precision(t), f.recall(t));
    std::printf("  could be one of: %ld names, %ld of them under their own person\n", f.couldBe, f.couldBeRight);
    return f;
}

TEST(LabelledNames, TheTiersOfferMostlyOnePersonAndFindMostOfThem) {
    const Labelled set = readLabelled("labelled_authors.tsv");
    std::map<std::string, int> sizes;
    for (const auto& [key, label] : set.label)
        ++sizes[label];
    ASSERT_GE(set.rows.size(), 300u);
    ASSERT_GE(std::count_if(sizes.begin(), sizes.end(), [](const auto& s) { return s.second >= 2; }), 150);

    const Figures f = measure(NameKind::Authors, set, "authors");
    EXPECT_GE(f.precision(2), 0.9);
    EXPECT_GE(f.precision(3), 0.8);
    EXPECT_GE(f.recall(3), 0.85);
}

TEST(LabelledNames, TheTiersOfSubjects) {
    const Labelled set = readLabelled("labelled_subjects.tsv");
    ASSERT_GE(set.rows.size(), 80u);
    const Figures f = measure(NameKind::Subjects, set, "subjects");
    EXPECT_GE(f.precision(2), 0.9);
    EXPECT_GE(f.precision(3), 0.8);
    EXPECT_GE(f.recall(3), 0.85);
}

// "tier: key key key | could be: key", a group a line, for comparing two ways of finding them.
std::vector<std::string> keysOf(const std::vector<DuplicateGroup>& groups) {
    std::vector<std::string> out;
    for (const DuplicateGroup& g : groups) {
        std::string line = std::to_string(g.tier) + ":";
        // The sets' numbers in the order they first appear, as any numbering of them is the same.
        std::map<int, int> one, surely;
        for (std::size_t i = 0; i < g.spellings.size(); ++i)
            line += " " + std::to_string(g.spellings[i].key) + "/" +
                    std::to_string(one.emplace(g.oneName[i], one.size()).first->second) + "/" +
                    std::to_string(surely.emplace(g.surelyOne[i], surely.size()).first->second);
        line += " |";
        for (const NameRow& r : g.couldBe)
            line += " " + std::to_string(r.key);
        out.push_back(line);
    }
    return out;
}

TEST(LabelledNames, GroupsKeptBetweenReadingsAreTheGroupsFoundAfresh) {
    for (NameKind kind : {NameKind::Authors, NameKind::Subjects}) {
        const Labelled set = readLabelled(kind == NameKind::Authors ? "labelled_authors.tsv" : "labelled_subjects.tsv");
        std::mt19937 random(20240611);
        std::vector<NameRow> rows = set.rows;
        DuplicateFinder finder(kind);
        std::vector<NotSame> marks;
        std::int64_t nextKey = 100000;
        for (int round = 0; round < 30; ++round) {
            // Rows gone (merged), renamed, added with a name of another row, counts changed, marks.
            auto pick = [&] { return static_cast<std::size_t>(random() % rows.size()); };
            for (int k = 0; k < 3 && rows.size() > 10; ++k)
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(pick()));
            for (int k = 0; k < 3; ++k)
                rows[pick()].name = set.rows[random() % set.rows.size()].name;
            for (int k = 0; k < 2; ++k)
                rows.push_back({nextKey++, set.rows[random() % set.rows.size()].name, 1});
            rows[pick()].lines += 5;
            const NameRow& a = rows[pick()];
            const NameRow& b = rows[pick()];
            marks.push_back({a.key, a.name, b.key, b.name});
            std::shuffle(rows.begin(), rows.end(), random);
            finder.update(rows, marks);
            ASSERT_EQ(keysOf(finder.groups()), keysOf(findGroups(kind, rows, marks))) << "round " << round;
            if (round > 0) {
                EXPECT_LE(finder.lastCompared(), 5u) << "three renamed, two new";
            }
        }
    }
}

// A name that is not among the rows (a new author of an import) is joined with the row that comparing
// it with every row by the tiers finds, at the same tier: the candidates looked up miss none.
TEST(LabelledNames, ANewNameIsJoinedWithTheRowThatComparingWithEveryRowFinds) {
    for (NameKind kind : {NameKind::Authors, NameKind::Subjects}) {
        SCOPED_TRACE(kind == NameKind::Authors ? "authors" : "subjects");
        const Labelled set = readLabelled(kind == NameKind::Authors ? "labelled_authors.tsv" : "labelled_subjects.tsv");
        // Every other name is a row, with lines that differ; the rest are the new names.
        std::vector<NameRow> rows;
        std::vector<std::string> added;
        for (const NameRow& r : set.rows) {
            if (r.key % 2)
                rows.push_back({r.key, r.name, r.key % 7});
            else
                added.push_back(r.name);
        }
        DuplicateFinder finder(kind);
        finder.update(rows, {});
        const std::vector<std::optional<LikeRow>> found = finder.likeOf(added);
        ASSERT_EQ(found.size(), added.size());
        auto tier = [kind](const std::string& a, const std::string& b) {
            if (kind == NameKind::Subjects) {
                const SubjectName x = parseSubject(a), y = parseSubject(b);
                if (x.fold.empty() || y.fold.empty())
                    return 0;
                return x.fold == y.fold ? 1 : subjectTier(x, y);
            }
            const AuthorName x = parseAuthorName(a), y = parseAuthorName(b);
            if (x.fold.empty() || y.fold.empty())
                return 0;
            return x.fold == y.fold || x.words == y.words ? 1 : authorTier(x, y);
        };
        int joined = 0;
        for (std::size_t i = 0; i < added.size(); ++i) {
            SCOPED_TRACE(added[i]);
            int best = 0;
            std::int64_t mostLines = -1;
            for (const NameRow& r : rows) {
                const int t = tier(added[i], r.name);
                if (t > 0 && (best == 0 || t < best || (t == best && r.lines > mostLines))) {
                    best = t;
                    mostLines = r.lines;
                }
            }
            ASSERT_EQ(found[i].has_value(), best > 0);
            if (!found[i])
                continue;
            ++joined;
            EXPECT_EQ(found[i]->tier, best) << found[i]->row.name;
            EXPECT_EQ(tier(added[i], found[i]->row.name), best);
            EXPECT_EQ(found[i]->row.lines, mostLines) << "the most used of the surest";
        }
        EXPECT_GT(joined, static_cast<int>(added.size() / 4)) << "a set of spellings joins many";
    }
}

TEST(LikeOf, ANewSpellingOfAnOldNameAndNamesThatAreNone) {
    DuplicateFinder authors(NameKind::Authors);
    authors.update({{40, "Maurice Gaskell", 27},
                    {41, "R.R. Haywood", 3},
                    {42, "Edwin T. Marwood", 5},
                    {43, "Paul Mellor", 2},
                    {44, "Thomas Ridley", 4}},
                   {});
    const std::pair<const char*, std::pair<std::int64_t, int>> cases[] = {
        {"Maurice Gaskel", {40, 3}},  // one slip in a surname of six letters
        {"Haywood, R.R.", {41, 1}},   // one name turned round
        {"E.T. Marwood", {42, 2}},    // initials of the given names
        {"Paula Mellor", {0, 0}},     // another given name
        {"Thomas Ridley Jr", {0, 0}}, // the son
        {"Maurice Gaskell", {40, 1}}, // the same name
        {" . ", {0, 0}},              // no name
    };
    std::vector<std::string> names;
    for (const auto& c : cases)
        names.push_back(c.first);
    const auto found = authors.likeOf(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(found[i] ? found[i]->row.key : 0, cases[i].second.first);
        EXPECT_EQ(found[i] ? found[i]->tier : 0, cases[i].second.second);
    }
    DuplicateFinder subjects(NameKind::Subjects);
    subjects.update({{7, "Lathe work", 9}, {8, "Boilers", 1}, {9, "Valve gear, repair 2", 1}}, {});
    const auto s = subjects.likeOf({"Boiler", "Valve gear, repair 4", "Lathes", "lathe work"});
    EXPECT_EQ(s[0] ? s[0]->row.key : 0, 8);
    EXPECT_FALSE(s[1]) << "subjects that differ in a number";
    EXPECT_FALSE(s[2]) << "a plural of another subject's first word";
    EXPECT_EQ(s[3] ? s[3]->tier : 0, 1);
    // A name compared is not kept: the groups stay those of the rows.
    EXPECT_TRUE(authors.groups().empty());
}

} // namespace
} // namespace jov::maintain
