// The Find statements as a table: a search box's text, chips and issue range against the articles
// found, their number, their order and the counts of the three lists, each checked against a plain
// model of the view's rows, on a file of our schema and on a hand-made one whose view is an inner
// join without pk_jov_idx; through the word index, and with the words matched as text.
#include "db/connection.h"
#include "db/schema.h"
#include "db/word_index.h"
#include "query/find_run.h"
#include "query/find_search.h"
#include "query/words_match.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace jov::query;
using jov::test::execSql;

const char* const lines = R"(
insert into authors values (1, 'Ann Carver', null), (2, 'Bo Lindqvist', null), (3, 'Cy Müller', null),
 (4, 'Dee Ørsted', null), (5, 'Ed Lathe', null);
insert into subjects values (1, 'Lathes', null), (2, 'Clocks', null), (3, 'Milling', null);
insert into jov_idx values
 (1, 101, 1, 1979, 'May', 3, 1, 1, 'lathe; chuck', 'A simple lathe', null),
 (2, 102, 1, 1979, 'May', 9, 2, 2, 'clock', 'Clock escapement', 'for a lathe'),
 (3, 103, 2, 1980, 'June', 5, 1, 3, 'mill', 'Milling the clock wheels', null),
 (4, 104, 2, 1980, 'June', 12, 3, 1, 'dividing', 'Dividing head for the lathe', null),
 (5, 105, 3, 1981, 'July', 4, 4, 2, 'clocks', 'A regulator clock', 'Müller''s design'),
 (6, 106, 3, 1981, 'July', 4, 5, 1, 'chuck', 'Lathe chuck for clocks', null),
 (7, 107, 4, 1990, 'Jan', 7, 2, 3, 'milling', 'The milling machine', null),
 (8, 108, 4, 1990, 'Jan', 20, 1, 2, 'escapement', 'Escapements again', null),
 (9, 109, 5, 1991, 'Feb', 2, 3, 1, 'dividing head', 'The dividing head', 'lathes too'),
 (10, 110, 5, null, 'Feb', 8, 2, 2, 'clock', 'Clock without a year', null),
 (11, 111, 6, 1991, 'Mar', 1, 99, 1, 'lathe', 'A lathe of no author', null),
 (12, 112, null, 1991, 'Mar', null, 1, 3, 'mill', 'Milling without an issue', null),
 (13, 113, 6, 1991, 'Mar', 15, 1, 99, 'lathe', 'A lathe of no subject', null),
 (14, 114, 6, 1992, 'Apr', 3, 2, 1, 'chuck', 'Ann''s chuck', null);
)";

// The view of the hand-made file: an inner join, without the key.
const char* const handMadeView =
    "create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, a.author_name, s.subject, "
    "i.key_word, i.article_title, i.notes from jov_idx i join authors a on a.pk_authors = i.cod_author "
    "join subjects s on s.pk_subjects = i.cod_subject;";

// One article as the view shows it; a null is none.
struct Article {
    std::optional<std::int64_t> line, issue, year, page;
    std::optional<std::string> author, subject, key_word, title, notes;
};

// Sql gives a null as the text NULL, which has to be caught first because stoll throws on text
// that does not start with a number.
std::optional<std::int64_t> numberOf(const std::string& v) {
    if (v == "NULL")
        return std::nullopt;
    return std::stoll(v);
}
std::optional<std::string> textOf(const std::string& v) {
    if (v == "NULL")
        return std::nullopt;
    return v;
}

