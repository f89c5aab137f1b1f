// The table dataset against real index databases in temporary folders.

#include "db/db_path.h"
#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using jov::DatabaseError;
using jov::DatasetEvent;
using jov::DatasetState;
using jov::FieldType;
using jov::TableDataset;
using jov::Value;
using jov::test::I;
using jov::test::IndexDb;
using jov::test::Sql;
using jov::test::T;

namespace {

// File, table and key are set before the open because an open fixes the rows until the next close.
// An empty key leaves the dataset with no key field, and then it can write inserts but no updates
// or deletes. Options such as the automatic key and save on close are set by the tests themselves
// beforehand.
void openTable(TableDataset& ds, const std::filesystem::path& path, const std::string& table, const std::string& key) {
    ds.setFileName(path);
    ds.setTableName(table);
    ds.setKeyField(key);
    ds.open();
}

// The base class is built before this body runs, so the path already exists when the rows go in.
// Keys 1 to 3 stand at record numbers 0 to 2, and many tests below rely on that offset of one.
struct ThreeAuthors : IndexDb {
    ThreeAuthors() { Sql(path).exec("insert into authors values (1, 'Ann', null), (2, 'Bob', 'x'), (3, 'Cy', null);"); }
};

// What a data source would see.
struct Recorder : jov::DatasetObserver {
    std::vector<std::pair<DatasetEvent, int>> events;
    // Each event is kept with its field number in the order of arrival, so a test can compare the
    // whole sequence. The dataset is given a plain pointer to this object, so the tests take it
    // off again before it goes out of scope.
    void datasetEvent(jov::Dataset&, DatasetEvent e, int field) override { events.emplace_back(e, field); }
};

} // namespace

// A declared type and size only describe a field here; the value keeps the type and length that
// the file holds. The test reads one row whose values go against their declarations.
TEST(TableDataset, FieldTypesComeFromDeclarationsAndValuesStayWhole) {
    IndexDb db;
    Sql sql(db.path);
    // Three hundred characters are more than any size checked below (25, 60 and 100), so a value
    // cut to its declared size could not compare equal.
    std::string longText(300, 'w');
    std::string longMonth = "February, March and April of the long winter";
    sql.exec("insert into csv_index (line, issue, month, author) values (188.5, 'Issued', '" + longMonth + "', '" +
             longText + "');");
    TableDataset ds("Sqlite3DS_csv_index");
    openTable(ds, db.path, "csv_index", "");
    ASSERT_EQ(ds.fieldCount(), 11);
    EXPECT_EQ(ds.field(0).name, "line");
    EXPECT_EQ(ds.field(0).type, FieldType::Integer);
    EXPECT_EQ(ds.field(3).type, FieldType::VarChar);
    EXPECT_EQ(ds.field(3).size, 25);
    EXPECT_EQ(ds.field(7).size, 60);
    EXPECT_EQ(ds.field(10).size, 100);
    // SQLite converts a number in an integer column only when nothing is lost, so 188.5 stays a
    // real there. The dataset has to pass it on as a real too, although the field's type is
    // Integer.
    EXPECT_EQ(ds.fieldValue("line"), Value{188.5});
    EXPECT_EQ(ds.fieldValue("issue"), T("Issued"));
    EXPECT_EQ(ds.fieldValue("month"), T(longMonth)); // a declared size never cuts a value
    EXPECT_EQ(ds.fieldValue("author"), T(longText));
    EXPECT_TRUE(jov::isNull(ds.fieldValue("year")));

    jov::TableDataset idx("Sqlite3DS_jov_idx");
    openTable(idx, db.path, "jov_idx", "pk_jov_idx");
    EXPECT_EQ(idx.field(idx.fieldIndex("month")).type, FieldType::Text);
    EXPECT_EQ(idx.field(idx.fieldIndex("pk_jov_idx")).type, FieldType::Integer);

    // A column with no declared type takes its first row's type.
    TableDataset count("Sqlite3DS_jov_idx_count");
    count.setFileName(db.path);
    // The expressions of this query have no declared type, so each field's type comes from the
    // value in the one row it returns: 1 gives Integer, 2.5 Real and 'x' Text. A null says nothing
    // about a type and falls back to Text.
    count.setSql("Select count(*) as linhas, 2.5 as r, 'x' as t, null as n from csv_index");
    count.open();
    EXPECT_EQ(count.field(0).type, FieldType::Integer);
    EXPECT_EQ(count.field(1).type, FieldType::Real);
    EXPECT_EQ(count.field(2).type, FieldType::Text);
    EXPECT_EQ(count.field(3).type, FieldType::Text);
    // The column is named in lower case and asked for in capitals: field names are matched without
    // regard to case. The count is 1 because a single row was put into csv_index above.
    EXPECT_EQ(count.fieldValue("LINHAS"), I(1));
}

// The row holds a real and two texts in columns read as integers. Changing only the notes must
// leave these as they were, so the query compares typeof as well as the value: a text turned into
// a number, or the reverse, would show there.
TEST(TableDataset, AnUpdateWritesOddValuesBackUnchanged) {
    IndexDb db;
    Sql sql(db.path);
    sql.exec("insert into jov_idx (pk_jov_idx, line, issue, year, page, notes) values (1, 188.5, 'Issued', 1990, "
             "'12a', 'n');");
    TableDataset ds("Sqlite3DS_jov_idx");
    openTable(ds, db.path, "jov_idx", "pk_jov_idx");
    ds.edit();
    ds.setFieldValue("notes", T("changed"));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(sql.one("select typeof(line), line, typeof(issue), issue, typeof(page), page, notes from jov_idx"),
              "real|188.5|text|Issued|text|12a|changed");
}

TEST(TableDataset, AnIntegerFieldTakesBackItsOwnValueAsRead) {
    // Values that an integer column of a file made elsewhere may hold, each typed back as shown, and
    // near misses of them, which are still refused.
    struct Case {
        // The field to type into, the text typed, and whether the post must refuse it. The near
        // misses differ from the value as read by one trailing blank, the case of a letter or one
        // more zero, so the match has to be exact.
        const char* field;
        const char* typed;
        bool refused;
    };
    const Case cases[] = {
        {"issue", "Issued", false}, {"line", "188.5", false}, {"page", "12a", false}, {"issue", "Issued ", true},
        {"issue", "issued", true},  {"line", "188.50", true}, {"page", "12", false}, // a whole number is taken as one
    };
    for (const Case& c : cases) {
        // Every case gets a database of its own, because a case that is taken rewrites the row and
        // the next one must start from the same odd values.
        IndexDb db;
        Sql sql(db.path);
        sql.exec("insert into jov_idx (pk_jov_idx, line, issue, year, page, notes) values (1, 188.5, 'Issued', "
                 "1990, '12a', 'n');");
        TableDataset ds("Sqlite3DS_jov_idx");
        openTable(ds, db.path, "jov_idx", "pk_jov_idx");
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        ds.edit();
        // The field is emptied first, so the typed text does not meet an unchanged field. The post
        // then has to compare it with the value as read from the file, not with the current one.
        ds.setText(ds.fieldIndex(c.field), "");
        ds.setText(ds.fieldIndex(c.field), c.typed);
        // Typing a value back as it was changes nothing, and a post without a change leaves
        // nothing pending. The new notes make sure that there is an update to write.
        ds.setFieldValue("notes", T("changed"));
        if (c.refused) {
            // The text is checked at the post and not while it is typed, so both setText calls
            // pass and the refusal comes here. The dataset stays in Edit, so the user can correct
            // the entry.
            EXPECT_THROW(ds.post(), std::runtime_error);
            EXPECT_EQ(ds.state(), DatasetState::Edit);
            continue;
        }
        ds.post();
        ds.applyUpdates();
        // For "12" the page becomes the integer 12, since a whole number is taken as one even
        // where the file held the text '12a'. In the other cases that are taken, all three odd
        // values keep their storage class.
        EXPECT_EQ(sql.one("select typeof(line), line, typeof(issue), issue, typeof(page), page, notes from jov_idx"),
                  std::string(c.typed) == "12" ? "real|188.5|text|Issued|integer|12|changed"
                                               : "real|188.5|text|Issued|text|12a|changed");
    }
}

