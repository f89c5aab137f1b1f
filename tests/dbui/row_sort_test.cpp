// Sorting a dataset's rows by a field: numbers by value, then texts by the collator with case and
// accents ignored, then empty values, equal values in the statement's order.

#include "db/table_dataset.h"
#include "dbui/row_sort.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QCollator>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace jov::test {
namespace {

QCollator caseless() {
    QCollator c(QLocale(QLocale::English, QLocale::UnitedKingdom));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

// The lines of the rows as the dataset numbers them, through the order given.
std::vector<int> linesIn(const TableDataset& ds, const std::vector<int>& order) {
    std::vector<int> lines;
    for (int row : order)
        lines.push_back(int(std::get<std::int64_t>(ds.value(row, 0))));
    return lines;
}

// A table made by hand: a year column declared integer that holds texts as well ("Issued", and an
// empty text), a text column of names with accents and case, and a column without a declared type
// whose numbers are stored as numbers and as texts.
struct Cells {
    TempWorkdir dir;
    std::filesystem::path path = dir.file("JOV_idx.db");
    TableDataset ds{"Sqlite3DS_cells"};
    explicit Cells(const std::string& rows) {
        Sql(path).exec("create table cells (line integer primary key, year integer, name text, v);" + rows);
        ds.setFileName(path);
        ds.setTableName("cells");
        ds.setSql("select * from cells order by line");
        ds.open();
    }
};

TEST(RowSort, NumbersThenTextsThenEmptyValuesEqualOnesInTheStatementsOrder) {
    Cells c("insert into cells values (1, 1990, 'émile', 10), (2, 'Issued', 'Bob', 'ten'),"
            "(3, null, 'adam', 2.5), (4, 188.5, '', '9'), (5, 1990, 'Emile', null), (6, '', 'Zoë', 'Ten'),"
            "(7, 12, 'zoe', ' 7 '), (8, 'issued', null, -1), (9, 2001, 'Ádám', 'éclair');");
    struct Case {
        const char* field;
        std::vector<int> ascending, descending;
    };
    const Case cases[] = {
        // 12 < 188.5 < 1990 = 1990 < 2001, then "Issued" = "issued", then null and '' as read.
        {"year", {7, 4, 1, 5, 9, 2, 8, 3, 6}, {2, 8, 9, 1, 5, 4, 7, 3, 6}},
        // adam = Ádám < Bob < émile = Emile < Zoë = zoe, then '' and null as read.
        {"name", {3, 9, 2, 1, 5, 6, 7, 4, 8}, {6, 7, 1, 5, 2, 3, 9, 4, 8}},
        // -1 < 2.5 < " 7 " < "9" < 10, then éclair < ten = Ten, then null.
        {"v", {8, 3, 7, 4, 1, 9, 2, 6, 5}, {2, 6, 9, 1, 4, 7, 3, 8, 5}},
    };
    const QCollator collator = caseless();
    for (const Case& k : cases) {
        const int f = c.ds.fieldIndex(k.field);
        EXPECT_EQ(linesIn(c.ds, sortedRows(c.ds, f, Qt::AscendingOrder, collator)), k.ascending) << k.field;
        EXPECT_EQ(linesIn(c.ds, sortedRows(c.ds, f, Qt::DescendingOrder, collator)), k.descending) << k.field;
    }
}

// Whole numbers beyond a double's precision still sort by value, beside the reals between them.
TEST(RowSort, LargeWholeNumbersAndRealsCompareExactly) {
    Cells c("insert into cells values (1, 4611686018427387905, null, null), (2, 4611686018427387904, null, null),"
            "(3, 4.6116860184273879e18, null, null), (4, -9223372036854775808, null, null),"
            "(5, 9223372036854775807, null, null), (6, 0.5, null, null);");
    const int f = c.ds.fieldIndex("year");
    EXPECT_EQ(linesIn(c.ds, sortedRows(c.ds, f, Qt::AscendingOrder, caseless())), (std::vector<int>{4, 6, 2, 3, 1, 5}));
}

// Many rows of a few distinct values of every kind, in a random statement order, against an order
// computed here from where each value belongs.
TEST(RowSort, ManyRowsMatchAnOrderComputedFromTheValuesPlaces) {
    // Each group of words is equal to the collator; the groups are in its order.
    const std::vector<std::vector<std::string>> words = {{"adam", "Adam", "ÁDÁM", "Ádám"},
                                                         {"bob", "BOB", "Böb"},
                                                         {"eclair", "Éclair", "ÉCLAIR"},
                                                         {"émile", "Emile", "EMILE"},
                                                         {"Zoë", "zoe", "ZOE"}};
    const std::vector<std::pair<std::string, double>> numbers = {
        {"-3", -3}, {"-2.5", -2.5}, {"0", 0}, {"'1'", 1}, {"1.5", 1.5}, {"'12'", 12}, {"188.5", 188.5}, {"1990", 1990}};
    std::mt19937 random(19);
    struct Expected {
        int line, group;
        double place;
    };
    std::vector<Expected> rows;
    std::string sql;
    for (int line = 1; line <= 3000; ++line) {
        const int kind = int(random() % 3);
        std::string literal;
        Expected e{line, kind, 0};
        if (kind == 0) {
            const auto& n = numbers[random() % numbers.size()];
            literal = n.first;
            e.place = n.second;
        } else if (kind == 1) {
            const int g = int(random() % words.size());
            literal = "'" + words[g][random() % words[g].size()] + "'";
            e.place = g;
        } else {
            literal = random() % 2 ? "null" : "''";
        }
        rows.push_back(e);
        sql += "insert into cells values (" + std::to_string((line * 7919) % 3001) + ", null, null, " + literal + ");";
    }
    Cells c("begin;" + sql + "commit;");
    // The statement's order is by line; the rows were made in another.
    std::sort(rows.begin(), rows.end(),
              [](const Expected& a, const Expected& b) { return ((a.line * 7919) % 3001) < ((b.line * 7919) % 3001); });
    const int f = c.ds.fieldIndex("v");
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        std::vector<Expected> expected = rows;
        const bool down = order == Qt::DescendingOrder;
        std::stable_sort(expected.begin(), expected.end(), [down](const Expected& a, const Expected& b) {
            auto group = [down](int g) { return g == 2 ? 2 : down ? 1 - g : g; };
            if (a.group != b.group)
                return group(a.group) < group(b.group);
            return down ? b.place < a.place : a.place < b.place;
        });
        std::vector<int> lines;
        for (const Expected& e : expected)
            lines.push_back((e.line * 7919) % 3001);
        EXPECT_EQ(linesIn(c.ds, sortedRows(c.ds, f, order, caseless())), lines) << (down ? "descending" : "ascending");
    }
}

// The sort starts from the statement's order however the rows stand, so that a second sort keeps
// equal values as the query returned them, not as the first sort left them.
TEST(RowSort, ASecondSortIsStableOverTheStatementsOrder) {
    Cells c("insert into cells values (1, 2000, 'b', null), (2, 1990, 'a', null), (3, 2000, 'a', null),"
            "(4, 1990, 'b', null);");
    c.ds.setRecNo(2);
    sortRows(c.ds, c.ds.fieldIndex("name"), Qt::DescendingOrder);
    EXPECT_EQ(linesIn(c.ds, {0, 1, 2, 3}), (std::vector<int>{1, 4, 2, 3}));
    sortRows(c.ds, c.ds.fieldIndex("year"), Qt::AscendingOrder);
    EXPECT_EQ(linesIn(c.ds, {0, 1, 2, 3}), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(std::get<std::int64_t>(c.ds.fieldValue("line")), 3); // the current row stays current
}

// A sort during an edit posts it first, as a move does; the sorted rows then hold the edit.
TEST(RowSort, ASortPostsTheEditInProgressFirst) {
    Cells c("insert into cells values (1, 2000, 'b', null), (2, 1990, 'a', null);");
    c.ds.setKeyField("line");
    c.ds.edit();
    c.ds.setText(c.ds.fieldIndex("name"), "c");
    sortRows(c.ds, c.ds.fieldIndex("name"), Qt::AscendingOrder);
    EXPECT_EQ(c.ds.state(), DatasetState::Browse);
    EXPECT_EQ(linesIn(c.ds, {0, 1}), (std::vector<int>{2, 1}));
    EXPECT_EQ(c.ds.recNo(), 1);
    EXPECT_EQ(c.ds.pendingCount(), 1u);
}

} // namespace
} // namespace jov::test
