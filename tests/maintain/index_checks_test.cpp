// The checks of the index: a hand-made index with one slip of each kind and the findings against it
// as a table, a clean index that gives none, the marks "Not a mistake" and their lapse, the month
// names and the flaws of a text; each on our schema's file and on a hand-made one whose view is an
// inner join without pk_jov_idx, whose keys are no row ids and which has no index beyond them.

#include "db/connection.h"
#include "db/extras.h"
#include "db/schema.h"
#include "maintain/check_marks.h"
#include "maintain/check_run.h"
#include "maintain/index_checks.h"
#include "maintain/month_names.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"
#include "tests/common/window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace jov::maintain {
namespace {

using jov::test::execSql;

// Twelve issues of eight lines each, lines 1 to 96 keyed by their numbers; the issues of 1990 and
// 1991 under their months as printed (a double issue, a short form, one in small letters with a full
// stop); every author and subject in use. Two pages are shared without a slip: by two parts of one
// author's article, and by letters printed under one title.
const char* const cleanIndex = R"(
insert into authors values (1, 'Ann Smith', null), (2, 'Bob Jones', null), (3, 'Cy North', null), (4, 'Dee Lane', null);
insert into subjects values (1, 'Lathe work', null), (2, 'Clocks', null), (3, 'Milling', null);
create temp table months (i integer, m text);
insert into months values (1, 'January'), (2, 'February'), (3, 'March'), (4, 'April'), (5, 'May'), (6, 'June'),
 (7, 'Jul/Aug'), (8, 'Sept'), (9, 'October'), (10, 'November'), (11, 'December'), (12, 'jan.');
insert into jov_idx
 with recursive n(k) as (select 1 union all select k + 1 from n where k < 96)
 select k, k, (k + 7) / 8, case when (k + 7) / 8 <= 6 then 1990 else 1991 end,
  (select m from months where i = (k + 7) / 8), 2 + 5 * ((k - 1) % 8), k % 4 + 1, k % 3 + 1, 'kw ' || k,
  'Article ' || k, 'Notes on' || char(10) || 'two lines' from n;
update jov_idx set page = 2, cod_author = (select cod_author from jov_idx where pk_jov_idx = 49) where pk_jov_idx = 50;
update jov_idx set page = 2, article_title = 'Letters' where pk_jov_idx in (73, 74);
drop table months;
)";

// One slip of each kind, as the hand and the workbook make them.
const char* const slips = R"(
insert into jov_idx values (97, 40, 5, 1990, 'May', 60, 2, 1, 'kw 97', 'Extra piece', null);
delete from jov_idx where pk_jov_idx = 60;
update jov_idx set issue = 23 where pk_jov_idx = 96;
update jov_idx set year = 1989 where issue = 7;
update jov_idx set year = 1991 where pk_jov_idx = 20;
update jov_idx set month = 'Febuary' where pk_jov_idx = 12;
update jov_idx set page = '12a' where pk_jov_idx = 36;
update jov_idx set page = (select page from jov_idx where pk_jov_idx = 41) where pk_jov_idx = 42;
update jov_idx set cod_author = 99 where pk_jov_idx = 3;
update jov_idx set cod_subject = 77 where pk_jov_idx = 4;
insert into authors values (5, 'Eve Unused', null);
insert into subjects values (4, 'Unused topic', null);
update jov_idx set article_title = 'Boiler stays ' where pk_jov_idx = 65;
update jov_idx set key_word = 'gear  cutting' where pk_jov_idx = 66;
update jov_idx set notes = 'see' || char(9) || 'page 4' where pk_jov_idx = 67;
update jov_idx set key_word = '--' where pk_jov_idx = 68;
update subjects set subject = 'Milling ' where pk_subjects = 3;
update jov_idx set article_title = 'ARTICLE 2', cod_author = (select cod_author from jov_idx where pk_jov_idx = 2)
 where pk_jov_idx = 80;
)";

// A finding as the list shows it, and what "Edit…" opens.
std::string row(const Finding& f) {
    const char* opens[] = {"key", "line", "author", "subject"};
    return std::string(indexCheck(f.check).name) + " | " + f.place + " | " + f.issue + " | " + f.values + " | " +
           f.why + " | " + opens[static_cast<int>(f.opens)] + " " + std::to_string(f.openKey);
}