TEST(TableDataset, NavigatesAtBothEnds) {
    ThreeAuthors db;
    TableDataset ds("Sqlite3DS_authors");
    openTable(ds, db.path, "authors", "pk_authors");
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 0);
    // After an open the first row is current and bof is already true, while eof is false because
    // there are rows. A prior at that point leaves both the row and the flag as they are.
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    ds.next();
    EXPECT_FALSE(ds.bof());
    EXPECT_EQ(ds.fieldValue("Author_Name"), T("Bob"));
    // last sets eof at once. Another next keeps record number 2 instead of running past the rows,
    // so the current row remains readable at the end.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(3));
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 2);
    ds.prior();
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 1);

    // The usual loop visits every row once.
    std::vector<std::string> names;
    // This loop works only because arriving on the last row by next does not set eof. From Ann,
    // two steps reach Cy with eof still false, and the third, which cannot move, sets it. If eof
    // were true on arrival, Cy would be missed.
    for (ds.first(); !ds.eof(); ds.next())
        names.push_back(jov::displayText(ds.fieldValue("author_name")));
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cy"}));

    // The loop ended on Cy, record number 2, so that is the row the bookmark stands for. Once the
    // row is removed, the bookmark gives false instead of leading to some other row.
    auto mark = ds.bookmark();
    ds.first();
    EXPECT_TRUE(ds.gotoBookmark(mark));
    EXPECT_EQ(ds.recNo(), 2);
    ds.remove();
    EXPECT_FALSE(ds.gotoBookmark(mark));
    EXPECT_THROW(ds.fieldValue("no_such_field"), std::runtime_error);

    // With no rows the record number is -1 and both flags are true at the same time. Moves change
    // nothing and do not throw, and a field reads as null, so callers need no special case for an
    // empty table.
    TableDataset empty("Sqlite3DS_subjects");
    openTable(empty, db.path, "subjects", "pk_subjects");
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.recNo(), -1);
    EXPECT_TRUE(empty.bof() && empty.eof());
    empty.next();
    empty.last();
    empty.prior();
    EXPECT_TRUE(empty.bof() && empty.eof());
    EXPECT_TRUE(jov::isNull(empty.fieldValue("subject")));
}

// The second open neither runs the new statement nor moves the cursor: three rows and record
// number 1 remain. After a close the statement applies, and it takes the place of the table name
// that is still set.
TEST(TableDataset, OpeningAnOpenDatasetDoesNothingAndNewSqlActsAtTheNextOpen) {
    ThreeAuthors db;
    TableDataset ds("Sqlite3DS_authors");
    openTable(ds, db.path, "authors", "pk_authors");
    ds.next();
    ds.setSql("select * from authors where pk_authors = 3");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 1);
    ds.close();
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.state(), DatasetState::Inactive);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldValue("author_name"), T("Cy"));
}

// One dataset goes through edit, insert, delete and apply in turn, so each step starts from the
// rows and the pending changes that the step before it left. Its counts can't be read apart from
// that order.
TEST(TableDataset, PendingChangeLifeCycle) {
    ThreeAuthors db;
    Sql sql(db.path);
    TableDataset ds("Sqlite3DS_authors");
    openTable(ds, db.path, "authors", "pk_authors");
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    // An unmodified edit, and a cancelled one, leave nothing pending.
    ds.edit();
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_FALSE(ds.modified());
    // The edit changed nothing, so this post just goes back to Browse. The count of 0 further down
    // covers this post and the cancelled edit together.
    ds.post();
    ds.edit();
    ds.setFieldValue("author_name", T("Zed"));
    EXPECT_TRUE(ds.modified());
    EXPECT_EQ(ds.fieldValue("author_name"), T("Zed"));
    ds.cancel();
    EXPECT_EQ(ds.fieldValue("author_name"), T("Ann"));
    EXPECT_EQ(ds.pendingCount(), 0u);

    // Moving posts a modified edit.
    ds.edit();
    ds.setFieldValue("author_name", T("Anna"));
    ds.next();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.pendingCount(), 1u);
    // The cursor has gone on to Bob, so the posted value is read by row and column index: row 0,
    // column 1.
    EXPECT_EQ(ds.value(0, 1), T("Anna"));

    // An insert goes after the current row; a cancelled one disappears.
    ds.insert();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    // Bob is at 1, so the new row takes 2 and Cy moves to 3. A cancel has to undo all of it: three
    // rows again, and the cursor back on the row from which the insert began.
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.recordCount(), 4);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 1);
    // A click on a row below an unmodified insert lands on that row once the insert is dropped.
    ds.insert();
    // Number 3 counts the inserted row: Ann, Bob, new, Cy, here with Ann renamed. Leaving the
    // unmodified insert drops it, which moves Cy to 2, so the target must be adjusted by one.
    // Without that, 3 would lie past the end.
    ds.setRecNo(3);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldValue("author_name"), T("Cy"));
    ds.setRecNo(1);
    ds.insert();
    ds.setFieldValue("pk_authors", I(9));
    ds.setFieldValue("author_name", T("Ivy"));
    ds.post();
    ds.first();
    // The first row already has a posted edit waiting. Removing it replaces that edit instead of
    // adding to it, so the row counts once among the pending changes.
    ds.remove();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.pendingCount(), 2u); // the edited row is now a delete, plus the insert

    // Nothing reached the file yet.
    EXPECT_EQ(sql.rows("select author_name from authors order by 1"), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    // Apply posts a modified edit in progress first.
    ds.last();
    ds.edit();
    ds.setFieldValue("notes", T("last"));
    ds.applyUpdates();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.pendingCount(), 0u);
    // Row 1 is gone, row 3 has its new notes and row 9 is new, so the delete, the update and the
    // insert all came through one apply.
    EXPECT_EQ(sql.rows("select * from authors order by 1"),
              (std::vector<std::string>{"2|Bob|x", "3|Cy|last", "9|Ivy|NULL"}));

    // ... and cancels an unmodified one.
    ds.insert();
    ds.applyUpdates();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 3);

    // Editing an empty dataset starts an insert; deleting from one is refused.
    TableDataset subjects("Sqlite3DS_subjects");
    openTable(subjects, db.path, "subjects", "pk_subjects");
    subjects.edit();
    EXPECT_EQ(subjects.state(), DatasetState::Insert);
    subjects.cancel();
    // While that insert changes nothing, its post cancels it, as the post of an unchanged edit does.
    subjects.edit();
    subjects.setFieldValue("subject", T("x"));
    // Setting the value back to null makes the new row equal to an untouched one. What counts is
    // whether the values differ at the post, not whether something was typed in between.
    subjects.setFieldValue("subject", Value{});
    EXPECT_TRUE(subjects.changesNothing());
    subjects.post();
    EXPECT_EQ(subjects.state(), DatasetState::Browse);
    EXPECT_EQ(subjects.recordCount(), 0);
    EXPECT_EQ(subjects.pendingCount(), 0u);
    EXPECT_THROW(subjects.remove(), std::runtime_error);
    // A value can be set only while a row is being edited or inserted. After the post above the
    // dataset is in Browse, so the call throws and does not start an edit by itself.
    EXPECT_THROW(subjects.setFieldValue("subject", T("x")), std::runtime_error); // not editing
}

