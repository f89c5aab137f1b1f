// The Words criterion: the typed text, its match in the word index, the statements that carry it,
// and "Did you mean" when it finds nothing. The rows each text must find are worked out here by a
// plain scan of the five texts, from what the text means, written out beside it: case, accents and
// the letters that do not decompose folded, the English endings of this file's words taken off, a
// phrase's words together, either of an OR, none of what must not appear, a field alone.

#include "db/connection.h"
#include "db/schema.h"
#include "db/sqlite_query.h"
#include "db/word_index.h"
#include "db/word_rank.h"
#include "query/query_criteria.h"
#include "query/query_plan.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

using namespace jov::query;
using jov::test::Sql;
using jov::test::TempWorkdir;

namespace {

using Rows = std::vector<std::string>;

const char* const lines =
    "insert into authors values (1, 'Hans Müller', null), (2, 'Ann O''Neil', null), (3, 'Zoë Weller', null),"
    " (4, 'Title Writer', null), (5, 'Bjørn Ørsted', null);"
    "insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null), (3, 'École de tour', null),"
    " (4, 'Near and far', null), (5, 'Gearing', null);"
    "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, key_word, article_title, notes) values"
    " (11, 1, 1, 1, 'lathe, chuck', 'A dividing head for the lathe', null),"
    " (12, 2, 2, 2, 'dividing', 'Lathe dividing attachment', 'see page 5'),"
    " (13, 3, 3, 3, 'école', 'Escapements', 'clock notes'),"
    " (14, 4, 1, 2, 'gear', 'Gear cutting', 'don''t use 100% speed'),"
    " (15, 5, 2, 1, 'tool_post', 'Tool post for lathes', 'and or not'),"
    " (16, 6, 3, 4, 'near', 'Near the headstock', 'title: x'),"
    " (17, 7, 4, 3, 'x', 'Title page x', 'AND OR NOT NEAR'),"
    " (18, 8, 1, 1, 'lathe', 'Knurling tool', 'Müller''s design'),"
    " (19, 9, 2, 2, 'clock', 'Clock gears', 'a dividing plate'),"
    " (20, 10, 3, 3, 'steam', 'Steam engine', null),"
    " (21, 11, 99, 1, 'spindle', 'Lathe spindle nose', null),"
    " (22, 12, 5, 5, 'clocking', 'Straße clocks', 'Łukasz’s design'),"
    " (23, 13, 5, 3, 'divided', 'Divided circles', 'escapements');";

// The files the words are looked for on: our schema's, and ones made by hand, with an inner or a left
// join, whose view shows the key pk_jov_idx among its columns or does not show it at all. Line 11 has
// no author: only a left join shows it.
struct Shape {
    const char* name;
    bool handMade;
    bool showsKey;
    const char* join;
};

const Shape shapes[] = {
    {"Schema", false, true, "left join"},
    {"HandMade", true, true, "join"},
    {"HandMadeViewWithoutKey", true, false, "join"},
    {"HandMadeLeftJoinViewWithoutKey", true, false, "left join"},
};

// The hand-made view, with or without the key.
std::string handMadeView(const Shape& shape, bool showsKey) {
    return std::string("drop view if exists v_jov_idx; create view v_jov_idx as select ") +
           (showsKey ? "i.pk_jov_idx, " : "") +
           "a.author_name, s.subject, i.line, i.issue, i.year, i.month, i.page, i.key_word, i.article_title, "
           "i.notes from jov_idx i " +
           shape.join + " authors a on a.pk_authors = i.cod_author " + shape.join +
           " subjects s on s.pk_subjects = i.cod_subject;";
}

jov::WordIndexLookup lookupOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const jov::WordIndexCheck check = jov::checkWordIndex(db);
    sqlite3_close(db);
    EXPECT_EQ(check.state, jov::WordIndexCheck::State::Sound) << check.reason;
    return check.lookup;
}

struct WordsFile {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    jov::WordIndexLookup lookup = jov::WordIndexLookup::ByKey;
    explicit WordsFile(const Shape& shape = shapes[0]) {
        if (!shape.handMade)
            jov::createIndexDatabase(path);
        else
            Sql(path).exec(std::string(jov::test::handMadeIndexTables) + handMadeView(shape, shape.showsKey));
        Sql(path).exec(lines);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        jov::buildWordIndex(db);
        sqlite3_close(db);
        lookup = lookupOf(path);
    }
};

