// The table dataset under a locale whose case rules are not ASCII's: in Turkish the capital of
// "i" is the dotted capital I, so a fold through the locale leaves "bigint" without "INT".

#include "db/table_dataset.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

using jov::FieldType;
using jov::TableDataset;

namespace {

// Sets the C library's locale for the life of the test, as QCoreApplication does from LC_ALL.
class TurkishLocale {
public:
    TurkishLocale() {
        const char* before = std::setlocale(LC_ALL, nullptr);
        before_ = before ? before : "C";
        active_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    }
    ~TurkishLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    bool active() const { return active_; }

private:
    std::string before_;
    bool active_ = false;
};

TEST(DeclaredTypesUnderTheTurkishLocale, AreReadByTheirAsciiLetters) {
    jov::test::TempWorkdir dir;
    const auto path = dir.file("JOV_idx.db");
    jov::test::execSql(path, "create table jov_idx (pk_jov_idx bigint primary key, issue smallint, year Int, "
                             "page BIGINT, month varchar(12), notes text, ratio real);"
                             "insert into jov_idx values (1, 4, 1980, 12, 'April', null, 0.5);");
    TurkishLocale turkish;
    ASSERT_TRUE(turkish.active()) << "the tr_TR.UTF-8 locale is not installed";
    // The fault this guards against: the locale's capital of 'i' is not 'I'.
    ASSERT_NE(std::toupper('i'), 'I');

    TableDataset ds("Sqlite3DS_jov_idx");
    ds.setFileName(path);
    ds.setTableName("jov_idx");
    ds.open();
    const std::pair<const char*, FieldType> cases[] = {
        {"pk_jov_idx", FieldType::Integer}, {"issue", FieldType::Integer}, {"year", FieldType::Integer},
        {"page", FieldType::Integer},       {"month", FieldType::VarChar}, {"notes", FieldType::Text},
        {"ratio", FieldType::Real},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(ds.field(ds.fieldIndex(name)).type, type) << name;
    EXPECT_EQ(ds.field(ds.fieldIndex("month")).size, 12);
    // Field names are matched by their ASCII letters too, in either case.
    EXPECT_EQ(ds.fieldIndex("PK_JOV_IDX"), ds.fieldIndex("pk_jov_idx"));
    EXPECT_EQ(ds.fieldIndex("Issue"), 1);
    EXPECT_EQ(ds.fieldIndex("ıssue"), -1);
}

} // namespace