TEST(TableDataset, SelectingARowAfterAnInsertMakesTheClickedRowCurrent) {
    // Rows Ann, Bob, Cy; an insert after the row `from`; then a click on a row as the grid counts
    // the rows at that moment, the inserted row among them.
    struct Case {
        int from;
        bool typed; // something typed into the new row
        int clicked;
        const char* landsOn;
        int rows;
    };
    const Case cases[] = {
        {0, false, 0, "Ann", 3}, // above the insert
        {0, false, 2, "Bob", 3}, // just below it
        {0, false, 3, "Cy", 3},  // the last row
        {1, false, 0, "Ann", 3}, {1, false, 1, "Bob", 3},
        {1, false, 3, "Cy", 3},  {2, false, 1, "Bob", 3}, // an insert after the last row
        {0, true, 2, "Bob", 4},  {0, true, 3, "Cy", 4},
        {0, true, 1, "Dee", 4},  {2, true, 0, "Ann", 4},
    };
    // The numbers shift only for an unmodified insert, because that row disappears on leaving it.
    // From row 0 without typing, a click on 2 lands on Bob, who is then at 1. With Dee typed in,
    // the row is posted and stays, so Bob keeps the number 2 and four rows remain.
    for (const Case& c : cases) {
        ThreeAuthors db;
        TableDataset ds("Sqlite3DS_authors");
        openTable(ds, db.path, "authors", "pk_authors");
        ds.setRecNo(c.from);
        ds.insert();
        if (c.typed) {
            ds.setFieldValue("pk_authors", I(4));
            ds.setFieldValue("author_name", T("Dee"));
        }
        // An insert after row 0 becomes row 1, so the case that clicks on 1 is the one that comes
        // this way: it posts Dee and stays on her.
        if (c.clicked == ds.recNo()) // the grid does not select the row that is current
            ds.post();
        else
            ds.setRecNo(c.clicked);
        SCOPED_TRACE(std::to_string(c.from) + (c.typed ? " typed " : " ") + std::to_string(c.clicked));
        EXPECT_EQ(ds.state(), DatasetState::Browse);
        EXPECT_EQ(ds.recordCount(), c.rows);
        EXPECT_EQ(ds.fieldValue("author_name"), T(c.landsOn));
        // A typed insert is posted by the move and waits as one change. A dropped one must leave
        // no trace among the pending changes.
        EXPECT_EQ(ds.pendingCount(), c.typed ? 1u : 0u);
    }
}

// Each move posts a modified edit first. When that post is refused, the move must not happen, or
// the user would lose sight of the entry that has to be corrected.
TEST(TableDataset, AMoveThatCannotPostStaysOnTheRowStillEditing) {
    IndexDb db;
    Sql(db.path).exec("insert into jov_idx (pk_jov_idx, issue) values (1, 5), (2, 6), (3, 7);");
    TableDataset ds("Sqlite3DS_jov_idx");
    openTable(ds, db.path, "jov_idx", "pk_jov_idx");
    ds.setRecNo(1);
    ds.edit();
    // An integer field accepts any text while it is being edited and is checked at the post, so
    // this line itself does not throw.
    ds.setText(ds.fieldIndex("issue"), "six");
    using Move = void (TableDataset::*)();
    // insert is among the moves because it too leaves the current row. The loop can run them one
    // after another on the same dataset just because each failure leaves the edit exactly as it
    // was.
    for (Move move : std::initializer_list<Move>{&TableDataset::first, &TableDataset::next, &TableDataset::prior,
                                                 &TableDataset::last, &TableDataset::insert}) {
        EXPECT_THROW((ds.*move)(), std::runtime_error);
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        EXPECT_EQ(ds.recNo(), 1);
        EXPECT_EQ(ds.fieldValue("issue"), T("six"));
    }
    EXPECT_THROW(ds.setRecNo(2), std::runtime_error);
    EXPECT_EQ(ds.recNo(), 1);
    // Had the insert added its row before the failing post, there would be four rows here.
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST(TableDataset, ChangesWhoseRowsAnotherProgramDeletedAreReportedAndDropped) {
    IndexDb db;
    Sql sql(db.path);
    // Enough rows for two transactions, so that the report covers every batch.
    sql.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
             "insert into authors select i, 'author ' || i, null from n;");
    TableDataset ds("Sqlite3DS_authors");
    // With this set, a close writes what is pending and throws if that fails. The close at the end
    // of the test therefore also shows that the lost edits do not come back to block it.
    ds.setSaveOnClose(true);
    openTable(ds, db.path, "authors", "pk_authors");
    // Record numbers 0 to 589 are the keys 1 to 590. With the delete and the insert that follow,
    // 592 changes wait. The edits of keys 5 and 550 are more than 400 writes apart, so they fall
    // into different transactions.
    for (int r = 0; r < 590; ++r) {
        ds.setRecNo(r);
        ds.edit();
        ds.setFieldValue("notes", T("edited"));
        ds.post();
    }
    ds.setRecNo(595);
    ds.remove(); // pk 596
    ds.insert();
    ds.setFieldValue("pk_authors", I(700));
    ds.setFieldValue("author_name", T("new"));
    ds.post();
    ds.setRecNo(549); // pk 550, which goes
    // This connection takes away two edited rows and the one that the dataset is about to delete
    // itself. It also adds a row, which can appear in the dataset only if the rows are read again.
    sql.exec("delete from authors where pk_authors in (5, 550, 596);"
             "insert into authors values (800, 'added by the other program', null);");

    try {
        ds.applyUpdates();
        FAIL() << "taken as written";
    } catch (const jov::ChangesNotWrittenError& e) {
        // A delete whose row is gone is no loss: only the two edits are.
        EXPECT_EQ(std::string(e.what()),
                  "Sqlite3DS_authors: 2 changes were not written to " + db.path.string() +
                      ":\n- the row with pk_authors = 5: another program has removed it from the file, so the edit "
                      "could not be kept.\n- the row with pk_authors = 550: another program has removed it from the "
                      "file, so the edit could not be kept.\n590 other changes were written.");
        // gone counts the changes whose rows no longer exist, which are dropped. kept counts those
        // that the file refused and that stay pending. Of the 592 changes two are gone, and the
        // remaining 590 include the delete that found its row already missing.
        EXPECT_EQ(e.gone(), 2u);
        EXPECT_EQ(e.kept(), 0u);
        EXPECT_EQ(e.dataset(), "Sqlite3DS_authors");
    }
    // Everything else is written, nothing is left that could never be, and the rows are those the
    // file holds, on the row after the one that went.
    EXPECT_EQ(ds.pendingCount(), 0u);
    EXPECT_EQ(sql.one("select count(*) from authors where notes = 'edited'"), "588");
    EXPECT_EQ(sql.one("select author_name from authors where pk_authors = 700"), "new");
    // Of the 600 rows three were deleted, and keys 700 and 800 were added, which makes 599. The
    // edits found are 590 less the two lost.
    EXPECT_EQ(sql.one("select count(*) from authors"), "599");
    EXPECT_EQ(ds.recordCount(), 599);
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(551));
    ds.last();
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(800));
    EXPECT_NO_THROW(ds.close());
    EXPECT_FALSE(ds.active());
}

// With other changes still pending the rows cannot be read afresh: the gone row alone leaves, and
// the current row stays current.
TEST(TableDataset, AGoneRowLeavesTheRowsWhileOtherChangesArePending) {
    // Two changes fail in one apply for different reasons: the edit of row 1 has lost its row, and
    // the insert of key 9 is refused by the trigger. The first must be dropped and the second
    // kept.
    ThreeAuthors db;
    Sql sql(db.path);
    sql.exec("create trigger refuse before insert on authors when new.author_name = 'refused' "
             "begin select raise(abort, 'refused by the file'); end;");
    TableDataset ds("Sqlite3DS_authors");
    openTable(ds, db.path, "authors", "pk_authors");
    ds.edit();
    ds.setFieldValue("notes", T("lost"));
    ds.post();
    ds.last();
    ds.insert();
    ds.setFieldValue("pk_authors", I(9));
    ds.setFieldValue("author_name", T("refused"));
    ds.post();
    // Record number 2 is Cy, who becomes number 1 once the first row leaves. The check of key 3
    // after the apply shows that the cursor follows the row and not the number.
    ds.setRecNo(2);
    sql.exec("delete from authors where pk_authors = 1;");
    try {
        ds.applyUpdates();
        FAIL();
    } catch (const jov::ChangesNotWrittenError& e) {
        EXPECT_EQ(e.gone(), 1u);
        EXPECT_EQ(e.kept(), 1u);
        EXPECT_NE(std::string(e.what()).find("- the new row with pk_authors = 9: refused by the file (SQLite result "
                                             "code 19)."),
                  std::string::npos)
            << e.what();
        // only(false) narrows the report to the change that was kept. Its summary is the bare
        // sentence, without the dash and the closing full stop that the full message puts around
        // it.
        EXPECT_EQ(e.only(false).summary(),
                  "the new row with pk_authors = 9: refused by the file (SQLite result code 19)");
    }
    EXPECT_EQ(ds.pendingCount(), 1u);
    // Three rows were read and one inserted, and the gone one has left. The refused row is still
    // among them, so it can be corrected and applied again.
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(3));
    ds.first();
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(2));
}