// Folds a text for the letters of these rows: case, the accents of ü, ë, é, É, and ø, Ø, ß, Ł, ’.
std::string fold(std::string s) {
    const std::pair<std::string, std::string> letters[] = {{"ü", "u"}, {"Ü", "u"}, {"ë", "e"},  {"é", "e"}, {"É", "e"},
                                                           {"ø", "o"}, {"Ø", "o"}, {"ß", "ss"}, {"Ł", "l"}, {"’", "'"}};
    for (const auto& [from, to] : letters)
        for (std::size_t p; (p = s.find(from)) != std::string::npos;)
            s.replace(p, from.size(), to);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The English endings of this file's words, and of the words typed here, taken off: each word as
// the word it is a form of.
std::string stemOf(const std::string& word) {
    static const std::map<std::string, std::string> forms = {{"clocks", "clock"},   {"clocking", "clock"},
                                                             {"lathes", "lathe"},   {"dividing", "divide"},
                                                             {"divided", "divide"}, {"gears", "gear"},
                                                             {"gearing", "gear"},   {"notes", "note"},
                                                             {"titles", "title"},   {"escapements", "escapement"},
                                                             {"engines", "engine"}, {"circles", "circle"},
                                                             {"heads", "head"},     {"tools", "tool"},
                                                             {"designs", "design"}};
    const auto f = forms.find(word);
    return f == forms.end() ? word : f->second;
}

Rows wordsOf(const std::string& text) {
    Rows out;
    std::string w;
    for (char c : fold(text) + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            w += c;
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    return out;
}

// Whether the words of phrase ("a b", "a b*": the last a prefix of a word) stand together in one of
// texts, or in the text of field alone ("title=a b"), each word as any form of it.
bool holds(const Rows& texts, std::string phrase) {
    const std::pair<const char*, std::size_t> fields[] = {
        {"title=", 0}, {"keyword=", 1}, {"notes=", 2}, {"author=", 3}, {"subject=", 4}};
    std::optional<std::size_t> only;
    for (const auto& [name, column] : fields)
        if (phrase.starts_with(name)) {
            only = column;
            phrase.erase(0, std::string_view(name).size());
        }
    Rows wanted = wordsOf(phrase);
    const bool prefix = !phrase.empty() && phrase.back() == '*';
    for (std::size_t t = 0; t < texts.size(); ++t) {
        if (only && *only != t)
            continue;
        const Rows words = wordsOf(texts[t]);
        for (std::size_t i = 0; i + wanted.size() <= words.size(); ++i) {
            bool all = true;
            for (std::size_t k = 0; k < wanted.size() && all; ++k) {
                const bool last = k + 1 == wanted.size();
                all = prefix && last ? words[i + k].starts_with(wanted[k]) : stemOf(words[i + k]) == stemOf(wanted[k]);
            }
            if (all)
                return true;
        }
    }
    return false;
}

// Whether one of the alternatives of want ("a | title=b c") holds.
bool holdsAny(const Rows& texts, const std::string& want) {
    std::size_t start = 0;
    for (std::size_t bar;; start = bar + 3) {
        bar = want.find(" | ", start);
        if (holds(texts, want.substr(start, bar == std::string::npos ? std::string::npos : bar - start)))
            return true;
        if (bar == std::string::npos)
            return false;
    }
}

// The lines of the view whose five texts hold every want of must and none of mustNot, by a plain
// scan.
std::set<std::string> scan(const std::filesystem::path& file, const Rows& must, const Rows& mustNot) {
    std::set<std::string> out;
    for (const std::string& row :
         Sql(file).rows("select line, ifnull(article_title, ''), ifnull(key_word, ''), ifnull(notes, ''), "
                        "ifnull(author_name, ''), ifnull(subject, '') from v_jov_idx")) {
        Rows texts;
        std::size_t start = 0;
        for (std::size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
            texts.push_back(row.substr(start, bar - start));
        texts.push_back(row.substr(start));
        const std::string line = texts.front();
        texts.erase(texts.begin());
        const bool all = std::all_of(must.begin(), must.end(), [&](const auto& p) { return holdsAny(texts, p); });
        const bool none =
            std::none_of(mustNot.begin(), mustNot.end(), [&](const auto& p) { return holdsAny(texts, p); });
        if (all && none)
            out.insert(line);
    }
    return out;
}

QueryOperator operatorOf(bool orState) {
    QueryOperator op;
    if (orState)
        op.toggle();
    return op;
}

// A press with the words, and the Line, under AND or OR, planned with a sound word index that finds
// the view's lines by lookup.
QueryPlan planOf(const std::string& words, jov::WordIndexLookup lookup = jov::WordIndexLookup::ByKey,
                 bool orState = false, std::string line = "") {
    Criteria c;
    c.words = words;
    c.line = std::move(line);
    return planQuery(c, operatorOf(orState), [lookup] {
        return WordIndexState{WordIndexState::Kind::Ready, lookup, {}};
    });
}

// The lines the two statements find: the count, and the lines of the result in its order.
std::pair<std::string, Rows> run(const std::filesystem::path& file, const QueryPlan& plan) {
    Sql sql(file, Sql::Functions::Program);
    return {sql.one(plan.countStatement), sql.rows("select line from (" + plan.resultStatement + ")")};
}

struct Case {
    std::string typed;
    Rows must, mustNot; // what the text means; both empty: no criterion
};

std::string twoHundredWords() {
    std::string s;
    for (int i = 0; i < 199; ++i)
        s += i % 2 ? "LATHE " : "lathe ";
    return s + "dividing";
}

const Case cases[] = {
    {"lathe dividing", {"lathe", "dividing"}, {}},
    {"dividing lathe", {"dividing", "lathe"}, {}},
    {"  dividing\tLATHE\n", {"dividing", "lathe"}, {}},
    {"muller", {"muller"}, {}},
    {"MÜLLER", {"muller"}, {}},
    {"Müller's", {"muller s"}, {}},
    {"ECOLE", {"ecole"}, {}},
    {"zoe weller", {"zoe", "weller"}, {}},
    {"lath*", {"lath*"}, {}},
    {"mül*", {"mul*"}, {}},
    {"lath**", {"lath*"}, {}},
    {"*lathe", {"lathe"}, {}},
    {"\"dividing head\"", {"dividing head"}, {}},
    {"\"head dividing\"", {"head dividing"}, {}},
    {"\"lathe divid\"*", {"lathe divid*"}, {}},
    {"\"dividing head", {"dividing head"}, {}},
    {"lathe \"dividing", {"lathe", "dividing"}, {}},
    {"lathe -dividing", {"lathe"}, {"dividing"}},
    {"-dividing lathe", {"lathe"}, {"dividing"}},
    {"lathe -\"dividing head\"", {"lathe"}, {"dividing head"}},
    {"lathe -div*", {"lathe"}, {"div*"}},
    {"-lathe", {}, {"lathe"}},
    {"-lathe -clock*", {}, {"lathe", "clock*"}},
    {"don't", {"don t"}, {}},
    {"O'Neil", {"o neil"}, {}},
    {"'lathe'", {"lathe"}, {}},
    {"100%", {"100"}, {}},
    {"%", {}, {}},
    {"_", {}, {}},
    {"% _ %_%", {}, {}},
    {"tool_post", {"tool post"}, {}},
    {"*", {}, {}},
    {"-", {}, {}},
    {" * - ** -- \"\" -\"\" ", {}, {}},
    {"lathe *", {"lathe"}, {}},
    {"lathe -", {"lathe"}, {}},
    {"\"", {}, {}},
    {"AND", {"and"}, {}},
    {"lathe and clock", {"lathe", "and", "clock"}, {}},
    {"NEAR(a b)", {"near a", "b"}, {}},
    {"NEAR(title x)", {"near title", "x"}, {}},
    {"^x", {"x"}, {}},
    // Endings: each word stands for every form of it, inside quotes too.
    {"clock", {"clock"}, {}},
    {"clocks", {"clock"}, {}},
    {"CLOCKING", {"clock"}, {}},
    {"lathes", {"lathe"}, {}},
    {"gears", {"gear"}, {}},
    {"divided", {"divide"}, {}},
    {"escapement", {"escapement"}, {}},
    {"\"clocks notes\"", {"clock note"}, {}},
    {"\"clock notes\"", {"clock note"}, {}},
    {"\"lathe divided\"", {"lathe dividing"}, {}},
    // The letters that do not decompose, typed or not.
    {"orsted", {"orsted"}, {}},
    {"Ørsted", {"orsted"}, {}},
    {"BJORN", {"bjorn"}, {}},
    {"strasse", {"strasse"}, {}},
    {"Straße", {"strasse"}, {}},
    {"lukasz", {"lukasz"}, {}},
    {"Lukasz's", {"lukasz s"}, {}},
    {"lukasz’s", {"lukasz s"}, {}},
    // OR in capitals between two words or phrases; else a word.
    {"lathe OR clock", {"lathe | clock"}, {}},
    {"steam OR escapements dividing", {"steam | escapement", "dividing"}, {}},
    {"\"dividing head\" OR gear*", {"dividing head | gear*"}, {}},
    {"knurling OR steam OR nose", {"knurling | steam | nose"}, {}},
    {"lathe or clock", {"lathe", "or", "clock"}, {}},
    {"lathe OR", {"lathe", "or"}, {}},
    {"OR lathe", {"or", "lathe"}, {}},
    {"lathe OR OR clock", {"lathe", "or | clock"}, {}},
    {"lathe OR -clock", {"lathe", "or"}, {"clock"}},
    {"lathe OR % clock", {"lathe | clock"}, {}},
    // NOT in capitals before a word or phrase; else a word.
    {"NOT clock", {}, {"clock"}},
    {"lathe NOT dividing", {"lathe"}, {"dividing"}},
    {"lathe NOT \"dividing head\"", {"lathe"}, {"dividing head"}},
    {"lathe not dividing", {"lathe", "not", "dividing"}, {}},
    {"NOT", {"not"}, {}},
    {"lathe NOT", {"lathe", "not"}, {}},
    {"NOT NOT clock", {"not"}, {"clock"}},
    {"lathe NOT -dividing", {"lathe"}, {"dividing"}},
    {"lathe OR NOT clock", {"lathe", "or"}, {"clock"}},
    // A field alone.
    {"title:lathe", {"title=lathe"}, {}},
    {"TITLE:Lathes", {"title=lathe"}, {}},
    {"keyword:dividing", {"keyword=dividing"}, {}},
    {"author:muller", {"author=muller"}, {}},
    {"subject:clocks", {"subject=clock"}, {}},
    {"notes:clock", {"notes=clock"}, {}},
    {"title:\"dividing head\"", {"title=dividing head"}, {}},
    {"title:lath*", {"title=lath*"}, {}},
    {"-title:lathe lathe", {"lathe"}, {"title=lathe"}},
    {"NOT subject:clocks", {}, {"subject=clock"}},
    {"title:lathe OR notes:lathe", {"title=lathe | notes=lathe"}, {}},
    {"title:x", {"title=x"}, {}},
    {"title:", {"title"}, {}},
    {"title: x", {"title", "x"}, {}},
    {"titles:x", {"titles x"}, {}},
    {"author_name:muller", {"author name muller"}, {}},
    {"{article_title}: lathe", {"article title", "lathe"}, {}},
    {twoHundredWords(), {"lathe", "dividing"}, {}},
};

class WordsOnBothFiles : public ::testing::TestWithParam<Shape> {};

INSTANTIATE_TEST_SUITE_P(Files, WordsOnBothFiles, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<Shape>& test) { return std::string(test.param.name); });

// What a typed text finds, under the AND operator and under OR beside the Line 10.
std::vector<std::pair<std::string, Rows>> findings(const std::filesystem::path& file, jov::WordIndexLookup lookup) {
    std::vector<std::pair<std::string, Rows>> out;
    for (const Case& c : cases) {
        out.push_back(run(file, planOf(c.typed, lookup)));
        out.push_back(run(file, planOf(c.typed, lookup, true, "10")));
    }
    return out;
}

} // namespace

TEST_P(WordsOnBothFiles, EachTextFindsTheLinesThatHoldItsWords) {
    WordsFile f(GetParam());
    const QueryPlan none = planOf("", f.lookup);
    EXPECT_EQ(f.lookup, GetParam().showsKey ? jov::WordIndexLookup::ByKey : jov::WordIndexLookup::ByTexts);
    for (const Case& c : cases) {
        SCOPED_TRACE("typed «" + c.typed + "»");
        for (bool orState : {false, true}) {
            SCOPED_TRACE(orState ? "under OR" : "under AND");
            const QueryPlan plan = planOf(c.typed, f.lookup, orState);
            ASSERT_EQ(plan.outcome, QueryPlan::Outcome::Run);
            if (c.must.empty() && c.mustNot.empty()) {
                const QueryPlan nothing = planOf("", f.lookup, orState);
                EXPECT_EQ(plan.countStatement, nothing.countStatement);
                EXPECT_EQ(plan.resultStatement, nothing.resultStatement);
                continue;
            }
            const std::set<std::string> expected = scan(f.path, c.must, c.mustNot);
            const auto [count, result] = run(f.path, plan);
            EXPECT_EQ(std::set<std::string>(result.begin(), result.end()), expected);
            EXPECT_EQ(count, std::to_string(result.size()));
            EXPECT_EQ(result.size(), std::set<std::string>(result.begin(), result.end()).size()) << "no line twice";
        }
    }
}

TEST_P(WordsOnBothFiles, BestMatchesFirstThenByLine) {
    WordsFile f(GetParam());
    // "dividing", or "divided", stands in the title and the key words of lines 13 and 2 (13 the
    // shorter), the title of line 1, the notes of 9.
    EXPECT_EQ(run(f.path, planOf("dividing", f.lookup)).second, (Rows{"13", "2", "1", "9"}));
    // Under OR, the lines that another criterion brought come after those the words found.
    EXPECT_EQ(run(f.path, planOf("dividing", f.lookup, true, "10")).second, (Rows{"13", "2", "1", "9", "10"}));
    // Excluded words alone rank nothing: by line.
    EXPECT_EQ(run(f.path, planOf("-lathe -clock", f.lookup)).second, (Rows{"6", "7", "10", "13"}));
}

// The rank of every line that a text finds is the engine's own bm25 to the last bit, and the lines
// come in the order that the engine's bm25 gives them, ties by line: under AND and under OR beside
// the Line, on every shape of file, with the texts from the tables (a view without the key) or from
// the view. Two more lines repeat the texts of others, so that some ranks tie.
TEST_P(WordsOnBothFiles, RanksAreTheEnginesBm25) {
    WordsFile f(GetParam());
    Sql(f.path).exec("insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, key_word, article_title, notes) "
                     "select pk_jov_idx + 100, line + 100, cod_author, cod_subject, key_word, article_title, notes "
                     "from jov_idx where pk_jov_idx in (12, 18)");
    Sql sql(f.path, Sql::Functions::Program);
    const jov::Connection db(f.path, jov::Connection::Mode::ReadOnly, "test");
    const std::string engine(jov::wordIndexEngineRank);
    const std::string ours =
        jov::wordIndexRankOf(jov::wordIndexHits, "j.article_title, j.key_word, j.notes, a.author_name, s.subject");
    // The engine's ranks of the lines the match finds, and the view's lines in that order: by key, or
    // by the five texts where the view does not show the key.
    const std::string texts = "coalesce(j.article_title, '') as t1, coalesce(j.key_word, '') as t2, "
                              "coalesce(j.notes, '') as t3, coalesce(a.author_name, '') as t4, "
                              "coalesce(s.subject, '') as t5";
    const auto engineOrder = [&](const WordsMatch& m, const std::string& also) {
        const std::string ranked = "select jovapp_words.rowid as k, " + engine + " as rank, " + texts +
                                   " from jovapp_words join jov_idx j on j.pk_jov_idx = jovapp_words.rowid left join "
                                   "authors a on a.pk_authors = j.cod_author left join subjects s on s.pk_subjects = "
                                   "j.cod_subject where " +
                                   wordsMatchClause(m);
        const std::string rankOfLine =
            f.lookup == jov::WordIndexLookup::ByKey
                ? "(select rank from r where k = v.pk_jov_idx)"
                : "(select min(rank) from r where (t1, t2, t3, t4, t5) = (" + std::string(wordsViewTexts) + "))";
        return sql.rows("with r as materialized (" + ranked + ") select line from (select v.line, " + rankOfLine +
                        " as rank from v_jov_idx v) where rank is not null" + also + " order by rank nulls last, line");
    };
    int ranked = 0, ties = 0;
    for (const Case& c : cases) {
        const WordsMatch m = wordsMatch(c.typed);
        if (m.expression.empty() || m.excludedOnly)
            continue;
        SCOPED_TRACE(c.typed);
        jov::Query q(db,
                     "select jovapp_words.rowid, " + engine + ", " + ours +
                         " from jovapp_words join jov_idx j on j.pk_jov_idx = jovapp_words.rowid left join authors a "
                         "on a.pk_authors = j.cod_author left join subjects s on s.pk_subjects = j.cod_subject where " +
                         wordsMatchClause(m) + " order by 2",
                     "test");
        std::optional<double> last;
        while (q.step()) {
            const double rank = sqlite3_column_double(q.get(), 1);
            EXPECT_EQ(jov::rankOfKey(q.integer(2)), rank) << "line " << q.integer(0);
            ties += last == rank ? 1 : 0;
            last = rank;
            ++ranked;
        }
        EXPECT_EQ(run(f.path, planOf(c.typed, f.lookup)).second, engineOrder(m, ""));
        if (f.lookup == jov::WordIndexLookup::ByKey) {
            EXPECT_EQ(run(f.path, planOf(c.typed, f.lookup, true, "10")).second, engineOrder(m, " or line = 10"));
        }
    }
    EXPECT_GT(ranked, 100);
    EXPECT_GT(ties, 10);
}

class WordsOnViewsWithoutKey : public WordsOnBothFiles {};

INSTANTIATE_TEST_SUITE_P(Files, WordsOnViewsWithoutKey, ::testing::Values(shapes[2], shapes[3]),
                         [](const ::testing::TestParamInfo<Shape>& test) { return std::string(test.param.name); });

TEST_P(WordsOnViewsWithoutKey, FindWhatTheKeyFindsInTheSameOrder) {
    const Shape shape = GetParam();
    WordsFile f(shape);
    const auto byTexts = findings(f.path, f.lookup);
    // The same file, index and join, the view now showing the key.
    Sql(f.path).exec(handMadeView(shape, true));
    ASSERT_EQ(lookupOf(f.path), jov::WordIndexLookup::ByKey);
    const auto byKey = findings(f.path, jov::WordIndexLookup::ByKey);
    ASSERT_EQ(byTexts.size(), byKey.size());
    for (std::size_t i = 0; i < byKey.size(); ++i)
        EXPECT_EQ(byTexts[i], byKey[i]) << "typed «" << cases[i / 2].typed << "»" << (i % 2 ? " under OR" : "");
}

// Texts that a loosely typed file keeps as numbers: a column without a type keeps 123 an integer, a
// column declared integer turns the title "1984" into one, and a real stays a real. The index keeps
// the values as the file holds them, so the view's values and the index's copy compare equal. A line
// without a number is found like any other, and a number that two lines share finds only the one
// whose texts match.
TEST(WordsCriterion, NumbersAsTextsOnAViewWithoutTheKey) {
    TempWorkdir dir;
    const auto path = dir.file("JOV_idx.db");
    const std::string view = "create view v_jov_idx as select line, issue, year, month, page, author_name, subject, "
                             "key_word, article_title, j.notes from jov_idx j left join authors on pk_authors = "
                             "cod_author left join subjects on pk_subjects = cod_subject;";
    Sql(path).exec("create table authors (pk_authors integer primary key, author_name, notes);"
                   "create table subjects (pk_subjects integer primary key, subject, notes);"
                   "create table jov_idx (pk_jov_idx integer primary key, line, issue, year, month, page, cod_author, "
                   "  cod_subject, key_word, article_title integer, notes);" +
                   view +
                   "insert into authors values (1, 1066, null); insert into subjects values (1, 2.5, null);"
                   "insert into jov_idx (pk_jov_idx, line, cod_author, cod_subject, key_word, article_title, notes) "
                   "values (1, 1, 1, 1, 123, '1984', 7.25), (2, 2, 1, null, '123', 'Lathe', ''),"
                   " (3, 3, 1, 1, 123, 1984, 7.25), (4, 4, 2, 1, 'lathe', 'lathe 1984', null),"
                   " (5, 5, null, null, null, 'Lathe', null), (6, null, null, null, 'lathe 123', null, null),"
                   " (7, 1, 2, null, 'gear', 'Gear', null);");
    ASSERT_EQ(Sql(path).one("select typeof(key_word) || typeof(article_title) || typeof(notes) from jov_idx "
                            "where line = 1"),
              "integerintegerreal");
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        jov::buildWordIndex(db);
        sqlite3_close(db);
    }
    ASSERT_EQ(lookupOf(path), jov::WordIndexLookup::ByTexts);
    const std::pair<std::string, std::set<std::string>> expected[] = {
        {"123", {"1", "2", "3", "NULL"}},   {"1984", {"1", "3", "4"}}, {"1066", {"1", "2", "3"}},
        {"2.5", {"1", "3", "4"}},           {"7.25", {"1", "3"}},      {"lathe", {"2", "4", "5", "NULL"}},
        {"-1984", {"2", "5", "NULL", "1"}}, {"-123 -2.5", {"5", "1"}}, {"gear", {"1"}},
    };
    std::vector<std::pair<std::string, Rows>> byTexts;
    for (const auto& [typed, lines] : expected) {
        byTexts.push_back(run(path, planOf(typed, jov::WordIndexLookup::ByTexts)));
        const Rows& found = byTexts.back().second;
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), lines) << typed;
        EXPECT_EQ(byTexts.back().first, std::to_string(lines.size())) << typed;
    }
    // In the order the key gives.
    Sql(path).exec("drop view v_jov_idx;" + replaceAll(view, "j.notes", "j.notes, pk_jov_idx"));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(byTexts[i], run(path, planOf(expected[i].first))) << expected[i].first;
}

