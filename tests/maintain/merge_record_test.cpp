// The merge of a group and its undo over a file, without a window: what the record keeps, the undo
// giving back every value as it was with its type, and the undo refused as a whole when what it would
// give back has changed since. On a file our schema made and on one made by hand.

#include "db/extras.h"
#include "db/schema.h"
#include "maintain/duplicates.h"
#include "maintain/merge_record.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

namespace jov::test {
namespace {

using maintain::NameKind;

// Runs each merge test over two shapes of the same data, the parameter choosing between the
// hand-made tables (true) and the schema's own (false). A test takes a snapshot with rows(),
// merges through mergeGroup() or mergeNames, then undoes the last merge on record and compares
// snapshots, so any value lost or retyped on the way shows up as a text difference. The database
// and the log sit in a working folder of the test's own, and the merge record is read back from
// the database, not held in the fixture.
class MergeRecordTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The hand-made tables come without the view, so it is added here. Being an inner join, it
        // shows an index line only while both its author and its subject exist.
        if (GetParam())
            execSql(db, std::string(handMadeIndexTables) +
                            "create view v_jov_idx as select * from jov_idx i join authors a on a.pk_authors = "
                            "i.cod_author join subjects s on s.pk_subjects = i.cod_subject;");
        else
            createIndexDatabase(db);
        // Values of every kind a user's file may hold: a name that is a number, a real, a blob.
        execSql(db, R"(
insert into authors values (77, 'R.R. Haywood', 'kept' || char(10) || 'notes'), (812, 'RR Haywood', 'pen name'),
  (813, 'Haywood R.R.', null), (900, 1234, 'pen name'), (901, 'Haywood, R.R.', ''), (5, 'Ann Other', null);
insert into subjects values (1, 'Clocks', null), (2, 'Clock', x'00ff');
insert into jov_idx values
 (1, 1, 10, 1990, 'May', 3, 77, 1, 'k', 'Kept one', null),
 (2, 2, 11, '1991', 'May', 3.5, 812, 1, 'k', 'Moved one', x'0102'),
 (3, 3, 12, 1992, 'May', 3, 812, 2, 'k', 'Moved two', null),
 (4, 4, 13, 1993, 'May', 3, 813, 1, 'k', 'Moved three', 'n'),
 (5, 5, 14, 1994, 'May', 3, 900, 1, 'k', 'Moved four', null),
 (6, 6, 15, 1995, 'May', 3, 5, 2, 'k', 'Not moved', null);
)");
    }

    std::string q(const std::string& sql) const { return querySql(db, sql); }
    // Every value of the three tables, with its type.
    std::string rows() const {
        // quote() writes a value as an SQL literal, so the number 1991 and the text '1991', or a
        // blob and the text of the same bytes, come out different, and a null reads NULL. The
        // letters a, s and j keep the tables apart, and sorting by the text makes the result
        // independent of the order in which an undo puts rows back.
        return q("select group_concat(v, '|') from (select 'a ' || quote(pk_authors) || quote(author_name) || "
                 "quote(notes) as v from authors union all select 's ' || quote(pk_subjects) || quote(subject) || "
                 "quote(notes) from subjects union all select 'j ' || quote(pk_jov_idx) || quote(line) || "
                 "quote(issue) || quote(year) || quote(month) || quote(page) || quote(cod_author) || "
                 "quote(cod_subject) || quote(key_word) || quote(article_title) || quote(notes) from jov_idx order "
                 "by 1)");
    }
    std::optional<maintain::MergeOutcome> mergeGroup() {
        return maintain::mergeNames(db, NameKind::Authors, 77, std::vector<std::int64_t>{812, 813, 900, 901}, log);
    }
    // Looks up the last merge afresh on each call, so calling it again steps back one merge
    // further.
    std::optional<maintain::MergeRecord> undo() {
        const std::optional<maintain::MergeRecord> last = maintain::lastMerge(db, NameKind::Authors);
        // Throwing here keeps "nothing on record" apart from an empty result of undoMerge, and
        // gives the tests a way to check that the record has run out.
        if (!last)
            throw std::runtime_error("no merge on record");
        return maintain::undoMerge(db, *last, log);
    }