// Updates and deletes find their row by its key value as read. A row read with a null key can't be
// named that way, so the refusal comes at once and not at the apply, when the work would already
// be done.
TEST(TableDataset, ARowReadWithoutAKeyValueIsNotEditedOrDeleted) {
    IndexDb db;
    // Made by hand: a key column that is no primary key, and a row that has no value in it.
    Sql(db.path).exec("create table t (k integer, v text, extra blob);"
                      "insert into t values (null, 'no key', x'00'), (2, 'keyed', null);");
    TableDataset ds("Sqlite3DS_t");
    openTable(ds, db.path, "t", "k");
    ASSERT_TRUE(jov::isNull(ds.fieldValue("k")));
    for (auto refused : {&TableDataset::edit, &TableDataset::remove}) {
        try {
            (ds.*refused)();
            FAIL() << "taken";
        } catch (const std::runtime_error& e) {
            std::string m = e.what();
            // rfind with position 0 can match only at the start, so this tests how the message
            // begins. The end is left open because it differs between edit and remove.
            EXPECT_EQ(m.rfind("Sqlite3DS_t: this row has no value in its key field 'k', so it cannot be ", 0), 0u) << m;
        }
        EXPECT_EQ(ds.state(), DatasetState::Browse);
        EXPECT_EQ(ds.recordCount(), 2);
    }
    // The keyed row, and a new row without a key not yet written, are edited as usual.
    ds.next();
    ds.edit();
    ds.setFieldValue("v", T("still keyed"));
    // The insert is a move as well: it posts the modified edit of the keyed row before it adds the
    // new one.
    ds.insert();
    ds.setFieldValue("v", T("new"));
    ds.post();
    ds.edit();
    ds.setFieldValue("v", T("newer"));
    ds.post();
    ds.applyUpdates();
    // k is no primary key here, so SQLite gives the new row no key and it is stored with null. The
    // row that was refused is still as it was made.
    EXPECT_EQ(Sql(db.path).rows("select k, v from t order by v"),
              (std::vector<std::string>{"NULL|newer", "NULL|no key", "2|still keyed"}));
}

TEST(TableDataset, ApplyDeletesThenUpdatesThenInsertsAndNamesRowsByTheKeyAsRead) {
    IndexDb db;
    Sql sql(db.path);
    // The triggers record what the file really receives and in what order. The three setup rows
    // fire the insert trigger too, so the log is emptied at the end.
    sql.exec("create table t (k integer primary key, v text);"
             "create table log (n integer primary key, what text);"
             "create trigger td after delete on t begin insert into log (what) values ('delete ' || old.k); end;"
             "create trigger tu after update on t begin insert into log (what) values ('update ' || old.k || "
             "'->' || new.k); end;"
             "create trigger ti after insert on t begin insert into log (what) values ('insert ' || new.k); end;"
             "insert into t values (1, 'a'), (2, 'b'), (3, 'c');"
             "delete from log;");
    TableDataset ds("Sqlite3DS_t");
    openTable(ds, db.path, "t", "k");
    ds.setRecNo(2);
    // The new row takes number 3, after c, and for a while two rows of the dataset have the key 3.
    // The dataset does not object, since just the file decides on keys, and by then the delete
    // must have been written.
    ds.insert(); // takes key 3 once row 3 is deleted
    ds.setFieldValue("k", I(3));
    ds.setFieldValue("v", T("new c"));
    ds.post();
    ds.setRecNo(1);
    ds.edit();
    ds.setFieldValue("k", I(20)); // the update names the row by key 2, as it was read
    ds.post();
    // The second edit finds the row already showing key 20. Both edits still make one update that
    // looks for key 2, as the single log line shows; an update looking for 20 would find no row.
    ds.edit();
    ds.setFieldValue("v", T("bb"));
    ds.post();
    ds.setRecNo(2);
    ds.remove(); // row 3 as read
    ds.applyUpdates();
    EXPECT_EQ(sql.rows("select what from log order by n"),
              (std::vector<std::string>{"delete 3", "update 2->20", "insert 3"}));
    EXPECT_EQ(sql.rows("select * from t order by k"), (std::vector<std::string>{"1|a", "3|new c", "20|bb"}));
}

// Changes to one row are merged before anything is written. A posted insert that is edited again
// remains a single insert with the last values, and one that is removed again cancels out, since
// the file never had the row.
TEST(TableDataset, AnInsertEditedOrDeletedBeforeApplyIsOneInsertOrNothing) {
    ThreeAuthors db;
    Sql sql(db.path);
    TableDataset ds("Sqlite3DS_authors");
    ds.setAutoKey(true);
    openTable(ds, db.path, "authors", "pk_authors");
    ds.insert();
    ds.setFieldValue("author_name", T("first"));
    ds.post();
    ds.edit();
    ds.setFieldValue("author_name", T("second"));
    ds.post();
    EXPECT_EQ(ds.pendingCount(), 1u);
    ds.insert();
    ds.setFieldValue("author_name", T("gone"));
    ds.post();
    ds.remove();
    // An edited row deleted before apply: only the delete is written.
    ds.first();
    ds.edit();
    ds.setFieldValue("author_name", T("edited"));
    ds.post();
    ds.remove();
    // What remains is the insert of "second" and the delete of row 1. The row "gone" came and
    // went, and the edit of row 1 was taken over by its delete.
    EXPECT_EQ(ds.pendingCount(), 2u);
    ds.applyUpdates();
    EXPECT_EQ(sql.rows("select * from authors order by 1"),
              (std::vector<std::string>{"2|Bob|x", "3|Cy|NULL", "4|second|NULL"}));
}

TEST(TableDataset, AThousandInsertsAreWrittenFourHundredPerTransaction) {
    IndexDb db;
    Sql sql(db.path);
    // A rule of the file that ends the whole transaction, as a failure of the file itself would.
    sql.exec("create table t (k integer primary key, v text);"
             "create trigger stop before insert on t when new.v = 'bad' begin select raise(rollback, 'stopped'); end;");
    TableDataset ds("Sqlite3DS_t");
    ds.setAutoKey(true);
    openTable(ds, db.path, "t", "k");
    for (int i = 1; i <= 1000; ++i) {
        ds.insert();
        // The table is empty, so the automatic keys run from 1 and row i gets key i. Number 401 is
        // the first row of the second transaction, which makes the border between the two exact.
        ds.setFieldValue("v", T(i == 401 ? "bad" : "v" + std::to_string(i)));
        ds.post();
    }
    try {
        ds.applyUpdates();
        FAIL() << "the transaction was not stopped";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 19); // SQLITE_CONSTRAINT
        EXPECT_NE(std::string(e.what()).find("stopped"), std::string::npos) << e.what();
        EXPECT_NE(e.statement().find("INSERT INTO \"t\""), std::string::npos) << e.statement();
        // The values are bound to the statement, so its text alone would not tell which of the
        // thousand rows failed. The error adds the key of the row to it.
        EXPECT_NE(e.statement().find("k = 401"), std::string::npos) << e.statement();
    }
    // The first transaction committed; the second was rolled back, and it and the rest stay pending.
    EXPECT_EQ(sql.one("select count(*), max(k) from t"), "400|400");
    // The 400 committed rows must no longer be pending, or the next apply would insert them again
    // and fail on their keys. All 1000 rows stay visible in the dataset whether they are written
    // or not.
    EXPECT_EQ(ds.pendingCount(), 600u);
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.recordCount(), 1000);

    // Record number 400 is the row with key 401. After the correction the second apply writes the
    // remaining 600 rows.
    ds.setRecNo(400);
    ds.edit();
    ds.setFieldValue("v", T("good"));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(ds.pendingCount(), 0u);
    EXPECT_EQ(sql.one("select count(*), max(k), (select v from t where k = 401) from t"), "1000|1000|good");
}