TEST(WordsCriterion, TheStatementsAsTheLogShowsThem) {
    const std::string match = "'(\"muller s\" \"dividing head\" \"lath\"*) NOT (\"clock\")'";
    QueryPlan p = planOf("Müller's \"dividing head\" lath* -clock");
    EXPECT_EQ(p.countStatement, "Select count(*) as linhas from v_jov_idx  where 1 = 1  AND  pk_jov_idx in (select "
                                "rowid from jovapp_words where jovapp_words match " +
                                    match + ")");
    // Under AND the index's matches, with their hits as they are found, are joined to the view by
    // key, and ranked by the hits and the texts the view gives.
    const std::string hits = "jovapp_hits(jovapp_words, 10.0, 10.0, 1.0, 5.0, 5.0)";
    const std::string ranked =
        " order by jovapp_rank(r.jovapp_hits, v.article_title, v.key_word, v.notes, v.author_name, v.subject), v.line";
    EXPECT_EQ(p.resultStatement, "select v.* from (select rowid, " + hits +
                                     " as jovapp_hits from jovapp_words where jovapp_words match " + match +
                                     ") r join v_jov_idx v on v.pk_jov_idx = r.rowid where 1 = 1 " + ranked);
    // Beside other criteria, they narrow the joined lines.
    Criteria c;
    c.year = "1990";
    c.words = "lathe";
    p = planQuery(c, {}, [] { return WordIndexState{}; });
    EXPECT_EQ(p.resultStatement, "select v.* from (select rowid, " + hits +
                                     " as jovapp_hits from jovapp_words where jovapp_words match '\"lathe\"') r join "
                                     "v_jov_idx v on v.pk_jov_idx = r.rowid where 1 = 1  AND  year = 1990" +
                                     ranked);
    // Under OR, each line looks its rank up among the matches: the lines that other criteria bring
    // have none.
    c = {};
    c.notes = "x";
    c.words = "lathe";
    p = planQuery(c, operatorOf(true), [] { return WordIndexState{}; });
    EXPECT_EQ(p.countStatement, "Select count(*) as linhas from v_jov_idx  where 1 <> 1  or  notes like '%x%' or  "
                                "pk_jov_idx in (select rowid from jovapp_words where jovapp_words match '\"lathe\"')");
    EXPECT_EQ(p.resultStatement,
              "with jovapp_ranks (jovapp_key, jovapp_hits) as materialized (select rowid, " + hits +
                  " from jovapp_words where jovapp_words match '\"lathe\"') Select * from v_jov_idx  where 1 <> 1  or  "
                  "notes like '%x%' or  pk_jov_idx in (select rowid from jovapp_words where jovapp_words match "
                  "'\"lathe\"') order by jovapp_rank((select jovapp_hits from jovapp_ranks where jovapp_key = "
                  "pk_jov_idx), article_title, key_word, notes, author_name, subject) nulls last, line");
    // Excluded words alone: after Notes, with the joining word of the operator state, by line.
    c.words = "-lathe";
    p = planQuery(c, operatorOf(true), [] { return WordIndexState{}; });
    const std::string excluded = " where 1 <> 1  or  notes like '%x%' or  pk_jov_idx not in (select rowid from "
                                 "jovapp_words where jovapp_words match '\"lathe\"')";
    EXPECT_EQ(p.countStatement, "Select count(*) as linhas from v_jov_idx " + excluded);
    EXPECT_EQ(p.resultStatement, "Select * from v_jov_idx " + excluded + " order by line");
    // A view that shows no key: a line is found, and ranked, by its five texts, which the tables give
    // for the keys that the index matches.
    const std::string texts = "coalesce(article_title, ''), coalesce(key_word, ''), coalesce(notes, ''), "
                              "coalesce(author_name, ''), coalesce(subject, '')";
    const std::string tableTexts = "coalesce(j.article_title, ''), coalesce(j.key_word, ''), coalesce(j.notes, ''), "
                                   "coalesce(a.author_name, ''), coalesce(s.subject, '')";
    const std::string joins = " left join authors a on a.pk_authors = j.cod_author left join subjects s on "
                              "s.pk_subjects = j.cod_subject";
    const std::string keys = "select rowid from jovapp_words where jovapp_words match '\"lathe\"'";
    const std::string byTextsCondition = "((line in (select line from jov_idx where pk_jov_idx in (" + keys +
                                         ")) or line is null) and (" + texts + ") in (select " + tableTexts +
                                         " from jov_idx j" + joins + " where j.pk_jov_idx in (" + keys + ")))";
    const auto byTexts = [] { return WordIndexState{WordIndexState::Kind::Ready, jov::WordIndexLookup::ByTexts, {}}; };
    p = planQuery(c, operatorOf(true), byTexts);
    const std::string notFound = " where 1 <> 1  or  notes like '%x%' or  not " + byTextsCondition;
    EXPECT_EQ(p.countStatement, "Select count(*) as linhas from v_jov_idx " + notFound);
    EXPECT_EQ(p.resultStatement, "Select * from v_jov_idx " + notFound + " order by line");
    p = planOf("lathe", jov::WordIndexLookup::ByTexts);
    const std::string found = " where 1 = 1  AND  " + byTextsCondition;
    EXPECT_EQ(p.countStatement, "Select count(*) as linhas from v_jov_idx " + found);
    EXPECT_EQ(p.resultStatement,
              "with jovapp_ranks (jovapp_title, jovapp_key_word, jovapp_notes, jovapp_author, jovapp_subject, "
              "jovapp_rank) as materialized (select " +
                  tableTexts + ", jovapp_rank(" + hits +
                  ", j.article_title, j.key_word, j.notes, a.author_name, s.subject) from jovapp_words join jov_idx j "
                  "on j.pk_jov_idx = jovapp_words.rowid" +
                  joins + " where jovapp_words match '\"lathe\"') Select * from v_jov_idx " + found +
                  " order by (select jovapp_rank from jovapp_ranks where (jovapp_title, jovapp_key_word, "
                  "jovapp_notes, jovapp_author, jovapp_subject) = (" +
                  texts + ")) nulls last, line");
}

