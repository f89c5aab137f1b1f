// Sorting a dataset's rows by a field: numbers by value, then texts by the collator with case and
// accents ignored, then empty values, equal values in the statement's order.

#include "db/table_dataset.h"
#include "dbui/row_sort.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QCollator>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>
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

// The rows as they stand, 0 to count - 1.
std::vector<int> statementIndexes(int count) {
    std::vector<int> rows(static_cast<std::size_t>(count));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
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

// Every kind of column, each in both directions, against the orders the sort has always given:
// whole numbers alone (the extremes of 64 bits among them), whole and real numbers with a negative
// zero, whole numbers beyond a double's precision beside reals, number texts beside texts, a column
// of empty values, and one row. Equal values keep the statement's order either way.
TEST(RowSort, EachKindOfColumnInBothDirectionsKeepsItsOrder) {
    TempWorkdir dir;
    const std::filesystem::path path = dir.file("JOV_idx.db");
    Sql(path).exec("create table kinds (line integer primary key, whole integer, mixed, big, texts text, empty);"
                   "insert into kinds values (1, 5, 2, 9007199254740993, '10', null),"
                   "(2, null, 1.5, 9007199254740992.0, ' 9 ', ''),"
                   "(3, -3, null, 9007199254740992, 'abc', null),"
                   "(4, 5, -0.0, -9007199254740993, 'Abc', ''),"
                   "(5, 9223372036854775807, 0, 1.5, '', null),"
                   "(6, '', 2.0, null, null, null),"
                   "(7, -9223372036854775808, 1e300, -9007199254740992.0, '1e3', ''),"
                   "(8, 0, -1e-300, 9007199254740994, '0x10', null),"
                   "(9, 5, '', 9223372036854775807, 'inf', ''),"
                   "(10, -3, 2, -9223372036854775808, '-5', null);");
    TableDataset ds("Sqlite3DS_kinds");
    ds.setFileName(path);
    ds.setTableName("kinds");
    ds.setSql("select * from kinds order by line");
    ds.open();
    struct Case {
        const char* field;
        std::vector<int> ascending, descending;
    };
    const Case cases[] = {
        // min < -3 = -3 < 0 < 5 = 5 = 5 < max, then null and '' as read.
        {"whole", {7, 3, 10, 8, 1, 4, 9, 5, 2, 6}, {5, 1, 4, 9, 8, 3, 10, 7, 2, 6}},
        // -1e-300 < -0.0 = 0 < 1.5 < 2 = 2.0 = 2 < 1e300, then null and ''.
        {"mixed", {8, 4, 5, 2, 1, 6, 10, 7, 3, 9}, {7, 1, 6, 10, 2, 4, 5, 8, 3, 9}},
        // min < -2^53-1 < -2^53 < 1.5 < 2^53 (real) = 2^53 < 2^53+1 < 2^53+2 < max, then null.
        {"big", {10, 4, 7, 5, 2, 3, 1, 8, 9, 6}, {9, 8, 1, 2, 3, 5, 7, 4, 10, 6}},
        // -5 < " 9 " < "10" < "1e3", then "0x10" < "abc" = "Abc" < "inf", then '' and null.
        {"texts", {10, 2, 1, 7, 8, 3, 4, 9, 5, 6}, {9, 3, 4, 8, 7, 1, 2, 10, 5, 6}},
        {"empty", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    const QCollator collator = caseless();
    for (const Case& k : cases) {
        const int f = ds.fieldIndex(k.field);
        EXPECT_EQ(linesIn(ds, sortedRows(ds, f, Qt::AscendingOrder, collator)), k.ascending) << k.field;
        EXPECT_EQ(linesIn(ds, sortedRows(ds, f, Qt::DescendingOrder, collator)), k.descending) << k.field;
    }
    // The same orders through the dataset, one sort after another, each from the statement's order
    // (the numbers alone: the dataset's sort collates texts by the user's locale).
    for (const Case& k : cases)
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            if (std::string_view(k.field) == "texts")
                continue;
            sortRows(ds, ds.fieldIndex(k.field), order);
            EXPECT_EQ(linesIn(ds, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
                      order == Qt::AscendingOrder ? k.ascending : k.descending)
                << k.field;
        }

    Sql(path).exec("delete from kinds where line > 1;");
    ds.close();
    ds.open();
    for (const Case& k : cases)
        EXPECT_EQ(linesIn(ds, sortedRows(ds, ds.fieldIndex(k.field), Qt::DescendingOrder, collator)),
                  (std::vector<int>{1}))
            << k.field;
}

// A row inserted after a sort stands after the row it was inserted after in the statement's order,
// and a sort of numbers keeps it there among its equals.
TEST(RowSort, ARowInsertedAfterASortFollowsItsRowAmongEquals) {
    Cells c("insert into cells values (1, 2000, 'a', null), (2, 1990, 'b', null), (3, 2000, 'c', null);");
    c.ds.setKeyField("line");
    sortRows(c.ds, c.ds.fieldIndex("year"), Qt::AscendingOrder); // 2, 1, 3
    c.ds.setRecNo(1);                                            // line 1
    c.ds.insert();
    c.ds.setValue(0, std::int64_t{4});
    c.ds.setValue(c.ds.fieldIndex("year"), std::int64_t{2000});
    c.ds.post();
    sortRows(c.ds, c.ds.fieldIndex("year"), Qt::DescendingOrder);
    EXPECT_EQ(linesIn(c.ds, {0, 1, 2, 3}), (std::vector<int>{1, 4, 3, 2}));
    sortRows(c.ds, c.ds.fieldIndex("year"), Qt::AscendingOrder);
    EXPECT_EQ(linesIn(c.ds, {0, 1, 2, 3}), (std::vector<int>{2, 1, 4, 3}));
    EXPECT_EQ(std::get<std::int64_t>(c.ds.fieldValue("line")), 4); // the current row stays current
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

// Many whole numbers over the whole range of 64 bits and of a few values only, and reals among
// whole numbers, with empty values between them, against a stable sort of their values done here.
TEST(RowSort, ManyNumbersMatchAStableSortOfTheirValues) {
    std::mt19937_64 random(31);
    struct Expected {
        int line;
        bool empty;
        long double value;
    };
    std::vector<Expected> wide, few, reals;
    std::string sql = "create table numbers (line integer primary key, wide integer, few integer, reals);begin;";
    for (int line = 1; line <= 5000; ++line) {
        const bool empty = random() % 10 == 0;
        const auto w = static_cast<std::int64_t>(random());
        const std::int64_t f = 1950 + static_cast<std::int64_t>(random() % 60);
        const double r = static_cast<double>(static_cast<std::int64_t>(random() % 2001) - 1000) / 8;
        const bool real = random() % 2 == 0;
        wide.push_back({line, empty, static_cast<long double>(w)});
        few.push_back({line, empty, static_cast<long double>(f)});
        reals.push_back({line, empty, real ? static_cast<long double>(r) : static_cast<long double>(f - 1980)});
        const std::string e = line % 2 ? "null" : "''";
        sql += "insert into numbers values (" + std::to_string(line) + ", " + (empty ? e : std::to_string(w)) + ", " +
               (empty ? e : std::to_string(f)) + ", " +
               (empty  ? e
                : real ? std::to_string(r)
                       : std::to_string(f - 1980)) +
               ");";
    }
    TempWorkdir dir;
    const std::filesystem::path path = dir.file("JOV_idx.db");
    Sql(path).exec(sql + "commit;");
    TableDataset ds("Sqlite3DS_numbers");
    ds.setFileName(path);
    ds.setSql("select * from numbers order by line");
    ds.open();
    auto expect = [&ds](int field, std::vector<Expected> rows, Qt::SortOrder order) {
        const bool down = order == Qt::DescendingOrder;
        std::stable_sort(rows.begin(), rows.end(), [down](const Expected& a, const Expected& b) {
            if (a.empty != b.empty)
                return b.empty;
            return !a.empty && (down ? b.value < a.value : a.value < b.value);
        });
        std::vector<int> lines;
        for (const Expected& e : rows)
            lines.push_back(e.line);
        EXPECT_EQ(linesIn(ds, sortedRows(ds, field, order, caseless())), lines)
            << ds.field(field).name << (down ? " descending" : " ascending");
    };
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        expect(1, wide, order);
        expect(2, few, order);
        expect(3, reals, order);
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

// A sorter keeps what it read of a field for the next sort, and reads it again once a value, a row
// or the rows read have changed; a new order of the same rows keeps it.
TEST(RowSort, ASorterReadsAgainWhenTheValuesChange) {
    Cells c("insert into cells values (1, 2000, 'b', null), (2, 1990, 'a', null), (3, 2010, 'c', null);");
    c.ds.setKeyField("line");
    c.ds.setTableName("cells");
    RowSorter sorter;
    const int year = c.ds.fieldIndex("year");
    auto sorted = [&](Qt::SortOrder order) {
        sorter.sortRows(c.ds, year, order);
        return linesIn(c.ds, statementIndexes(c.ds.recordCount()));
    };
    EXPECT_EQ(sorted(Qt::AscendingOrder), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(sorted(Qt::DescendingOrder), (std::vector<int>{3, 1, 2}));
    sortRows(c.ds, c.ds.fieldIndex("name"), Qt::DescendingOrder); // another order of the same rows
    EXPECT_EQ(sorted(Qt::AscendingOrder), (std::vector<int>{2, 1, 3}));

    c.ds.setRecNo(0); // line 2
    c.ds.edit();
    c.ds.setValue(year, std::int64_t{2020});
    // Read during the edit, the edit buffer's value; posted by the sort, the row's.
    EXPECT_EQ(linesIn(c.ds, sortedRows(c.ds, year, Qt::AscendingOrder, caseless())), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(sorted(Qt::AscendingOrder), (std::vector<int>{1, 3, 2}));

    c.ds.insert();
    c.ds.setValue(0, std::int64_t{4});
    c.ds.setValue(year, std::int64_t{1980});
    c.ds.post();
    EXPECT_EQ(sorted(Qt::AscendingOrder), (std::vector<int>{4, 1, 3, 2}));
    c.ds.setRecNo(1); // line 1
    c.ds.remove();
    EXPECT_EQ(sorted(Qt::DescendingOrder), (std::vector<int>{2, 3, 4}));
    c.ds.applyUpdates();

    Sql(c.path).exec("update cells set year = 1970 where line = 3;");
    c.ds.close();
    c.ds.open();
    EXPECT_EQ(sorted(Qt::AscendingOrder), (std::vector<int>{3, 4, 2}));
    // Another dataset, even one made where the one sorted before was, is read anew.
    std::optional<TableDataset> other;
    const std::pair<const char*, std::vector<int>> queries[] = {{"where line > 2 order by year", {4, 3}},
                                                                {"where line <> 3 order by year desc", {2, 4}}};
    for (const auto& [where, lines] : queries) {
        other.emplace("Sqlite3DS_cells");
        other->setFileName(c.path);
        other->setSql(std::string("select * from cells ") + where);
        other->open();
        sorter.sortRows(*other, year, Qt::DescendingOrder);
        EXPECT_EQ(linesIn(*other, statementIndexes(other->recordCount())), lines) << where;
    }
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