// The model reads the view through the test's own Sql helper and not through FindRun, so the
// statements under test do not supply their own expected rows.
std::vector<Article> viewRows(const std::filesystem::path& file) {
    std::vector<Article> out;
    for (const std::string& row :
         jov::test::Sql(file).rows("select line, issue, year, page, author_name, subject, key_word, article_title, "
                                   "notes from v_jov_idx")) {
        std::vector<std::string> v;
        std::size_t start = 0;
        // Each turn cuts the text up to the next bar. The last column has no bar after it and is
        // added below the loop. A value holding a bar would shift every column after it, so the
        // test rows must have none.
        for (std::size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
            v.push_back(row.substr(start, bar - start));
        v.push_back(row.substr(start));
        // The positions follow the column order of the select above: four numbers, then five
        // texts. Change both together.
        out.push_back({numberOf(v[0]), numberOf(v[1]), numberOf(v[2]), numberOf(v[3]), textOf(v[4]), textOf(v[5]),
                       textOf(v[6]), textOf(v[7]), textOf(v[8])});
    }
    return out;
}

// The five texts with their columns' names, in the index's order.
std::vector<std::pair<std::string, std::optional<std::string>>> texts(const Article& a) {
    // A piece that names a column is compared with these names, so they must be spelled as
    // wordsPieces gives them.
    return {{"article_title", a.title},
            {"key_word", a.key_word},
            {"notes", a.notes},
            {"author_name", a.author},
            {"subject", a.subject}};
}

// The model of the word index: a piece is the stems of its words one after the other in one text
// (its own column where it names one), the last one as a prefix when the piece is one.
bool indexHolds(const Article& a, const WordsPiece& piece) {
    // One typed word may give several stems, and they all join one sequence. Only the last word of
    // a prefix piece is read as a prefix.
    std::vector<std::string> stems;
    for (std::size_t i = 0; i < piece.words.size(); ++i)
        for (std::string& stem : jov::wordIndexTokens(piece.words[i], piece.prefix && i + 1 == piece.words.size()))
            stems.push_back(std::move(stem));
    for (const auto& [column, t] : texts(a)) {
        if (!t || (!piece.column.empty() && piece.column != column))
            continue;
        std::vector<std::string> words;
        for (const jov::WordIndexToken& token : jov::wordIndexTokenSpans(*t))
            words.push_back(token.word);
        // The sum on the left avoids subtracting unsigned sizes, which would wrap round when a
        // text has fewer words than the piece. A piece without stems is met by the first text that
        // is looked at.
        for (std::size_t at = 0; at + stems.size() <= words.size(); ++at) {
            bool all = true;
            for (std::size_t i = 0; i < stems.size() && all; ++i) {
                const bool last = i + 1 == stems.size();
                // Only the last stem of a prefix piece may match the start of a word; every other
                // stem must equal the whole word.
                all = piece.prefix && last ? words[at + i].starts_with(stems[i]) : words[at + i] == stems[i];
            }
            if (all)
                return true;
        }
    }
    return false;
}

// Only A to Z change, and the bytes of letters such as ü stay as they are. The call needs its
// jov:: because the plain name would find this function.
std::string asciiLower(std::string s) {
    for (char& c : s)
        c = jov::asciiLower(c);
    return s;
}

// The model of words as text: each word of a piece inside one of the texts (its own column where
// it names one), as the index reads the word or as it was typed, A to Z in either case.
bool textHolds(const Article& a, const WordsPiece& piece, const std::string& typed) {
    // Each word is looked for on its own, so the words of a phrase may lie apart or in different
    // texts, unlike in indexHolds. A word also counts inside a longer one, which is why the prefix
    // flag is not read here.
    for (std::size_t i = 0; i < piece.words.size(); ++i) {
        std::vector<std::string> spellings{piece.words[i]};
        // The places are offsets into the typed text, so typed must be the same string that was
        // given to wordsPieces. A word without a place is tried only in the spelling the piece
        // has.
        if (i < piece.places.size())
            spellings.push_back(typed.substr(piece.places[i].begin, piece.places[i].end - piece.places[i].begin));
        bool found = false;
        for (const auto& [column, t] : texts(a))
            for (const std::string& w : spellings)
                found = found || (t && (piece.column.empty() || piece.column == column) &&
                                  asciiLower(*t).find(asciiLower(w)) != std::string::npos);
        if (!found)
            return false;
    }
    return true;
}

// Every group of pieces met (the pieces of one OR group mean either), and no excluded piece.
bool wordsHold(const Article& a, const std::string& text, FindWords::Mode mode) {
    // A group starts as false and turns true once one of its pieces holds. In "dividing OR
    // escapement" either piece is enough, while two plain words stand in two groups that must both
    // hold.
    std::map<int, bool> groups;
    for (const WordsPiece& piece : wordsPieces(text)) {
        const bool holds = mode == FindWords::Mode::Index ? indexHolds(a, piece) : textHolds(a, piece, text);
        // An excluded piece never enters the groups. It can only reject the article.
        if (piece.excluded) {
            if (holds)
                return false;
            continue;
        }
        groups[piece.group] = groups[piece.group] || holds;
    }
    // With no groups all_of gives true, so an empty text is met by every article, and "-lathe
    // -clock" by every article that holds neither.
    return std::all_of(groups.begin(), groups.end(), [](const auto& g) { return g.second; });
}

bool chipHolds(const Article& a, const FindChip& c) {
    // A chip without a value stands for articles without one. Year, author and subject get this
    // from comparing two optionals, where two empty ones are equal; the decade tests it apart.
    // Decade 1980 covers 1980 to 1989.
    switch (c.kind) {
    case FindChip::Kind::Decade:
        return c.number ? a.year && *a.year >= *c.number && *a.year <= *c.number + 9 : !a.year;
    case FindChip::Kind::Year:
        return c.number ? a.year == c.number : !a.year;
    case FindChip::Kind::Author:
        return a.author == c.name;
    case FindChip::Kind::Subject:
        break;
    }
    return a.subject == c.name;
}

// Whether an article meets the search, leaving out the chips of one list when skip is given.
bool meets(const Article& a, const FindSearch& s, FindWords::Mode mode, std::optional<FindList> skip = {}) {
    if (!wordsHold(a, s.text, mode))
        return false;
    for (FindList list : findLists) {
        if (list == skip)
            continue;
        bool any = false, some = false;
        for (const FindChip& c : s.chips)
            if (listOf(c.kind) == list) {
                some = true;
                any = any || chipHolds(a, c);
            }
        if (some && !any)
            return false;
    }
    if (s.issueFrom && !(a.issue && *a.issue >= *s.issueFrom))
        return false;
    if (s.issueTo && !(a.issue && *a.issue <= *s.issueTo))
        return false;
    return true;
}

// A list's counts, as the statements give them: years all, names the 15 largest, then by name, a
// missing one first.
std::vector<std::string> modelList(const std::vector<Article>& all, const FindSearch& s, FindWords::Mode mode,
                                   FindList list) {
    // A list is counted without its own chips, so with Ann Carver chosen the author list still
    // shows the other names and their numbers. The chips of the other lists, the words and the
    // range still apply.
    const bool own = std::any_of(s.chips.begin(), s.chips.end(), [list](auto& c) { return listOf(c.kind) == list; });
    // The map sorts by name, and an empty optional comes before any text. This is the order that
    // equal counts keep below.
    std::map<std::optional<std::string>, std::int64_t> counts;
    for (const Article& a : all)
        if (meets(a, s, mode, own ? std::optional(list) : std::nullopt))
            ++counts[list == FindList::Years     ? (a.year ? std::optional(std::to_string(*a.year)) : std::nullopt)
                     : list == FindList::Authors ? a.author
                                                 : a.subject];
    std::vector<std::pair<std::optional<std::string>, std::int64_t>> sorted(counts.begin(), counts.end());
    if (list != FindList::Years) {
        // The sort must be stable, or names with the same count would lose the map's order. The
        // cut comes after it, so the smallest counts are the ones dropped.
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.second > y.second; });
        if (sorted.size() > std::size_t(findListLength))
            sorted.resize(findListLength);
    }
    std::vector<std::string> out;
    for (auto& [value, n] : sorted)
        out.push_back(value.value_or("(none)") + ":" + std::to_string(n));
    // Years are sorted as finished text here and in shown, so the comparison checks the years and
    // their counts but not the order in which the statement returns them.
    if (list == FindList::Years)
        std::sort(out.begin(), out.end());
    return out;
}