// The operators and the fields become the index's own syntax from the program's own pieces: a
// column name and ":", OR and NOT in capitals, parentheses. What is typed stays inside the quotes.
TEST(WordsCriterion, TheExpressionOfEachPieceOfSyntax) {
    const std::pair<const char*, const char*> cases[] = {
        {"lathe OR chuck", "(\"lathe\" OR \"chuck\")"},
        {"lathe OR chuck dividing", "(\"lathe\" OR \"chuck\") AND \"dividing\""},
        {"gear lathe OR chuck", "\"gear\" AND (\"lathe\" OR \"chuck\")"},
        {"a OR b OR c", "(\"a\" OR \"b\" OR \"c\")"},
        {"lathe NOT chuck", "(\"lathe\") NOT (\"chuck\")"},
        {"NOT chuck", "\"chuck\""},
        {"title:lathe", "article_title : \"lathe\""},
        {"Keyword:\"dividing head\"", "key_word : \"dividing head\""},
        {"notes:lath*", "notes : \"lath\"*"},
        {"author:O'Neil subject:clocks", "author_name : \"o neil\" subject : \"clocks\""},
        {"-title:lathe lathe", "(\"lathe\") NOT (article_title : \"lathe\")"},
        {"title:lathe OR notes:chuck", "(article_title : \"lathe\" OR notes : \"chuck\")"},
        {"Ørsted Straße", "\"orsted\" \"strasse\""},
        {"clocks", "\"clocks\""},
        {"title:", "\"title\""},
        {"OR", "\"or\""},
        {"lathe) OR (chuck", "(\"lathe\" OR \"chuck\")"},
        {"title:\"a\" OR NOT", "(article_title : \"a\" OR \"not\")"},
    };
    for (const auto& [typed, expression] : cases)
        EXPECT_EQ(wordsMatch(typed).expression, expression) << typed;
    EXPECT_TRUE(wordsMatch("NOT chuck").excludedOnly);
    EXPECT_TRUE(wordsMatch("NOT title:chuck -lathe").excludedOnly);
}

