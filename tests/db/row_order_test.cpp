// The rows of a table dataset in an order set on them: every row number of the dataset counts the
// rows in that order, and edits, inserts and deletes made meanwhile reach the right rows of the file.

#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

using jov::DatasetEvent;
using jov::TableDataset;
using jov::Value;
using jov::test::I;
using jov::test::Sql;
using jov::test::T;
using jov::test::TempWorkdir;

namespace {

// A table made by hand, with no index beyond its key: five articles read in key order.
struct Articles {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    TableDataset ds{"Sqlite3DS_articles"};
    Articles() {
        Sql(path).exec("create table articles (pk integer primary key, title text, notes);"
                       "insert into articles values (1, 'Anvils', 'a'), (2, 'Bells', null), (3, 'Clocks', 'c'),"
                       "(4, 'Dials', 'd'), (5, 'Escapements', 'e');");
        ds.setFileName(path);
        ds.setTableName("articles");
        ds.setKeyField("pk");
        ds.setSql("select * from articles order by pk");
        ds.open();
    }
    // The keys of the rows as the dataset numbers them.
    std::vector<std::int64_t> keys() const {
        std::vector<std::int64_t> k;
        for (int r = 0; r < ds.recordCount(); ++r)
            k.push_back(std::get<std::int64_t>(ds.value(r, 0)));
        return k;
    }
    std::int64_t currentKey() const { return std::get<std::int64_t>(ds.fieldValue("pk")); }
};

struct Recorder : jov::DatasetObserver {
    std::vector<DatasetEvent> events;
    void datasetEvent(jov::Dataset&, DatasetEvent e, int) override { events.push_back(e); }
};

using Keys = std::vector<std::int64_t>;

} // namespace

TEST(RowOrder, TheRowNumbersCountTheRowsInTheOrderSetAndTheCurrentRowStaysCurrent) {
    Articles a;
    EXPECT_TRUE(a.ds.canOrder());
    EXPECT_FALSE(a.ds.ordered());
    a.ds.setRecNo(1); // Bells
    Recorder rec;
    a.ds.addObserver(&rec);
    a.ds.setOrder({4, 2, 0, 1, 3});
    a.ds.removeObserver(&rec);
    EXPECT_TRUE(a.ds.ordered());
    EXPECT_EQ(a.keys(), (Keys{5, 3, 1, 2, 4}));
    EXPECT_EQ(a.ds.recNo(), 3);
    EXPECT_EQ(a.currentKey(), 2);
    // The observers redisplay with the current row at its new place already.
    EXPECT_EQ(rec.events, (std::vector<DatasetEvent>{DatasetEvent::RowsChanged, DatasetEvent::Scrolled}));

    // Next and prior are the rows as they stand now.
    a.ds.next();
    EXPECT_EQ(a.currentKey(), 4);
    a.ds.first();
    EXPECT_EQ(a.currentKey(), 5);
    a.ds.prior();
    EXPECT_TRUE(a.ds.bof());
    a.ds.last();
    EXPECT_EQ(a.currentKey(), 4);
    a.ds.setRecNo(1);
    EXPECT_EQ(a.currentKey(), 3);

    // The statement's order, as the rows are numbered now; a second order counts the rows as they
    // stand in the first.
    EXPECT_EQ(a.ds.statementOrder(), (std::vector<int>{2, 3, 1, 4, 0}));
    a.ds.setOrder({4, 3, 2, 1, 0});
    EXPECT_EQ(a.keys(), (Keys{4, 2, 1, 3, 5}));
    EXPECT_EQ(a.currentKey(), 3);
    EXPECT_EQ(a.ds.statementOrder(), (std::vector<int>{2, 1, 3, 0, 4}));

    a.ds.clearOrder();
    EXPECT_FALSE(a.ds.ordered());
    EXPECT_EQ(a.keys(), (Keys{1, 2, 3, 4, 5}));
    EXPECT_EQ(a.currentKey(), 3);
}

// An order given by the rows' places in the statement's order names the same rows however they
// stand, and keeps the current row current.
TEST(RowOrder, AnOrderByPlacesInTheStatementsOrderNamesTheRowsWhereverTheyStand) {
    Articles a;
    a.ds.setOrder({4, 3, 2, 1, 0});
    a.ds.setRecNo(3); // Bells
    a.ds.setStatementOrder({2, 0, 4, 1, 3});
    EXPECT_EQ(a.keys(), (Keys{3, 1, 5, 2, 4}));
    EXPECT_EQ(a.currentKey(), 2);
    EXPECT_EQ(a.ds.recNo(), 3);
    EXPECT_EQ(a.ds.statementOrder(), (std::vector<int>{1, 3, 0, 4, 2}));
    a.ds.clearOrder();
    EXPECT_EQ(a.keys(), (Keys{1, 2, 3, 4, 5}));
    EXPECT_EQ(a.currentKey(), 2);
}

TEST(RowOrder, AnOpenReturnsToTheStatementsOrder) {
    Articles a;
    a.ds.setOrder({4, 3, 2, 1, 0});
    a.ds.close();
    EXPECT_FALSE(a.ds.ordered());
    a.ds.setSql("select * from articles where pk > 1 order by pk");
    a.ds.open();
    EXPECT_FALSE(a.ds.ordered());
    EXPECT_EQ(a.keys(), (Keys{2, 3, 4, 5}));
    EXPECT_EQ(a.ds.recNo(), 0);
}