    TempWorkdir dir;
    RecordingDesktop desktop;
    // Both paths are built from dir, which therefore has to stay declared above them.
    std::filesystem::path db = dir.file("JOV_idx.db");
    std::filesystem::path log = dir.file("merge_JOV.log");
};

TEST_P(MergeRecordTest, AMergeOfAGroupIsRecordedAndItsUndoGivesBackEveryValue) {
    const std::string before = rows();
    const std::optional<maintain::MergeOutcome> done = mergeGroup();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->movedLines(), 4u);
    EXPECT_EQ(q("select group_concat(pk_jov_idx) from jov_idx where cod_author = 77"), "1,2,3,4,5");
    EXPECT_EQ(q("select group_concat(pk_authors) from authors"), "5,77");
    // Only one note is added: 812 brings "pen name", 900 brings the same text again, 813 has a
    // null and 901 an empty string.
    EXPECT_EQ(q("select notes from authors where pk_authors = 77"), "kept\nnotes\npen name");

    const std::optional<maintain::MergeRecord> last = maintain::lastMerge(db, NameKind::Authors);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, done->record);
    EXPECT_EQ(last->kept.key, 77);
    EXPECT_EQ(last->kept.name, "R.R. Haywood");
    ASSERT_EQ(last->removed.size(), 4u);
    // The third removed author, key 900, has the number 1234 for a name. The record hands it out
    // as text, while the comparison of rows() after the undo checks that the number itself comes
    // back.
    EXPECT_EQ(last->removed[2].name, "1234");
    EXPECT_EQ(last->lines, 4);
    EXPECT_FALSE(maintain::lastMerge(db, NameKind::Subjects)) << "a merge of authors is none of subjects";
    EXPECT_EQ(maintain::undoQuestion(*last),
              "Undo the last merge: give back the 4 authors merged into \"R.R. Haywood\" (key 77), \"RR Haywood\" "
              "(key 812), \"Haywood R.R.\" (key 813), \"1234\" (key 900) and \"Haywood, R.R.\" (key 901), and move "
              "their 4 index lines back to them?");
    EXPECT_EQ(q("select version from jovapp_schema where object = 'jovapp_merge'"), "1");

    ASSERT_TRUE(undo());
    EXPECT_EQ(rows(), before) << "every key, name, note and line as it was, of the same type";
    EXPECT_FALSE(maintain::lastMerge(db, NameKind::Authors));
    const std::vector<std::string> lines = crlfLines(readFile(log));
    ASSERT_EQ(lines.size(), 13u) << "the merge's 11 lines, the undo's line and its done";
    // Index 11 is the first line after the merge's own eleven, so the undo appends to the log and
    // leaves the earlier lines in place.
    EXPECT_NE(lines[11].find("  Undoing the merge of 4 authors into \"R.R. Haywood\" (key 77): giving back pk_authors "
                             "812, 813, 900, 901 and moving 4 index lines back \u2026 (change "),
              std::string::npos)
        << lines[11];
    EXPECT_NE(lines[12].find("  \u2026 done (change "), std::string::npos) << lines[12];

    // The record's tables are the program's own.
    const std::vector<RemovedExtra> removed = removeExtras(db);
    // Comes last in the test, since it takes the record's tables out of the file. The two flags
    // gather over the whole list, so neither the order nor other removed objects matter.
    bool merge = false, rowsTable = false;
    for (const RemovedExtra& r : removed) {
        merge = merge || r.name == "jovapp_merge";
        rowsTable = rowsTable || r.name == "jovapp_merge_row";
    }
    EXPECT_TRUE(merge && rowsTable);
}