// This gives the found counts the same form as modelList, "value:count" with "(none)" for a
// missing value, so that the two can be compared directly.
std::vector<std::string> shown(const std::vector<FindCount>& counts, FindList list) {
    std::vector<std::string> out;
    for (const FindCount& c : counts)
        out.push_back(
            (list == FindList::Years ? (c.number ? std::optional(std::to_string(*c.number)) : std::nullopt) : c.name)
                .value_or("(none)") +
            ":" + std::to_string(c.count));
    if (list == FindList::Years)
        std::sort(out.begin(), out.end());
    return out;
}

// Newest issue first, then page, then line; missing values last.
bool issueOrder(const Article& x, const Article& y) {
    auto key = [](const Article& a) {
        return std::tuple(!a.issue.has_value(), -a.issue.value_or(0), !a.page.has_value(), a.page.value_or(0),
                          a.line.value_or(0));
    };
    return key(x) < key(y);
}

struct Case {
    const char* name;
    FindSearch search;
    bool ranked = false; // the words rank the articles: their order is the index's, not the model's
};

// The fields of a search are given in the order text, chips, first issue, last issue. O'Neil is no
// author of the file, so that case expects nothing found and a quote that does not break the
// statement.
std::vector<Case> cases() {
    using C = FindChip;
    return {
        {"Everything", {}},
        {"OneWord", {"lathe"}, true},
        {"TwoWordsInAnyOrder", {"chuck lathe"}, true},
        {"Prefix", {"escap*"}, true},
        {"Phrase", {"\"dividing head\""}, true},
        {"WordLeftOut", {"clock -milling"}, true},
        {"OnlyWordsLeftOut", {"-lathe -clock"}},
        {"AccentsDoNotCount", {"muller"}, true},
        {"FoldedLetters", {"orsted"}, true},
        {"Stems", {"clocks"}, true},
        {"EitherWord", {"dividing OR escapement"}, true},
        {"NotWord", {"lathe NOT chuck"}, true},
        {"OneFieldAlone", {"title:lathe"}, true},
        {"FieldAndEither", {"author:ann OR subject:clocks"}, true},
        {"NothingHoldsIt", {"zeppelin"}, true},
        {"OneAuthor", {"", {C::author("Ann Carver")}}},
        {"TwoAuthorsMeanEither", {"", {C::author("Ann Carver"), C::author("Bo Lindqvist")}}},
        {"AuthorAndYearMeanBoth", {"", {C::author("Ann Carver"), C::year(1980)}}},
        {"DecadeOrYear", {"", {C::decade(1980), C::year(1990)}}},
        {"NoYear", {"", {C::year(std::nullopt)}}},
        {"NoAuthor", {"", {C::author(std::nullopt)}}},
        {"NoSubject", {"", {C::subject(std::nullopt)}}},
        {"IssueRange", {"", {}, 2, 4}},
        {"IssueFromOnly", {"", {}, 5, std::nullopt}},
        {"WordsSubjectAndRange", {"lathe", {C::subject("Lathes")}, 1, 5}, true},
        {"WordsAndTwoSubjects", {"clock", {C::subject("Clocks"), C::subject("Milling")}}, true},
        {"NameWithAQuote", {"", {C::author("O'Neil")}}},
    };
}

