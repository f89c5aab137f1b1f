// An issue's contents: its articles in page order, each with the span to the next one, the pages
// before the first that no article covers, and pages that are not numbers.
#include "db/schema.h"
#include "query/find_run.h"
#include "query/find_search.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace jov::query;
using jov::Value;

// Each line as "page span" for an article (the row in brackets), or the gap's text.
std::vector<std::string> shown(const std::vector<ContentsLine>& lines) {
    std::vector<std::string> out;
    // An article without a span keeps the blanks on both sides of it, so page iv in row 0 reads
    // "iv  [0]", and an empty page in row 3 is two blanks and "[3]".
    for (const ContentsLine& l : lines)
        out.push_back(l.kind == ContentsLine::Kind::Gap ? gapText(l)
                                                        : l.page + " " + l.span + " [" + std::to_string(l.row) + "]");
    return out;
}

// The number in brackets in an expected line is an index into pages, so a case also shows which
// article each line stands for after sorting.
struct Case {
    const char* name;
    std::vector<Value> pages;
    std::vector<std::string> lines;
};

// A span is the next numbered page less the article's own: 12, 3, 41, 45 sort to 3, 12, 41, 45 and
// give 9, 29, 4 and last. Two articles on page 4 keep their input order, the first with span 0. In
// the mixed case numbers come first, then texts, then empty pages, each group of the last two by
// row, and " 10 " keeps its blanks when shown.
TEST(IssueContents, InPageOrderWithSpansAndGaps) {
    using V = Value;
    const V none;
    const Case cases[] = {
        {"NoArticle", {}, {}},
        {"OneArticle", {V{std::int64_t{7}}}, {"pages 1\u20136: no article indexed", "7 last [0]"}},
        {"OneArticleOnTheFirstPage", {V{std::int64_t{1}}}, {"1 last [0]"}},
        {"SpansToTheNext",
         {V{std::int64_t{12}}, V{std::int64_t{3}}, V{std::int64_t{41}}, V{std::int64_t{45}}},
         {"pages 1\u20132: no article indexed", "3 9 [1]", "12 29 [0]", "41 4 [2]", "45 last [3]"}},
        {"OneGapPage",
         {V{std::int64_t{2}}, V{std::int64_t{5}}},
         {"page 1: no article indexed", "2 3 [0]", "5 last [1]"}},
        {"TwoOnOnePage",
         {V{std::int64_t{4}}, V{std::int64_t{4}}, V{std::int64_t{6}}},
         {"pages 1\u20133: no article indexed", "4 0 [0]", "4 2 [1]", "6 last [2]"}},
        // A page stored as text that is a number counts as that number; other texts and empty pages
        // come after the numbered ones, without a span.
        {"PagesThatAreNotNumbers",
         {V{std::string("iv")}, V{std::string(" 10 ")}, V{std::int64_t{2}}, none, V{std::string("12a")},
          V{std::string("")}, V{3.0}},
         {"page 1: no article indexed", "2 1 [2]", "3 7 [6]", " 10  last [1]", "iv  [0]", "12a  [4]", "  [3]",
          "  [5]"}},
        {"NoPageANumber", {V{std::string("cover")}, none}, {"cover  [0]", "  [1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(issueContents(c.pages)), c.lines);
    }
}

// True stands for a hand-made file whose view has no pk_jov_idx, false for a file made by
// createIndexDatabase.
class IssueContentsFile : public ::testing::TestWithParam<bool> {};

TEST_P(IssueContentsFile, ReadsEveryArticleOfTheIssueAndNoOther) {
    jov::test::TempWorkdir dir;
    const auto file = dir.file("JOV_idx.db");
    if (GetParam())
        jov::test::execSql(file, std::string(jov::test::handMadeIndexTables) +
                                     "create view v_jov_idx as select i.line, i.issue, i.year, i.month, i.page, "
                                     "a.author_name, s.subject, i.key_word, i.article_title, i.notes from jov_idx i "
                                     "join authors a on a.pk_authors = i.cod_author join subjects s on "
                                     "s.pk_subjects = i.cod_subject;");
    else
        jov::createIndexDatabase(file);
    // Issue 7 gets pages 30, ii, 3 and 12, out of page order. Issue 8 also has an article on page
    // 3, so a query that ignored the issue would return five rows instead of four.
    jov::test::execSql(file, R"(
insert into authors values (1, 'Ann', null);
insert into subjects values (1, 'Lathes', null);
insert into jov_idx values (1, 1, 7, 1990, 'May', 30, 1, 1, 'a', 'Third', null),
 (2, 2, 7, 1990, 'May', 'ii', 1, 1, 'b', 'Roman', null), (3, 3, 7, 1990, 'May', 3, 1, 1, 'c', 'First', null),
 (4, 4, 8, 1990, 'June', 3, 1, 1, 'd', 'Other issue', null), (5, 5, 7, 1990, 'May', 12, 1, 1, 'e', 'Second', null);
)");
    FindRun run(file);
    FoundRows rows("contents");
    rows.show(run.contents(7));
    ASSERT_EQ(rows.recordCount(), 4);
    std::vector<Value> pages;
    // The pages are collected in row order, so the row of a contents line can be used below as an
    // index into the found rows.
    for (int i = 0; i < rows.recordCount(); ++i)
        pages.push_back(rows.value(i, rows.fieldIndex("page")));
    std::vector<std::string> titles;
    for (const ContentsLine& l : issueContents(pages))
        if (l.kind == ContentsLine::Kind::Article)
            titles.push_back(jov::displayText(rows.value(l.row, rows.fieldIndex("article_title"))) + " " + l.span);
    // 12 less 3 is 9, and 30 less 12 is 18. Roman has no span, which leaves the blank at the end
    // of its text.
    EXPECT_EQ(titles, (std::vector<std::string>{"First 9", "Second 18", "Third last", "Roman "}));
    EXPECT_EQ(rows.fieldIndex("pk_jov_idx") >= 0, !GetParam()) << "every column of the view";
}

INSTANTIATE_TEST_SUITE_P(Files, IssueContentsFile, ::testing::Bool(), jov::test::fileShapeName);

} // namespace