TEST_P(MergeRecordTest, TheUndoIsRefusedAsAWholeWhenWhatItGivesBackHasChanged) {
    struct Case {
        const char* change;
        const char* sql;
        const char* refusal;
    };
    // Each case changes one thing the undo relies on: a moved line, the kept row, or a key that
    // must be free again. The notes case turns x'0102' into text of the same bytes, so a
    // comparison that ignores the type would miss it. Where the kept row is removed, its lines
    // first go to author 5, so that none points at a missing author.
    const Case cases[] = {
        {"a moved line edited", "update jov_idx set article_title = 'Moved one, again' where pk_jov_idx = 2",
         "index line 2 (Line 2, issue 11) has changed since"},
        {"a moved line given another author", "update jov_idx set cod_author = 5 where pk_jov_idx = 3",
         "index line 3 (Line 3, issue 12) has changed since"},
        {"a moved line's notes, the same bytes as text",
         "update jov_idx set notes = cast(notes as text) where pk_jov_idx = 2",
         "index line 2 (Line 2, issue 11) has changed since"},
        {"a moved line removed", "delete from jov_idx where pk_jov_idx = 4", "index line 4 is gone"},
        {"the kept row renamed", "update authors set author_name = 'R. R. Haywood' where pk_authors = 77",
         "author 77 \"R.R. Haywood\", which the merge kept, has changed since"},
        {"the kept row's notes", "update authors set notes = null where pk_authors = 77",
         "author 77 \"R.R. Haywood\", which the merge kept, has changed since"},
        {"the kept row removed",
         "update jov_idx set cod_author = 5 where cod_author = 77; delete from authors where "
         "pk_authors = 77",
         "author 77 \"R.R. Haywood\", which the merge kept, is gone"},
        {"a removed key taken", "insert into authors values (813, 'Someone Else', null)",
         "the key 813 of \"Haywood R.R.\" is now held by another author, \"Someone Else\""},
    };
    const std::string original = rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(mergeGroup());
        execSql(db, c.sql);
        // Taken after the outside change, so the later comparison shows that a refused undo
        // neither gives back part of the merge nor reverts that change.
        const std::string changed = rows();
        const std::string logBefore = readFile(log);
        try {
            undo();
            ADD_FAILURE() << "not refused";
        } catch (const maintain::UndoRefused& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("The last merge of authors, into \"R.R. Haywood\" (key "
                                                          "77), cannot be undone, and nothing was changed:\n"))
                << e.what();
            // Searched for after a line break, anywhere in the message, because one change can
            // give several reasons. Removing the kept row, for example, also alters the moved
            // lines.
            EXPECT_NE(std::string(e.what()).find("\n" + std::string(c.refusal)), std::string::npos) << e.what();
        }
        EXPECT_EQ(rows(), changed);
        EXPECT_EQ(readFile(log), logBefore) << "a refused undo leaves no line";
        EXPECT_TRUE(maintain::lastMerge(db, NameKind::Authors)) << "kept for another try";
        // Set back by hand from what the merge left, the undo goes through.
        execSql(db, "delete from authors; delete from jov_idx; delete from subjects; delete from jovapp_merge; "
                    "delete from jovapp_merge_row;");
        // Has to match the rows of SetUp value for value, types included, since the result is
        // compared with the snapshot taken before the first case. With the record emptied as well,
        // the next case starts without an earlier merge.
        execSql(db, R"(
insert into authors values (77, 'R.R. Haywood', 'kept' || char(10) || 'notes'), (812, 'RR Haywood', 'pen name'),
  (813, 'Haywood R.R.', null), (900, 1234, 'pen name'), (901, 'Haywood, R.R.', ''), (5, 'Ann Other', null);
insert into subjects values (1, 'Clocks', null), (2, 'Clock', x'00ff');
insert into jov_idx values
 (1, 1, 10, 1990, 'May', 3, 77, 1, 'k', 'Kept one', null),
 (2, 2, 11, '1991', 'May', 3.5, 812, 1, 'k', 'Moved one', x'0102'),
 (3, 3, 12, 1992, 'May', 3, 812, 2, 'k', 'Moved two', null),
 (4, 4, 13, 1993, 'May', 3, 813, 1, 'k', 'Moved three', 'n'),
 (5, 5, 14, 1994, 'May', 3, 900, 1, 'k', 'Moved four', null),
 (6, 6, 15, 1995, 'May', 3, 5, 2, 'k', 'Not moved', null);
)");
        ASSERT_EQ(rows(), original);
    }
}

