#pragma once
// A real index database file in a temporary working folder, made by hand with SQL, and table
// datasets over it with their data sources, for the data-aware control tests.

#include "db/table_dataset.h"
#include "dbui/data_source.h"
#include "tests/common/recording_desktop.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

// Test messages show a QString as text, with the characters that matter here spelt out.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"';
    for (QChar c : s) {
        if (c == QLatin1Char('\r'))
            *os << "\\r";
        else if (c == QLatin1Char('\n'))
            *os << "\\n";
        else if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            *os << "\\u{" << std::hex << unsigned(c.unicode()) << std::dec << '}';
        else
            *os << char(c.unicode());
    }
    *os << '"';
}

namespace jov::test {

class DbuiTest : public ::testing::Test {
protected:
    // A file made by hand as a user might: loose declared types, an extra column, the author key
    // held as text in the index table.
    void SetUp() override {
        execSql(file(), "create table authors (pk_authors integer primary key, author_name varchar(60), "
                        "notes text, extra blob);"
                        "insert into authors values (1, 'Ada Lane', 'first', null);"
                        "insert into authors values (2, 'Bo Marsh', null, null);"
                        "insert into authors values (3, 'Cy North', 'third', null);"
                        "create table jov_idx (pk_jov_idx integer primary key, line int, issue integer, "
                        "cod_author, article_title text, notes);"
                        "insert into jov_idx values (10, 1, 100, '2', 'Steam engines', 'n1');"
                        "insert into jov_idx values (11, 2, 101, 3, 'Lathes', null);"
                        "insert into jov_idx values (12, 3, 102, 99, 'Gears', 'n3');"
                        "insert into jov_idx values (13, 4, 103, null, 'Clocks', 'n4');");
    }

    std::filesystem::path file() const { return dir.file("JOV_idx.db"); }

    std::unique_ptr<TableDataset> table(const std::string& name, const std::string& tableName) {
        auto ds = std::make_unique<TableDataset>(name);
        ds->setFileName(file());
        ds->setTableName(tableName);
        ds->setKeyField(tableName == "authors" ? "pk_authors" : "pk_jov_idx");
        return ds;
    }

    // A table dataset over the file, opened.
    std::unique_ptr<TableDataset> opened(const std::string& name, const std::string& tableName) {
        auto ds = table(name, tableName);
        ds->open();
        return ds;
    }

    // What the default error report showed, one error a line.
    QString errors() const { return desktop.errors.join(QLatin1Char('\n')); }

    TempWorkdir dir;
    RecordingDesktop desktop;
};

// Binds a data-aware control to a data source (and a field of it) and shows it.
template <class Control> void bind(Control& control, DataSource& source) {
    control.setDataSource(&source);
    control.show();
}
// Binds a data-aware control to a field of a data source and shows it.
template <class Control> void bind(Control& control, DataSource& source, const QString& field) {
    control.setDataSource(&source);
    control.setDataField(field);
    control.show();
}

inline std::string text(const Value& v) {
    return displayText(v);
}

} // namespace jov::test