// A change that the file refuses holds back no other: each runs under a savepoint of its own, and
// only those that fail stay pending, each named with its reason, in the order of the writes.
TEST(TableDataset, AChangeThatFailsStaysPendingAloneAndTheOthersAreWritten) {
    IndexDb db;
    Sql sql(db.path);
    // Three kinds of refusal are set up: a check, a unique column and a trigger. The trigger
    // writes its log line before it aborts, so a failed update would leave something behind if it
    // were not undone as a whole.
    sql.exec("create table t (k integer primary key, v text check (v <> 'bad'), w text unique);"
             "create table log (n integer primary key, what text);"
             "create trigger half after update on t begin "
             "insert into log (what) values ('update ' || old.k); "
             "select raise(abort, 'no k 3') where new.k = 3; end;"
             "insert into t values (1, 'a', 'one'), (2, 'b', 'two'), (3, 'c', 'three');");
    TableDataset ds("Sqlite3DS_t");
    ds.setAutoKey(true);
    openTable(ds, db.path, "t", "k");
    ds.edit(); // k 1: written
    ds.setFieldValue("v", T("a2"));
    ds.post();
    ds.next(); // k 2: a unique value taken
    ds.edit();
    ds.setFieldValue("w", T("three"));
    ds.post();
    ds.next(); // k 3: refused by the trigger after its log line, which goes with it
    ds.edit();
    ds.setFieldValue("v", T("c2"));
    ds.post();
    // Keys 1 to 3 exist, so the new rows get 4 to 1003 and the bad one, number 401, gets key 404.
    // Its record number is 403.
    for (int i = 1; i <= 1000; ++i) {
        ds.insert();
        ds.setFieldValue("v", T(i == 401 ? "bad" : "v" + std::to_string(i)));
        ds.post();
    }
    try {
        ds.applyUpdates();
        FAIL() << "taken as written";
    } catch (const jov::ChangesNotWrittenError& e) {
        EXPECT_EQ(e.kept(), 3u);
        EXPECT_EQ(e.gone(), 0u);
        EXPECT_EQ(std::string(e.what()),
                  "Sqlite3DS_t: 3 changes were not written to " + db.path.string() +
                      ":\n- the row with k = 2: UNIQUE constraint failed: t.w (SQLite result code 19)."
                      "\n- the row with k = 3: no k 3 (SQLite result code 19)."
                      "\n- the new row with k = 404: CHECK constraint failed: v <> 'bad' (SQLite result code 19)."
                      "\n1000 other changes were written.");
    }
    EXPECT_EQ(ds.pendingCount(), 3u);
    // 1003 changes were tried and three failed. The 1000 written are the update of k 1 and 999
    // inserts; together with the three old rows that gives 1002 rows, and the highest key is 1003.
    EXPECT_EQ(sql.one("select count(*), max(k) from t"), "1002|1003");
    EXPECT_EQ(sql.rows("select v || '/' || w from t where k <= 3 order by k"),
              (std::vector<std::string>{"a2/one", "b/two", "c/three"}));
    EXPECT_EQ(sql.rows("select what from log order by n"), (std::vector<std::string>{"update 1"}))
        << "a failed change leaves nothing of itself";

    // Mended, what was kept is written; the rest is not written twice.
    ds.setRecNo(1);
    ds.edit();
    // "two" is the value that was read, so the row no longer differs from the file and its pending
    // update falls away.
    ds.setFieldValue("w", T("two"));
    ds.post();
    // The kept update of k 3 is not touched in the dataset. Once the trigger is gone the next
    // apply writes it as it stands, which shows that a kept change still has all its values.
    sql.exec("drop trigger half;");
    ds.setRecNo(403);
    ds.edit();
    ds.setFieldValue("v", T("good"));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(ds.pendingCount(), 0u);
    EXPECT_EQ(sql.one("select count(*), (select v from t where k = 404), (select v from t where k = 3) from t"),
              "1003|good|c2");
}

// An insert needs no key to find a row, but an update does. The first half shows that an insert
// alone passes, the second that one update without a key stops the whole apply.
TEST(TableDataset, WithoutAKeyFieldOnlyInsertsAreWritten) {
    IndexDb db;
    Sql sql(db.path);
    sql.exec("insert into csv_index (line, author) values (1, 'a');");
    TableDataset ds("Sqlite3DS_csv_index");
    openTable(ds, db.path, "csv_index", "");
    ds.last();
    ds.insert();
    ds.setFieldValue("line", I(2));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(sql.one("select count(*) from csv_index"), "2");

    ds.insert();
    ds.setFieldValue("line", I(3));
    ds.post();
    ds.first();
    ds.edit();
    ds.setFieldValue("author", T("b"));
    ds.post();
    try {
        ds.applyUpdates();
        FAIL() << "a pending update without a key field was not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Sqlite3DS_csv_index"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("no key field"), std::string::npos) << e.what();
    }
    // Nothing at all was written, and nothing was dropped.
    EXPECT_EQ(sql.rows("select line, author from csv_index order by line"),
              (std::vector<std::string>{"1|a", "2|NULL"}));
    EXPECT_EQ(ds.pendingCount(), 2u);
}

// The key is offered as soon as the insert starts, so the user sees it while filling in the row.
// It is one more than the highest key in the file or in the dataset's own rows, whichever is
// larger.
TEST(TableDataset, TheAutomaticKeyIsTakenAtInsert) {
    IndexDb db;
    Sql sql(db.path);
    TableDataset ds("Sqlite3DS_subjects");
    ds.setAutoKey(true);
    openTable(ds, db.path, "subjects", "pk_subjects");
    ds.insert();
    EXPECT_EQ(ds.fieldValue("pk_subjects"), I(1)); // an empty table starts at 1
    ds.setFieldValue("subject", T("Lathes"));
    ds.post();
    ds.insert();
    EXPECT_EQ(ds.fieldValue("pk_subjects"), I(2)); // counting up past the pending insert
    ds.cancel();

    // Another connection adds rows after the open: the next key is above them.
    sql.exec("insert into subjects values (7, 'Clocks', null);");
    // The file now has 7 as its highest key while the dataset knows only 1, so the result 8 shows
    // that the file is asked again at each insert and not just at the open.
    ds.insert();
    EXPECT_EQ(ds.fieldValue("pk_subjects"), I(8));
    ds.setFieldValue("subject", T("Boilers"));
    ds.post();
    // A key this dataset holds counts even when it is above the file's.
    ds.edit();
    ds.setFieldValue("pk_subjects", I(50));
    ds.post();
    ds.insert();
    // The file still ends at 7 because nothing has been applied, but the pending row now has key
    // 50, so the next is 51. The 8 offered before is never written.
    EXPECT_EQ(ds.fieldValue("pk_subjects"), I(51));
    ds.setFieldValue("subject", T("Gears"));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(sql.rows("select pk_subjects, subject from subjects order by 1"),
              (std::vector<std::string>{"1|Lathes", "7|Clocks", "50|Boilers", "51|Gears"}));
}