struct FileShape {
    bool handMade;
    FindWords::Mode mode;
};

class FindStatementsTest : public ::testing::TestWithParam<FileShape> {
protected:
    // The tables must exist before the rows go in, and the word index is built once they are
    // there. Only then can checkWordIndex tell whether articles are looked up by key or by their
    // texts. In text mode no index is built and lookup keeps its default.
    void SetUp() override {
        file = dir.file("JOV_idx.db");
        if (GetParam().handMade) {
            execSql(file, std::string(jov::test::handMadeIndexTables) + handMadeView);
        } else {
            jov::createIndexDatabase(file);
        }
        execSql(file, lines);
        if (GetParam().mode == FindWords::Mode::Index) {
            jov::Connection c(file, jov::Connection::Mode::ReadWrite, "test");
            jov::buildWordIndex(c);
            lookup = jov::checkWordIndex(c).lookup;
        }
    }
    FindWords words() const { return {GetParam().mode, lookup}; }

    jov::test::TempWorkdir dir;
    std::filesystem::path file;
    jov::WordIndexLookup lookup = jov::WordIndexLookup::ByKey;
};

TEST_P(FindStatementsTest, AnswerAsThePlainModelDoes) {
    // Only the hand-made view lacks the key, so only there does the index have to be looked up by
    // the five texts.
    EXPECT_EQ(lookup, GetParam().handMade && GetParam().mode == FindWords::Mode::Index ? jov::WordIndexLookup::ByTexts
                                                                                       : jov::WordIndexLookup::ByKey);
    const std::vector<Article> all = viewRows(file);
    FindRun run(file);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The 4 limits the first batch of rows. The count and the three lists still cover all
        // articles found.
        FindResult r = run.search(c.search, words(), {}, 4);
        std::vector<Article> expected;
        for (const Article& a : all)
            if (meets(a, c.search, GetParam().mode))
                expected.push_back(a);
        std::stable_sort(expected.begin(), expected.end(), issueOrder);
        EXPECT_EQ(r.answer.count, static_cast<std::int64_t>(expected.size()));

        // Four rows first, then the rest when asked for: together every article once.
        FoundRows rows("found");
        // Only the rows are moved out; the answer and the complete flag of r are still read below.
        rows.show(std::move(r.rows));
        // Exactly four articles also count as complete, so the search has to tell four from more
        // than four.
        EXPECT_EQ(r.complete, expected.size() < 4 || expected.size() == 4);
        EXPECT_LE(rows.recordCount(), 4);
        // The call passes only the number of rows already shown, so run must still hold this
        // search. Another search on it before this line would continue the wrong one.
        rows.append(run.moreRows(rows.recordCount()));
        std::vector<std::int64_t> got, want;
        const int line = rows.fieldIndex("line");
        for (int i = 0; i < rows.recordCount(); ++i)
            got.push_back(std::get<std::int64_t>(rows.value(i, line)));
        for (const Article& a : expected)
            want.push_back(*a.line);
        // Text mode has no rank, so there even the cases marked as ranked must come in the model's
        // issue order.
        const bool ranked = c.ranked && GetParam().mode == FindWords::Mode::Index;
        if (ranked) {
            // The index's rank decides the order; the articles are the model's.
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(findStatements(c.search, words()).ranked, ranked);

        EXPECT_EQ(shown(r.answer.years, FindList::Years), modelList(all, c.search, GetParam().mode, FindList::Years));
        EXPECT_EQ(shown(r.answer.authors, FindList::Authors),
                  modelList(all, c.search, GetParam().mode, FindList::Authors));
        EXPECT_EQ(shown(r.answer.subjects, FindList::Subjects),
                  modelList(all, c.search, GetParam().mode, FindList::Subjects));
    }
}