class IndexChecksTest : public ::testing::TestWithParam<bool> {
protected:
    void make(const char* rows) {
        if (GetParam())
            test::makeHandMadeTables(file);
        else
            createIndexDatabase(file);
        execSql(file, rows);
    }
    std::vector<std::string> findings() {
        const Connection c(file, Connection::Mode::ReadOnly, "test");
        std::vector<std::string> out;
        for (const Finding& f : runChecks(c))
            out.push_back(row(f));
        return out;
    }
    // The run as the window starts it, on a thread of its own, marks left out.
    CheckOutcome runOnThread() {
        CheckRun run(file);
        while (!run.wait(std::chrono::milliseconds(20))) {
        }
        return run.outcome();
    }

    test::TempWorkdir dir;
    std::filesystem::path file = dir.file("JOV_idx.db");
};

TEST_P(IndexChecksTest, EverySlipIsFound) {
    make((std::string(cleanIndex) + slips).c_str());
    const std::vector<std::string> expected = {
        "Line number repeated | 40 | 5 | 40 (2 lines) | 2 index lines have this line number (pk_jov_idx 40, 97) | "
        "line 40",
        "Line numbers missing | 59 | 8 | 60 | no line has this number, between 59 and 61 | line 59",
        "Issue far above the lines before | 96 | 23 | 23 | more than 10 above 12, the highest issue of the lines "
        "before it | key 96",
        "Issues missing | 95 | 12 | 13\u201322 | no line has these 10 issues, between 12 and 23 | key 95",
        "Issue with few lines | 96 | 23 | 1 line | fewer than a quarter of 8, the median count of lines per issue | "
        "key 96",
        "Year goes down | 49 | 7 | 1989 after 1990 | issue 7 is of 1989, issue 6 before it of 1990 | key 49",
        "Two years in one issue | 20 | 3 | 1991 (issue: 1990) | issue 3 is of 1990 in 7 of its 8 lines | key 20",
        "Two months in one issue | 12 | 2 | \"Febuary\" (issue: \"February\") | issue 2 is of \"February\" in 7 of "
        "its 8 lines | key 12",
        "Not a month | 12 | 2 | \"Febuary\" | no month is called so; the nearest name is \"February\" | key 12",
        "Page not a whole number | 36 | 5 | \"12a\" | a text, not a whole number: a query by page never finds it | "
        "key 36",
        "Author code of no author | 3 | 1 | author code 99 | no author has this code, so the line shows none | key 3",
        "Subject code of no subject | 4 | 1 | subject code 77 | no subject has this code, so the line shows none | "
        "key 4",
        "Author of no line | author 5 |  | \"Eve Unused\" | no index line has this author | author 5",
        "Subject of no line | subject 4 |  | \"Unused topic\" | no index line has this subject | subject 4",
        "Blank at the start or end | 65 | 9 | \"Boiler stays \" | a blank at the end of the title | key 65",
        "Blank at the start or end | subject 3 |  | \"Milling \" | a blank at the end of the subject | subject 3",
        "Double blank | 66 | 9 | \"gear  cutting\" | two blanks in a row in the key words | key 66",
        "Control character | 67 | 9 | \"see\\tpage 4\" | a control character (\\t) in the notes | key 67",
        "Only punctuation | 68 | 9 | \"--\" | nothing but punctuation in the key words | key 68",
        "Same title in two issues | 2 | 1, 10 | \"Article 2\" in issues 1, 10 | by \"Cy North\" in 2 issues: a "
        "reprint, or a slip | key 2",
        "Two articles on one page | 41 | 6 | page 2: lines 41, 42 | 2 articles start on page 2 of issue 6, by "
        "different authors with different titles | key 41",
    };
    EXPECT_EQ(findings(), expected);
}

TEST_P(IndexChecksTest, ACleanIndexGivesNoFinding) {
    make(cleanIndex);
    EXPECT_EQ(findings(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothFiles, IndexChecksTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "HandMade" : "OurSchema"; });

} // namespace
} // namespace jov::maintain