TEST(TableDataset, QuotesUnicodeAndNullRoundTrip) {
    IndexDb db;
    Sql sql(db.path);
    // The first name would end the literal and run a second command if it were pasted into a
    // statement. Null and the empty text stand side by side because they must not be taken for one
    // another.
    const std::vector<Value> names = {T("O'Brien's \"best\" lathe'); drop table authors; --"),
                                      T("Zoë Ørsted — 日本語 ✓"), Value{}, T(""), T("tab\tnew\nline")};
    {
        TableDataset ds("Sqlite3DS_authors");
        ds.setAutoKey(true);
        openTable(ds, db.path, "authors", "pk_authors");
        for (const auto& v : names) {
            ds.insert();
            ds.setFieldValue("author_name", v);
            ds.setFieldValue("notes", v);
            ds.post();
        }
        ds.applyUpdates();
    }
    // The fourth value is the empty text with key 4. It has to arrive as a text of length zero and
    // not as a null.
    EXPECT_EQ(sql.one("select typeof(author_name) from authors where pk_authors = 4"), "text");
    TableDataset back("Sqlite3DS_authors");
    openTable(back, db.path, "authors", "pk_authors");
    // The first dataset went out of scope above, so this one sees just what is in the file. Each
    // insert went in after the one before it, so row r holds names[r].
    ASSERT_EQ(back.recordCount(), static_cast<int>(names.size()));
    for (int r = 0; r < back.recordCount(); ++r) {
        EXPECT_EQ(back.value(r, 1), names[r]) << r;
        EXPECT_EQ(back.value(r, 2), names[r]) << r;
    }
}

// Blanks and tabs around a number and a leading plus sign are accepted, and an empty text means
// null. Anything else is refused with one of two reasons, depending on whether the text is no
// whole number or one beyond 64 bits.
TEST(TableDataset, TypedTextIsCheckedAtPost) {
    struct Case {
        const char* text;
        // A null here is not enough to tell a refusal, since the empty text is taken and also
        // gives null. The refusal text decides which branch a case takes.
        Value expected;      // the stored value, or null when refused
        const char* refusal; // what the refusal says, or null when taken
    };
    const char* notWhole = "is not a valid integer value";
    const char* tooLarge = "is too large for a whole number (64 bits)";
    const Case cases[] = {
        {"12", I(12), nullptr},
        {" 7 ", I(7), nullptr},
        {"\t+12\t", I(12), nullptr},
        {"-3", I(-3), nullptr},
        {"+4", I(4), nullptr},
        {"", Value{}, nullptr},
        {"-9223372036854775808", I(INT64_MIN), nullptr},
        {"1.5", Value{}, notWhole},
        {"abc", Value{}, notWhole},
        {"12x", Value{}, notWhole},
        {"+-5", Value{}, notWhole},
        {"5 5", Value{}, notWhole},
        {"99999999999999999999", Value{}, tooLarge},
        {"-9223372036854775809", Value{}, tooLarge},
    };
    IndexDb db;
    Sql(db.path).exec("insert into jov_idx (pk_jov_idx, issue) values (1, 5);");
    TableDataset ds("Sqlite3DS_jov_idx");
    openTable(ds, db.path, "jov_idx", "pk_jov_idx");
    int issue = ds.fieldIndex("issue");
    for (const auto& c : cases) {
        ds.edit();
        ds.setText(issue, c.text);
        if (c.refusal) {
            try {
                ds.post();
                FAIL() << c.text << " was taken";
            } catch (const std::runtime_error& e) {
                std::string m = e.what();
                // The message must quote the text as it was typed and name the field, so the user
                // can find the entry.
                EXPECT_NE(m.find(std::string("'") + c.text + "' " + c.refusal), std::string::npos) << m;
                EXPECT_NE(m.find("'issue'"), std::string::npos) << m;
            }
            EXPECT_EQ(ds.state(), DatasetState::Edit);
            ds.cancel();
            EXPECT_EQ(ds.fieldValue("issue"), I(5));
        } else {
            ds.post();
            EXPECT_EQ(ds.fieldValue("issue"), c.expected) << c.text;
            // The value is set back to 5 so that the next case starts from it. A refused case
            // checks that its cancel brings 5 back.
            ds.edit();
            ds.setFieldValue("issue", I(5));
            ds.post();
        }
    }
    // Text fields take any text; a real field takes a number when the text is one.
    ds.edit();
    // The zeros in front must survive: a text field doesn't turn its entry into a number, even
    // where the text looks like one.
    ds.setText(ds.fieldIndex("month"), "007");
    EXPECT_EQ(ds.fieldValue("month"), T("007"));
    ds.cancel();
}

// The same dataset is closed, opened again, fails to close, is corrected and is at last saved by
// its destructor. The settings made before the first open still hold after the second.
TEST(TableDataset, SaveOnCloseWritesAndAFailedWriteKeepsTheDatasetOpen) {
    ThreeAuthors db;
    Sql sql(db.path);
    {
        TableDataset ds("Sqlite3DS_authors");
        ds.setSaveOnClose(true);
        openTable(ds, db.path, "authors", "pk_authors");
        ds.edit();
        ds.setFieldValue("author_name", T("Anne"));
        ds.post();
        ds.close();
        EXPECT_EQ(sql.one("select author_name from authors where pk_authors = 1"), "Anne");

        ds.open();
        ds.insert();
        ds.setFieldValue("pk_authors", I(2)); // a key that is taken
        // The post accepts the key 2 a second time because the dataset does not check keys against
        // each other. The conflict comes up when the file refuses the insert.
        ds.post();
        ds.edit();
        ds.setFieldValue("notes", T("kept"));
        // The close first posts the edit in progress, then tries to write and fails. Staying open
        // is what saves the entry: the row, its notes and its pending insert are all still there.
        EXPECT_THROW(ds.close(), jov::ChangesNotWrittenError);
        EXPECT_TRUE(ds.active());
        EXPECT_EQ(ds.pendingCount(), 1u);
        EXPECT_EQ(ds.recordCount(), 4);
        EXPECT_EQ(ds.fieldValue("notes"), T("kept"));
        ds.edit();
        ds.setFieldValue("pk_authors", I(4));
        ds.post();
        // The destructor closes, which saves.
    }
    // The insert took effect with the corrected key and with the notes typed before the failed
    // close. The author's name was never set and is null.
    EXPECT_EQ(sql.one("select * from authors where pk_authors = 4"), "4|NULL|kept");

    // Without save on close the changes are dropped.
    {
        TableDataset ds("Sqlite3DS_authors");
        openTable(ds, db.path, "authors", "pk_authors");
        ds.remove();
        ds.close();
        EXPECT_EQ(ds.pendingCount(), 0u);
    }
    EXPECT_EQ(sql.one("select count(*) from authors"), "4");
}

// The handlers apply at once, inside post and remove, so both calls must have finished their own
// change before the handler runs. The list of calls also shows that applying from a handler does
// not fire it again.
TEST(TableDataset, AfterPostAndAfterDeleteHandlersRun) {
    ThreeAuthors db;
    Sql sql(db.path);
    TableDataset ds("Sqlite3DS_authors");
    std::vector<std::string> calls;
    ds.setAfterPost([&](TableDataset& d) {
        calls.push_back("post");
        d.applyUpdates();
    });
    ds.setAfterDelete([&](TableDataset& d) {
        calls.push_back("delete");
        d.applyUpdates();
    });
    openTable(ds, db.path, "authors", "pk_authors");
    ds.edit();
    ds.setFieldValue("notes", T("n"));
    ds.post();
    EXPECT_EQ(sql.one("select notes from authors where pk_authors = 1"), "n");
    ds.remove();
    EXPECT_EQ(sql.one("select count(*) from authors"), "2");
    EXPECT_EQ(calls, (std::vector<std::string>{"post", "delete"}));
}