TEST_P(FindStatementsTest, RankedWordsPutTheBestMatchFirst) {
    if (GetParam().mode != FindWords::Mode::Index)
        GTEST_SKIP() << "words matched as text have no rank";
    FindRun run(file);
    // In the title and the key words, which weigh most, before the notes alone.
    FoundRows rows("found");
    rows.show(run.search({"lathe"}, words()).rows);
    ASSERT_GT(rows.recordCount(), 2);
    const int line = rows.fieldIndex("line");
    // Maps each line number to its position in the result, so a smaller number means a better
    // place.
    std::map<std::int64_t, int> place;
    for (int i = 0; i < rows.recordCount(); ++i)
        place[std::get<std::int64_t>(rows.value(i, line))] = i;
    // Checked first because at() below throws for a line that was not found.
    ASSERT_EQ(place.count(102), 1u);
    for (std::int64_t titled : {101, 104, 106})
        EXPECT_LT(place.at(titled), place.at(102)) << titled << " holds lathe in its title, 102 in its notes alone";
    // In the order of the engine's own bm25, then by issue: by key, or by the five texts where the
    // view does not show the key.
    std::vector<std::string> found;
    for (int i = 0; i < rows.recordCount(); ++i)
        found.push_back(std::to_string(std::get<std::int64_t>(rows.value(i, line))));
    // The weights follow the column order title, key words, notes, author, subject. In FTS5 a
    // better match has a smaller bm25, so ascending order puts the best first. Nulls become empty
    // texts because a null equals nothing in SQL and the lookup by texts would miss those rows.
    const std::string ranked =
        "select jovapp_words.rowid as k, bm25(jovapp_words, 10.0, 10.0, 1.0, 5.0, 5.0) as rank, "
        "coalesce(j.article_title, '') as t1, coalesce(j.key_word, '') as t2, coalesce(j.notes, '') as t3, "
        "coalesce(a.author_name, '') as t4, coalesce(s.subject, '') as t5 from jovapp_words join jov_idx j on "
        "j.pk_jov_idx = jovapp_words.rowid left join authors a on a.pk_authors = j.cod_author left join subjects s "
        "on s.pk_subjects = j.cod_subject where jovapp_words match '\"lathe\"'";
    // Several articles may share the same five texts, so the lookup by texts can meet more than
    // one rank and takes the best, which is the smallest.
    const std::string rankOfLine =
        lookup == jov::WordIndexLookup::ByKey
            ? "(select rank from r where k = v.pk_jov_idx)"
            : "(select min(rank) from r where (t1, t2, t3, t4, t5) = (" + std::string(wordsViewTexts) + "))";
    // Articles that the words do not match get no rank and are left out. Equal ranks fall back to
    // the order of issueOrder: newest issue, page, line.
    EXPECT_EQ(found, jov::test::Sql(file).rows("with r as materialized (" + ranked +
                                               ") select line from (select v.line, v.issue, v.page, " + rankOfLine +
                                               " as rank from v_jov_idx v) where rank is not null order by rank, "
                                               "issue desc nulls last, page nulls last, line"));
}