// "Did you mean", from what the index tells of each word (a table here): the words that no line
// holds, with the nearest word to each, the words typed with them replaced, and nothing for a
// prefix, a word left out or a word that a line holds.
TEST(WordsCriterion, DidYouMeanNamesEachWordNoLineHoldsAndOffersTheNearestWords) {
    const std::map<std::string, jov::WordIndexLookupOfWord> index = {
        {"dividng", {false, {{"dividing", 7447}, {"divided", 12}}}},
        {"haed", {false, {{"head", 1}}}},
        {"xqzt", {false, {}}},
    };
    std::vector<std::string> asked;
    const WordLookUp lookUp = [&](std::string_view word) {
        asked.emplace_back(word);
        const auto found = index.find(std::string(word));
        return found == index.end() ? jov::WordIndexLookupOfWord{true, {}} : found->second;
    };
    struct Case {
        const char* typed;
        const char* message; // empty: no suggestion
        const char* words;
    };
    const Case cases[] = {
        {"dividng", "No line holds \"dividng\". Did you mean: dividing (7,447 lines)?", "dividing"},
        {"lathe dividng", "No line holds \"dividng\". Did you mean: dividing (7,447 lines)?", "lathe dividing"},
        {"\"dividng haed\" lathe",
         "No line holds \"dividng\" nor \"haed\". Did you mean: dividing (7,447 lines), head "
         "(1 line)?",
         "\"dividing head\" lathe"},
        {"title:dividng OR lathe", "No line holds \"dividng\". Did you mean: dividing (7,447 lines)?",
         "title:dividing OR lathe"},
        {"dividng dividng", "No line holds \"dividng\". Did you mean: dividing (7,447 lines)?", "dividing dividing"},
        {"dividng xqzt", "No line holds \"dividng\" nor \"xqzt\".", ""},
        {"lathe -dividng", "", ""},
        {"lathe NOT dividng", "", ""},
        {"dividng*", "", ""},
        {"lathe chuck", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<WordsSuggestion> s = suggestWords(c.typed, lookUp);
        if (!*c.message) {
            EXPECT_FALSE(s.has_value()) << s->message;
            continue;
        }
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->message, c.message);
        EXPECT_EQ(s->words, c.words);
    }
    // Each word is looked up once.
    asked.clear();
    suggestWords("dividng dividng lathe", lookUp);
    EXPECT_EQ(asked, (std::vector<std::string>{"dividng", "lathe"}));
}