TEST(TableDataset, ObserversLearnOfEveryChange) {
    ThreeAuthors db;
    TableDataset ds("Sqlite3DS_authors");
    Recorder rec;
    // The observer is added before the file, table and key are set, yet the first event expected
    // is Opened: the setters report nothing.
    ds.addObserver(&rec);
    openTable(ds, db.path, "authors", "pk_authors");
    ds.next();
    ds.edit();
    ds.setFieldValue("notes", T("n"));
    ds.setFieldValue("notes", T("n")); // no change, no news
    ds.post();
    ds.insert();
    ds.cancel();
    ds.remove();
    ds.close();
    using E = DatasetEvent;
    // In order: open, next, edit, the first setFieldValue, then two events each for post, insert
    // and cancel, and one each for remove and close. A change of rows is reported before the
    // change of state. Only ValueChanged carries a field, here 2 for notes; the others have -1.
    std::vector<std::pair<E, int>> expected = {{E::Opened, -1},       {E::Scrolled, -1},     {E::StateChanged, -1},
                                               {E::ValueChanged, 2},  {E::RowsChanged, -1},  {E::StateChanged, -1},
                                               {E::RowsChanged, -1},  {E::StateChanged, -1}, {E::RowsChanged, -1},
                                               {E::StateChanged, -1}, {E::RowsChanged, -1},  {E::Closed, -1}};
    EXPECT_EQ(rec.events, expected);
    // The recorder is declared after the dataset and so is destroyed before it. Removing it here
    // keeps the dataset from holding a pointer to an object that is gone.
    ds.removeObserver(&rec);
}

// An error carries the dataset's name, SQLite's result code and its message, both as separate
// values for the program and together in the text shown to the user.
TEST(TableDataset, ErrorsNameTheDatasetTheCodeAndTheMessage) {
    IndexDb db;
    TableDataset ds("Sqlite3DS_nothing");
    ds.setFileName(db.path);
    ds.setTableName("no_such_table");
    try {
        ds.open();
        FAIL();
    } catch (const DatabaseError& e) {
        std::string m = e.what();
        EXPECT_EQ(e.dataset(), "Sqlite3DS_nothing");
        EXPECT_EQ(e.code(), 1);
        EXPECT_NE(m.find("Sqlite3DS_nothing"), std::string::npos) << m;
        EXPECT_NE(m.find("no such table: no_such_table"), std::string::npos) << m;
        EXPECT_NE(m.find("result code 1"), std::string::npos) << m;
    }
    EXPECT_FALSE(ds.active());

    // Execute statement reports failures while it runs, not only at compile time.
    ds.executeStatement("insert into authors values (1, 'a', null); insert into authors values (1, 'b', null);");
    try {
        ds.executeStatement("insert into authors values (1, 'again', null)");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 19);
        EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ds.executeStatement("selec nothing"), DatabaseError);
    // The return value is the number of rows changed, and 1 confirms that just the row "a" was
    // inserted.
    EXPECT_EQ(ds.executeStatement("update authors set notes = 'x'"), 1); // only the first statement ran
}

TEST(TableDataset, AStatementHoldingANulIsRefusedWhole) {
    using namespace std::string_literals;
    ThreeAuthors db;
    TableDataset ds("Sqlite3DS_authors");
    ds.setFileName(db.path);
    ds.setTableName("authors");
    // Cut at its NUL, each of these would run what comes before it.
    const std::string statements[] = {
        "delete from authors\0 where pk_authors = 1"s,
        "update authors set notes = 'x'\0 where pk_authors = 2"s,
    };
    for (const std::string& text : statements) {
        try {
            ds.executeStatement(text);
            FAIL() << "run";
        } catch (const DatabaseError& e) {
            std::string m = e.what();
            EXPECT_EQ(e.dataset(), "Sqlite3DS_authors");
            // The position is counted from 1. "delete from authors" has 19 characters, so its NUL
            // is at index 19 and is reported as byte 20.
            EXPECT_NE(m.find("holds a NUL character at byte " + std::to_string(text.find('\0') + 1)), std::string::npos)
                << m;
            // The quoted statement shows the NUL as a backslash and a zero, so the reader can see
            // where it is and what follows it.
            EXPECT_NE(e.statement().find("\\0 where pk_authors"), std::string::npos) << e.statement();
        }
    }
    EXPECT_EQ(Sql(db.path).rows("select * from authors order by 1"),
              (std::vector<std::string>{"1|Ann|NULL", "2|Bob|x", "3|Cy|NULL"}));
    ds.setSql("select * from authors where author_name = 'Ann'\0 or 1 = 1"s);
    EXPECT_THROW(ds.open(), DatabaseError);
    EXPECT_FALSE(ds.active());
    // A text value holding a NUL is bound, not written into a statement: it is stored whole.
    ds.setSql("");
    ds.setKeyField("pk_authors");
    ds.open();
    ds.edit();
    ds.setFieldValue("notes", T("a\0b"s));
    ds.applyUpdates();
    // For a text, SQLite's length stops at the first NUL and would give 1. Cast to a blob it
    // counts the bytes, so 3 shows that the part after the NUL was stored too.
    EXPECT_EQ(Sql(db.path).one("select length(cast(notes as blob)) from authors where pk_authors = 1"), "3");
}

// Both statements compile and fail only while they run, so this is a different path from a syntax
// error or a missing table.
TEST(TableDataset, OpenFailsWhileSteppingWithoutKeepingPartialRows) {
    IndexDb db;
    Sql(db.path).exec("create table t (k integer primary key, v integer);"
                      "insert into t values (1, 1), (2, 2), (3, -9223372036854775808);");
    const std::string tooComplex = "select * from t where 'x' like '" + std::string(60000, '%') + "'";
    // abs has no result for the smallest 64-bit integer and fails on the third row, after two have
    // been read, and those two must be discarded. The second statement fails because its LIKE
    // pattern of 60000 characters is above SQLite's default limit of 50000.
    for (const std::string& text : {std::string("select k, abs(v) from t order by k"), tooComplex}) {
        TableDataset ds("Sqlite3DS_t");
        ds.setFileName(db.path);
        ds.setSql(text);
        EXPECT_THROW(ds.open(), DatabaseError) << text.substr(0, 40);
        EXPECT_FALSE(ds.active());
        EXPECT_EQ(ds.recordCount(), 0);
    }
}

TEST(TableDataset, AWriteWaitsOutABriefLockAndReportsALockedFile) {
    ThreeAuthors db;
    TableDataset ds("Sqlite3DS_authors");
    openTable(ds, db.path, "authors", "pk_authors");
    Sql other(db.path);

    other.exec("begin immediate;");
    ds.edit();
    ds.setFieldValue("notes", T("waited"));
    ds.post();
    // The lock is released from another thread because applyUpdates blocks this one while it
    // waits. This thread does not use the other connection again until the join, so the two never
    // use it at the same time.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("commit;");
    });
    EXPECT_NO_THROW(ds.applyUpdates());
    release.join();
    EXPECT_EQ(other.one("select notes from authors where pk_authors = 1"), "waited");

    // This time the lock is held by the same thread that applies, so nobody can release it during
    // the wait and the apply has to give up.
    other.exec("begin immediate;");
    ds.edit();
    ds.setFieldValue("notes", T("later"));
    ds.post();
    try {
        ds.applyUpdates();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 5); // SQLITE_BUSY
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    // A locked file is a passing state, so the change must stay pending. Once the lock is gone,
    // the same apply succeeds without any new edit.
    EXPECT_EQ(ds.pendingCount(), 1u);
    other.exec("commit;");
    ds.applyUpdates();
    EXPECT_EQ(other.one("select notes from authors where pk_authors = 1"), "later");
}