TEST_P(FindStatementsTest, AFilterLineFindsAnyOtherName) {
    FindRun run(file);
    run.search({"", {FindChip::year(1979)}}, words());
    const std::vector<FindCount> authors = run.list(FindList::Authors, "lind");
    ASSERT_EQ(authors.size(), 1u);
    EXPECT_EQ(authors[0].name, "Bo Lindqvist");
    EXPECT_EQ(authors[0].count, 1);
    // A quote and a percent sign are looked for as they are.
    EXPECT_TRUE(run.list(FindList::Authors, "O'N%").empty());
    EXPECT_EQ(run.list(FindList::Subjects, "LATH").size(), 1u) << "A to Z in either case";
}

TEST_P(FindStatementsTest, ListsOfWholeFileAreCountedOnceWhileItIsUnchanged) {
    FindRun run(file);
    // With only an author chip, the author list leaves that chip out and so counts the whole file,
    // which is the case where kept counts could go stale.
    const FindSearch oneAuthor{"", {FindChip::author("Ann Carver")}};
    const std::int64_t before = run.search(oneAuthor, words()).answer.authors.front().count;
    // Another program adds a line of Bo Lindqvist's: the whole file's author counts are read again.
    execSql(file, "insert into jov_idx values (15, 115, 7, 1993, 'May', 2, 2, 1, 'x', 'Another', null)");
    const FindResult after = run.search(oneAuthor, words());
    std::int64_t bo = 0;
    for (const FindCount& c : after.answer.authors)
        if (c.name == "Bo Lindqvist")
            bo = c.count;
    EXPECT_EQ(bo, 5) << "counted again after another connection's change";
    EXPECT_GT(before, 0);
}

// Both file shapes run with both ways of matching words. GoogleTest needs each name to be unique
// and made of letters, digits or underscores, as in SchemaIndex or HandMadeText.
INSTANTIATE_TEST_SUITE_P(Files, FindStatementsTest,
                         ::testing::Values(FileShape{false, FindWords::Mode::Index},
                                           FileShape{true, FindWords::Mode::Index},
                                           FileShape{false, FindWords::Mode::Text},
                                           FileShape{true, FindWords::Mode::Text}),
                         [](const ::testing::TestParamInfo<FileShape>& p) {
                             return std::string(p.param.handMade ? "HandMade" : "Schema") +
                                    (p.param.mode == FindWords::Mode::Index ? "Index" : "Text");
                         });

TEST(FindChips, CaptionsAndDecades) {
    EXPECT_EQ(chipCaption(FindChip::decade(1990)), "1990s");
    EXPECT_EQ(chipCaption(FindChip::year(1994)), "1994");
    EXPECT_EQ(chipCaption(FindChip::year(std::nullopt)), "No year");
    EXPECT_EQ(chipCaption(FindChip::author("Ann")), "Author: Ann");
    EXPECT_EQ(chipCaption(FindChip::subject(std::nullopt)), "No subject");
    // The years are given out of order on purpose: 1981 with 1 and 1980 with 4 must meet in one
    // decade of 5, and the decades must come newest first.
    const std::vector<FindDecade> d =
        decadesOf({{1979, {}, 2}, {1981, {}, 1}, {1980, {}, 4}, {std::nullopt, {}, 3}, {1990, {}, 1}});
    // An assertion that stops the test, since the lines below index into d.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].first, 1990);
    EXPECT_EQ(d[1].first, 1980);
    EXPECT_EQ(d[1].count, 5);
    ASSERT_EQ(d[1].years.size(), 2u);
    EXPECT_EQ(d[1].years[0].number, 1981) << "the newest year first";
    EXPECT_EQ(d[2].first, 1970);
    EXPECT_FALSE(d[3].first.has_value()) << "the articles without a year come last";
    EXPECT_EQ(d[3].count, 3);
    // An empty search still gets a text. Otherwise the parts follow in the order words, chips,
    // issue range, with a middle dot between them.
    EXPECT_EQ(searchSummary({}), "Every article");
    EXPECT_EQ(searchSummary({"lathe", {FindChip::author("Ann")}, 3, 9}),
              "\"lathe\" \u00b7 Author: Ann \u00b7 issues 3\u20139");
}

} // namespace