TEST(RowOrder, AnOrderThatIsNoPermutationOrComesDuringAnEditIsRefusedAndChangesNothing) {
    Articles a;
    a.ds.setOrder({1, 0, 2, 3, 4});
    const std::vector<std::vector<int>> bad = {
        {}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}, {0, 0, 2, 3, 4}, {0, 1, 2, 3, 5}, {-1, 1, 2, 3, 4}};
    for (const auto& order : bad) {
        EXPECT_THROW(a.ds.setOrder(order), std::invalid_argument) << order.size();
        EXPECT_THROW(a.ds.setStatementOrder(order), std::invalid_argument) << order.size();
    }
    EXPECT_EQ(a.keys(), (Keys{2, 1, 3, 4, 5}));
    EXPECT_EQ(a.ds.statementOrder(), (std::vector<int>{1, 0, 2, 3, 4}));

    a.ds.edit();
    a.ds.setFieldValue("title", T("Bellows"));
    EXPECT_THROW(a.ds.setOrder({4, 3, 2, 1, 0}), std::logic_error);
    EXPECT_THROW(a.ds.clearOrder(), std::logic_error);
    EXPECT_EQ(a.ds.fieldValue("title"), T("Bellows")); // still editing, nothing lost
    a.ds.settleEdit();
    a.ds.setOrder({4, 3, 2, 1, 0});
    EXPECT_EQ(a.keys(), (Keys{5, 4, 3, 1, 2}));

    a.ds.close();
    EXPECT_THROW(a.ds.setOrder({}), std::runtime_error);
}

// The maintenance windows' edits over rows in an order of their own: each change names the row it
// was made on, and a new row takes its place in the statement's order after the row it followed.
TEST(RowOrder, EditsInsertsAndDeletesInAnOrderReachTheirRows) {
    Articles a;
    a.ds.setOrder({4, 3, 2, 1, 0}); // 5 4 3 2 1
    a.ds.setRecNo(1);               // 4
    a.ds.edit();
    a.ds.setFieldValue("notes", T("edited four"));
    a.ds.post();
    EXPECT_EQ(a.currentKey(), 4);

    a.ds.insert(); // after 4 as shown, and after 4 in the statement's order
    EXPECT_EQ(a.ds.recNo(), 2);
    a.ds.setFieldValue("pk", I(40));
    a.ds.setFieldValue("title", T("Flywheels"));
    a.ds.post();
    EXPECT_EQ(a.keys(), (Keys{5, 4, 40, 3, 2, 1}));

    a.ds.setRecNo(3); // 3
    a.ds.remove();
    EXPECT_EQ(a.keys(), (Keys{5, 4, 40, 2, 1}));
    EXPECT_EQ(a.currentKey(), 2);

    // An insert taken back leaves the order as it was.
    a.ds.insert();
    a.ds.cancel();
    EXPECT_EQ(a.keys(), (Keys{5, 4, 40, 2, 1}));
    EXPECT_EQ(a.currentKey(), 2);

    a.ds.first(); // 5
    a.ds.insert();
    a.ds.setFieldValue("pk", I(50));
    a.ds.setFieldValue("title", T("Gongs"));
    a.ds.post();
    EXPECT_EQ(a.keys(), (Keys{5, 50, 4, 40, 2, 1}));

    const std::vector<int> statement = a.ds.statementOrder();
    Keys inStatementOrder;
    for (int r : statement)
        inStatementOrder.push_back(std::get<std::int64_t>(a.ds.value(r, 0)));
    EXPECT_EQ(inStatementOrder, (Keys{1, 2, 4, 40, 5, 50}));

    a.ds.applyUpdates();
    EXPECT_EQ(Sql(a.path).rows("select pk, title, notes from articles order by pk"),
              (std::vector<std::string>{"1|Anvils|a", "2|Bells|NULL", "4|Dials|edited four", "5|Escapements|e",
                                        "40|Flywheels|NULL", "50|Gongs|NULL"}));

    a.ds.clearOrder();
    EXPECT_EQ(a.keys(), (Keys{1, 2, 4, 40, 5, 50}));
    EXPECT_EQ(a.currentKey(), 50);
}

// A row that another program deleted leaves the rows in their order while another change stays
// pending, and the statement's order still holds every row left once.
TEST(RowOrder, AGoneRowLeavesTheOrderWhole) {
    Articles a;
    Sql sql(a.path);
    sql.exec("create trigger refuse before insert on articles when new.title = 'refused' "
             "begin select raise(abort, 'refused by the file'); end;");
    a.ds.setOrder({4, 3, 2, 1, 0}); // 5 4 3 2 1
    a.ds.setRecNo(2);               // 3
    a.ds.edit();
    a.ds.setFieldValue("notes", T("lost"));
    a.ds.post();
    a.ds.insert();
    a.ds.setFieldValue("pk", I(9));
    a.ds.setFieldValue("title", T("refused"));
    a.ds.post();
    EXPECT_EQ(a.keys(), (Keys{5, 4, 3, 9, 2, 1}));
    sql.exec("delete from articles where pk = 3;");
    EXPECT_THROW(a.ds.applyUpdates(), jov::ChangesNotWrittenError);
    EXPECT_TRUE(a.ds.ordered());
    EXPECT_EQ(a.keys(), (Keys{5, 4, 9, 2, 1}));
    // 9 was inserted after 3 in the statement's order as well.
    EXPECT_EQ(a.ds.statementOrder(), (std::vector<int>{4, 3, 2, 1, 0}));
    a.ds.clearOrder();
    EXPECT_EQ(a.keys(), (Keys{1, 2, 9, 4, 5}));
}