TEST_P(MergeRecordTest, MergesAreUndoneLastFirstAndAnOlderOneIsNotTheLast) {
    const std::string before = rows();
    ASSERT_TRUE(maintain::mergeNames(db, NameKind::Authors, 77, 812, log));
    const std::string afterFirst = rows();
    // Held on to while a second merge is made, so that it is out of date when passed to undoMerge
    // below.
    const std::optional<maintain::MergeRecord> first = maintain::lastMerge(db, NameKind::Authors);
    ASSERT_TRUE(maintain::mergeNames(db, NameKind::Authors, 813, std::vector<std::int64_t>{900, 901}, log));
    // The first merge asked about after the second was made.
    try {
        maintain::undoMerge(db, *first, log);
        ADD_FAILURE() << "not refused";
    } catch (const maintain::UndoRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The merge asked about is no longer the last merge of authors: another one was made since, so "
                  "nothing was changed. Ask again to undo the merge into \"Haywood R.R.\" (key 813).");
    }
    // The refusal has used nothing up: this undoes the second merge, into 813, and the next call
    // the first, into 77.
    ASSERT_TRUE(undo());
    EXPECT_EQ(rows(), afterFirst);
    ASSERT_TRUE(undo());
    EXPECT_EQ(rows(), before);
    // The exception comes from the fixture's undo(), which finds no merge of authors left.
    EXPECT_THROW(undo(), std::runtime_error) << "nothing left";
}

TEST_P(MergeRecordTest, OnlyTheLastMergesAreKept) {
    // Makes three merges more than are kept. Each adds an author and merges it into 5 at once, so
    // the keys 1000, 1001, 1002 and so on each belong to one merge.
    for (int i = 0; i < maintain::mergesKept + 3; ++i) {
        execSql(db, "insert into authors values (" + std::to_string(1000 + i) + ", 'Twin', null)");
        ASSERT_TRUE(maintain::mergeNames(db, NameKind::Authors, 5, 1000 + i, log));
    }
    EXPECT_EQ(q("select count(*) from jovapp_merge"), std::to_string(maintain::mergesKept));
    // Checks that the rows of a dropped merge go along with it; otherwise more merge ids would
    // remain here than merges.
    EXPECT_EQ(q("select count(distinct merge_id) from jovapp_merge_row"), std::to_string(maintain::mergesKept));
    // The three oldest merges, which removed 1000, 1001 and 1002, are gone, so 1003 is the
    // smallest key left. This shows that the oldest are dropped, which the counts alone would not.
    EXPECT_EQ(q("select min(key) from jovapp_merge_row where role = 'removed'"), "1003");
}

TEST_P(MergeRecordTest, AnUndoUnderAWriteLockSaysWhyAndChangesNothing) {
    ASSERT_TRUE(mergeGroup());
    const std::string after = rows();
    const std::string logBefore = readFile(log);
    {
        // The lock lasts to the end of this block. The checks after it, and the second undo, need
        // the file free again.
        FileLock lock(db);
        try {
            undo();
            ADD_FAILURE() << "not stopped";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("is locked by another program"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("The last merge of authors was not undone: "), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(rows(), after);
    EXPECT_EQ(readFile(log), logBefore);
    // Works only if the failed attempt left the merge on record, since undo() looks it up again.
    ASSERT_TRUE(undo()) << "once the other program lets go";
}

// Bool() supplies false and true, so every test above runs once on each kind of file, and
// fileShapeName names the two runs.
INSTANTIATE_TEST_SUITE_P(Files, MergeRecordTest, ::testing::Bool(), fileShapeName);

} // namespace
} // namespace jov::test