// On a real index: the typo of the issue's example, and a folded spelling offered as the texts spell it.
TEST_P(WordsOnBothFiles, DidYouMeanOnTheIndex) {
    WordsFile f(GetParam());
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const WordLookUp lookUp = [&](std::string_view word) { return jov::lookUpWord(db, word); };
    const auto dividing = suggestWords("dividng head", lookUp);
    const auto orsted = suggestWords("orstd", lookUp);
    const auto held = suggestWords("clocks orsted", lookUp);
    sqlite3_close(db);
    ASSERT_TRUE(dividing.has_value());
    // The lines that hold a form of "dividing", whether the view shows them all or not.
    EXPECT_EQ(dividing->message, "No line holds \"dividng\". Did you mean: dividing (4 lines)?");
    EXPECT_EQ(dividing->words, "dividing head");
    const auto [count, found] = run(f.path, planOf(dividing->words, f.lookup));
    EXPECT_NE(count, "0");
    ASSERT_TRUE(orsted.has_value());
    EXPECT_EQ(orsted->words, "Ørsted");
    EXPECT_FALSE(held.has_value());
}

TEST(WordsCriterion, EmptyOrNothingLeftChangesNoStatement) {
    Criteria c;
    c.author_name = "an";
    c.issue = "5";
    const WhereClause before = buildWhereClause(" where 1 = 1 ", " AND ", c);
    for (const char* words : {"", "   ", "*", "-", "% _", "\"\"", "-*"}) {
        c.words = words;
        const WhereClause w = buildWhereClause(" where 1 = 1 ", " AND ", c);
        EXPECT_EQ(w.sql, before.sql) << words;
        const Statements s = statementsOf(w, {});
        EXPECT_EQ(s.count, "Select count(*) as linhas from v_jov_idx " + before.sql) << words;
        EXPECT_EQ(s.result, "Select * from v_jov_idx " + before.sql) << words;
    }
}

TEST(WordsCriterion, ANulIsRefusedAsForEveryCriterion) {
    Criteria c;
    c.words = std::string("lathe\0x", 7);
    const WhereClause w = buildWhereClause(" where 1 = 1 ", " AND ", c);
    EXPECT_EQ(w.problem, WhereClause::Problem::HoldsNul);
    EXPECT_EQ(w.field, "Words");
    EXPECT_TRUE(w.sql.empty());
    EXPECT_EQ(holdsNulMessage(w.field), "The Words criterion holds a NUL character (code 0), which a query cannot "
                                        "search for. Remove it and run the query again.");
}

TEST(WordsCriterion, AnApostropheCannotEndTheLiteral) {
    // The index's words hold no apostrophe; the literal would double one all the same.
    Criteria c;
    c.words = "it's ' '' x'; drop table jov_idx; --";
    const WhereClause w = buildWhereClause(" where 1 = 1 ", " AND ", c);
    EXPECT_EQ(w.words.expression, "\"it s\" \"x\" \"drop\" \"table\" \"jov idx\"");
    EXPECT_EQ(w.words.expression.find('\''), std::string::npos);
}