TEST(TableDataset, AFileThatIsNotADatabaseOrIsMissing) {
    jov::test::TempWorkdir dir;
    // A full 4096 bytes without SQLite's header are recognised as something else. An empty file
    // would not be, as the last part of this test shows.
    jov::test::writeFile(dir.file("JOV_idx.db"), std::string(4096, 'j'));
    {
        TableDataset ds("Sqlite3DS_authors");
        ds.setFileName(jov::databasePath());
        ds.setTableName("authors");
        try {
            ds.open();
            FAIL();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), 26); // SQLITE_NOTADB
            EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(dir.file("JOV_idx.db"));
    // A missing file is named with its folder and how to make one, and is not created.
    const std::string folder = dir.path().string();
    // The two cases need different advice: where the folder exists, a command to make the database
    // is offered; where the folder itself is missing, the message says so instead. Both carry the
    // same result code, so the whole text is compared.
    const struct {
        std::filesystem::path file;
        std::string says;
    } missing[] = {
        {jov::databasePath(), "Sqlite3DS_authors: there is no database file \"JOV_idx.db\" in the folder " + folder +
                                  "; to make a new, empty index database there, run: jov_new_db " + folder +
                                  "/JOV_idx.db (SQLite result code 14)"},
        {dir.file("gone/JOV_idx.db"), "Sqlite3DS_authors: the folder " + folder +
                                          "/gone of the database file \"JOV_idx.db\" does not exist (SQLite "
                                          "result code 14)"},
    };
    for (const auto& m : missing) {
        TableDataset ds("Sqlite3DS_authors");
        ds.setFileName(m.file);
        ds.setTableName("authors");
        try {
            ds.open();
            FAIL();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), m.says);
            EXPECT_EQ(e.code(), 14); // SQLITE_CANTOPEN
        }
        // SQLite can create a missing file on opening, and that would leave an empty database
        // where the user merely had a wrong path. The check makes sure that the failed open left
        // no file behind.
        EXPECT_FALSE(std::filesystem::exists(m.file));
    }
    // An empty file, as an older version left, is an empty database: the table is what is missing.
    jov::test::writeFile(dir.file("JOV_idx.db"), "");
    TableDataset ds("Sqlite3DS_authors");
    ds.setFileName(jov::databasePath());
    ds.setTableName("authors");
    try {
        ds.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("no such table: authors"), std::string::npos) << e.what();
    }
}

// The second folder becomes the working directory while the first still exists. The different
// result shows that the path is worked out at each call and not remembered from the first one.
TEST(DatabasePath, JoinsTheWorkingDirectoryOfTheMoment) {
    jov::test::TempWorkdir a;
    EXPECT_EQ(jov::databasePath(), a.path() / "JOV_idx.db");
    jov::test::TempWorkdir b;
    EXPECT_EQ(jov::databasePath(), b.path() / "JOV_idx.db");
}

TEST(TableDataset, NumbersOfEverySizeRoundTripExactly) {
    // The integers lie on both sides of the limits of 8, 16 and 32 bits and at the two ends of 64
    // bits, where a value narrowed on its way would change. 0.0 and the text "12" are there
    // because they could turn into integers.
    const std::vector<Value> values = {
        I(0),         I(127),     I(128),          I(-128),         I(-129),          I(32767),
        I(32768),     I(-32769),  I(2147483647),   I(2147483648LL), I(-2147483649LL), I(INT64_MAX),
        I(INT64_MIN), Value{0.1}, Value{-2.5e300}, Value{0.0},      T("12")};
    IndexDb db;
    Sql sql(db.path);
    // v and w have no declared type, so SQLite converts nothing on storing. Any difference found
    // below would come from the dataset.
    sql.exec("create table n (k integer primary key, v, w);");
    {
        TableDataset ds("Sqlite3DS_n");
        ds.setAutoKey(true);
        openTable(ds, db.path, "n", "k");
        for (const auto& v : values) {
            ds.insert();
            ds.setFieldValue("v", v);
            ds.post();
        }
        ds.applyUpdates();
    }
    TableDataset ds("Sqlite3DS_n");
    openTable(ds, db.path, "n", "k");
    ASSERT_EQ(ds.recordCount(), static_cast<int>(values.size()));
    for (int r = 0; r < ds.recordCount(); ++r) {
        EXPECT_EQ(ds.value(r, 1), values[r]) << r;
        ds.setRecNo(r);
        ds.edit();
        // The value from the list is written into a second column by an update, so that inserts
        // and updates are both tested and can be compared inside the file.
        ds.setFieldValue("w", values[r]);
        ds.post();
    }
    ds.applyUpdates();
    // In SQL 0 and 0.0 are equal, so comparing the values alone would miss a real that was stored
    // as an integer. Comparing typeof as well catches it.
    EXPECT_EQ(sql.one("select count(*) from n where v is w and typeof(v) = typeof(w)"), std::to_string(values.size()));
    EXPECT_EQ(sql.one("select typeof(v) from n where k = 17"), "text");
}

// The update names the changed columns alone. If it wrote the whole row as this dataset read it,
// it would put the old null back over the notes that came from elsewhere.
TEST(TableDataset, AnUpdateWritesTheColumnsItChanged) {
    ThreeAuthors db;
    Sql sql(db.path);
    sql.exec("create table log (n integer primary key, what text);"
             "create trigger tu after update on authors begin insert into log (what) values (old.pk_authors); end;");
    TableDataset ds("Sqlite3DS_authors");
    openTable(ds, db.path, "authors", "pk_authors");
    // Another window changes a column of row 1 after this dataset read it.
    sql.exec("update authors set notes = 'from elsewhere' where pk_authors = 1; delete from log;");
    ds.edit();
    ds.setFieldValue("author_name", T("Annie"));
    ds.post();
    // A row edited back to its values as read writes nothing.
    ds.next();
    ds.edit();
    ds.setFieldValue("author_name", T("Robert"));
    ds.post();
    ds.edit();
    ds.setFieldValue("author_name", T("Bob"));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(ds.pendingCount(), 0u);
    EXPECT_EQ(sql.rows("select * from authors where pk_authors < 3 order by 1"),
              (std::vector<std::string>{"1|Annie|from elsewhere", "2|Bob|x"}));
    // The log has row 1 alone. For row 2 the values ended where they began, so no update was sent
    // at all, not even one that writes the same name again.
    EXPECT_EQ(sql.rows("select what from log"), (std::vector<std::string>{"1"}));
}

// With a null key, SQLite picks the number for an integer primary key itself. The dataset must
// learn that number after the insert, or it could not name the row in a later update or delete.
TEST(TableDataset, ARowInsertedWithANullKeyTakesTheKeyTheFileGaveIt) {
    ThreeAuthors db;
    Sql sql(db.path);
    TableDataset ds("Sqlite3DS_authors");
    ds.setAutoKey(true);
    ds.setAfterPost([](TableDataset& d) { d.applyUpdates(); });
    ds.setAfterDelete([](TableDataset& d) { d.applyUpdates(); });
    Recorder rec;
    ds.addObserver(&rec);
    openTable(ds, db.path, "authors", "pk_authors");
    ds.last();
    ds.insert();
    ds.setText(ds.fieldIndex("pk_authors"), ""); // the user cleared the key that was offered
    ds.setFieldValue("author_name", T("Dee"));
    // The events of the open and of the typing are cleared, so the count below covers just the
    // post and the apply that its handler runs.
    rec.events.clear();
    ds.post();
    EXPECT_EQ(sql.one("select pk_authors from authors where author_name = 'Dee'"), "4");
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(4));
    // One of the two events belongs to the post itself. The other comes with the apply, after
    // which the row shows key 4, so that a grid gets to draw the new key.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), std::pair{DatasetEvent::RowsChanged, -1}), 2);
    // A later edit and delete of that row reach the file.
    ds.edit();
    ds.setFieldValue("notes", T("edited"));
    ds.post();
    EXPECT_EQ(sql.one("select notes from authors where pk_authors = 4"), "edited");
    ds.insert();
    EXPECT_EQ(ds.fieldValue("pk_authors"), I(5));
    ds.cancel();
    // The cancel returned the cursor to the row with key 4, so this removes Dee and leaves the
    // three rows of the start.
    ds.remove();
    EXPECT_EQ(sql.one("select count(*) from authors"), "3");
    ds.removeObserver(&rec);

    // A key column that is not the rowid stays null, as the file holds it.
    sql.exec("create table u (k text, v text);");
    TableDataset other("Sqlite3DS_u");
    openTable(other, db.path, "u", "k");
    other.insert();
    other.setFieldValue("v", T("x"));
    other.post();
    other.applyUpdates();
    EXPECT_TRUE(jov::isNull(other.fieldValue("k")));
    EXPECT_EQ(sql.one("select typeof(k) from u"), "null");
}
