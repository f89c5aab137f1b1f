// The preview dataset over the intermediate file: its reading rules, its rows in memory, and the
// grid and navigator over it.
#include "tests/common/window_fixture.h"

#include "dbui/data_source.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"
#include "import/delimited_text_dataset.h"
#include "import/import_statements.h"

#include <stdexcept>

using namespace jov::test;
using jov::DelimitedTextDataset;

namespace {

// One line of text and the fields it must split into. The name goes into the trace, so a failure
// tells which case it was.
struct QuotingCase {
    const char* name;
    std::string line;
    std::vector<std::string> fields;
};

TEST(PreviewReader, QuotingAndBlanks) {
    // Four bytes: codes 1 and 31, a tab and a blank, a sample of the range that is skipped.
    const std::string lowTab = std::string("\x01\x1f\t ", 4);
    // A mark closes a field only before a separator or the line's end. In "a""|b"|c the doubled
    // mark gives one mark and the field goes on over the bar, so the value is a"|b. In "a"b"|c the
    // middle mark has a b after it and is kept, and the last one closes.
    const QuotingCase cases[] = {
        {"plain fields", "a|b|c", {"a", "b", "c"}},
        {"empty fields", "||", {"", "", ""}},
        {"an empty line is one empty field", "", {""}},
        {"codes 1 to 32 before a field are skipped", lowTab + "a|  b", {"a", "b"}},
        {"blanks at the end are dropped", "a  |b\t|c ", {"a", "b", "c"}},
        {"blanks inside are kept", "a  b|c", {"a  b", "c"}},
        {"enclosed field", "\"a b\"|c", {"a b", "c"}},
        {"enclosed field at the end of the line", "a|\"b\"", {"a", "b"}},
        {"separator inside an enclosed field", "\"a|b\"|c", {"a|b", "c"}},
        {"doubled marks stand for one", "\"say \"\"hi\"\"\"|c", {"say \"hi\"", "c"}},
        {"a doubled mark before the separator stays inside", "\"a\"\"|b\"|c", {"a\"|b", "c"}},
        {"a value of one mark", "\"\"\"\"|c", {"\"", "c"}},
        {"an empty enclosed field", "\"\"|c", {"", "c"}},
        {"a mark inside a plain field is kept", "a\"b|c", {"a\"b", "c"}},
        {"a lone mark inside an enclosed field is kept", "\"a\"b\"|c", {"a\"b", "c"}},
        {"an unclosed enclosed field runs to the end", "\"a|b", {"a|b"}},
        {"blanks before the opening mark are skipped", "  \"a\"|b", {"a", "b"}},
        {"blanks at the end of an enclosed value are dropped", "\"a  \"|b", {"a", "b"}},
        {"UTF-8 is kept byte for byte", "Müller|Ørsted ©", {"Müller", "Ørsted ©"}},
        {"a trailing separator gives a last empty field", "a|", {"a", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jov::splitDelimitedLine(c.line, '|'), c.fields);
    }
}

// The declared names in their own order, which is also the order of the dataset's field numbers.
std::vector<std::string> nine() {
    return {jov::import::previewFieldNames.begin(), jov::import::previewFieldNames.end()};
}

// Works on the dataset alone, without the import window. The members are destroyed in reverse
// order, so the dataset goes before the directory that holds its file.
class PreviewDatasetTest : public ::testing::Test {
protected:
    // Writes the bytes and opens them. The file name and the declared fields must be set before
    // open, which binds the fields to the title line. With declared false the titles themselves
    // become the fields.
    void load(const std::string& bytes, bool declared = true) {
        writeFile(dir.file("preview.csv"), bytes);
        ds.setFileName(dir.file("preview.csv"));
        if (declared)
            ds.setDeclaredFields(nine());
        ds.open();
    }
    // Reads a cell by field name, so a test does not depend on the field's number.
    std::string at(int row, const char* field) const { return std::string(ds.text(row, ds.fieldIndex(field))); }

    TempWorkdir dir;
    RecordingDesktop desktop;
    DelimitedTextDataset ds{"SdfDS_import"};
};

const std::string title = "Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title|\r\n";

// The three rows have a full set of columns, too few and too many.
TEST_F(PreviewDatasetTest, TheTitleLineNamesTheColumnsAndTheRowsFollow) {
    load(title + "1|188|2020|May|12|Boilers|A. Smith|steam|A boiler|\r\n" + "2|189\r\n" + "3|190|2021||||||||x\r\n");
    ASSERT_TRUE(ds.active());
    EXPECT_EQ(ds.recordCount(), 3) << "the title line is not a row";
    EXPECT_EQ(ds.fieldCount(), 9);
    EXPECT_EQ(ds.field(7).name, "Key Word");
    // Row numbers count from 0, and opening leaves the first row current.
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(at(0, "Article Title"), "A boiler");
    EXPECT_EQ(at(0, "key word"), "steam") << "names are matched without regard to case";
    EXPECT_EQ(at(1, "Issue"), "189");
    EXPECT_EQ(at(1, "Subject"), "") << "missing fields are empty";
    // A field the line does not reach is an empty text, not a null.
    EXPECT_EQ(ds.value(1, ds.fieldIndex("Subject")), jov::Value(std::string()));
    EXPECT_EQ(at(2, "Year"), "2021");
    EXPECT_EQ(at(2, "Article Title"), "") << "the tenth column has no field";
}

// The declared order gives the field numbers and the title line says which column feeds each. Line
// is field 0 here although it stands in the last column, and Notes feeds no field.
TEST_F(PreviewDatasetTest, FieldsAreBoundByNameWhereverTheirColumnStands) {
    load("Notes|article title|Author|Key Word|Subject|Page|Month|Year|ISSUE|Line\r\n"
         "n|T|A|K|S|P|M|Y|I|L\r\n");
    ASSERT_EQ(ds.fieldCount(), 9);
    EXPECT_EQ(ds.field(0).name, "Line");
    // In the order of the declared fields, not of the file.
    const char* expected[] = {"L", "I", "Y", "M", "P", "S", "A", "K", "T"};
    for (int f = 0; f < 9; ++f)
        EXPECT_EQ(ds.text(0, f), expected[f]) << ds.field(f).name;
}

TEST_F(PreviewDatasetTest, WithoutDeclaredFieldsEveryTitleIsAField) {
    load("a|b|c\r\n1|2|3\r\n", false);
    ASSERT_EQ(ds.fieldCount(), 3);
    EXPECT_EQ(ds.field(2).name, "c");
    EXPECT_EQ(at(0, "c"), "3");
}

TEST_F(PreviewDatasetTest, LinesEndedByLfAloneAndALastLineWithoutEnd) {
    load("Line|Issue|Year|Month|Page|Subject|Author|Key Word|Article Title\n1|2\n3|4", true);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(at(1, "Issue"), "4");
}

TEST_F(PreviewDatasetTest, ValuesAreKeptWhole) {
    std::string longTitle;
    // The text is 19 bytes in UTF-8, so 40 times makes 760, of which the blank at the very end is
    // dropped and 759 remain.
    for (int i = 0; i < 40; ++i)
        longTitle += "Écrou à six pans ";
    ASSERT_GT(longTitle.size(), 241u);
    load(title + "1|2|3|4|5|6|7|8|" + longTitle + "\r\n");
    EXPECT_EQ(at(0, "Article Title"), longTitle.substr(0, longTitle.size() - 1)) << "only the last blank goes";
}

// open must throw with the reason and the file's name in the message, and leave the dataset
// inactive.
TEST_F(PreviewDatasetTest, AFileItCannotUseLeavesItClosedWithTheReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // In the last case more titles are missing than the two in the reason. Those are the first two
    // missing ones in declared order, and the check looks for a part of the message.
    const Case cases[] = {
        {"empty file", "", "has no title line"},
        {"a title missing", "Line|Issue|Year|Month|Page|Subject|Author|Article Title\r\n1\r\n", "\"Key Word\""},
        {"two titles missing", "Line|Year\r\n", "\"Issue\", \"Month\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("preview.csv"), c.bytes);
        // A new dataset for each case, so nothing of an earlier open can hide a failure.
        DelimitedTextDataset d("SdfDS_import");
        d.setFileName(dir.file("preview.csv"));
        d.setDeclaredFields(nine());
        try {
            d.open();
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("preview.csv"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(d.active());
    }
    DelimitedTextDataset missing("SdfDS_import");
    missing.setFileName(dir.file("no such file.csv"));
    EXPECT_THROW(missing.open(), std::runtime_error);
    EXPECT_FALSE(missing.active());
}

TEST_F(PreviewDatasetTest, EditsInsertsAndDeletesLiveInMemoryOnly) {
    const std::string bytes = title + "1|188\r\n2|189\r\n3|190\r\n";
    load(bytes);
    const int issue = ds.fieldIndex("Issue");

    // Moving posts a modified edit...
    ds.edit();
    ds.setText(issue, "200");
    EXPECT_TRUE(ds.modified());
    ds.next();
    EXPECT_EQ(ds.state(), jov::DatasetState::Browse);
    EXPECT_EQ(at(0, "Issue"), "200");
    // ... and cancels an unmodified one, so an untouched insert leaves no row.
    ds.insert();
    EXPECT_EQ(ds.recordCount(), 4);
    ds.setRecNo(3);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 2) << "the rows after the dropped insert moved up by one";
    EXPECT_EQ(at(2, "Line"), "3");

    // An insert goes after the current row and keeps what was typed when selecting another row.
    ds.setRecNo(0);
    ds.insert();
    EXPECT_EQ(ds.recNo(), 1);
    ds.setText(issue, "201");
    ds.first();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(at(1, "Issue"), "201");

    // The rows are now issues 200, 201, 189 and 190. Removing the last one leaves the new last
    // row, 2, current.
    ds.last();
    ds.remove();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 2);

    ds.edit();
    ds.setText(issue, "999");
    // Cancel brings back the 189 the row had when the edit began.
    ds.cancel();
    EXPECT_EQ(at(2, "Issue"), "189");

    EXPECT_EQ(readFile(dir.file("preview.csv")), bytes) << "nothing is written to the file";
    // Opening again reads the file afresh, so the three rows and the first issue are those of the
    // bytes written at the start.
    ds.close();
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(at(0, "Issue"), "188") << "closing drops the edits";
}

// The grid and the navigator share one data source, so a move or change through either one shows
// in the other.
TEST_F(PreviewDatasetTest, TheGridAndTheNavigatorWorkOverIt) {
    load(title + "1|188|||||||A\r\n2|189|||||||B\r\n3|190|||||||C\r\n");
    jov::DataSource source(&ds);
    jov::DBGrid grid;
    grid.setDataSource(&source);
    grid.setColumns({{"Line", "LINE", 80}, {"Article Title", "ARTICLE_TITLE", 450}});
    jov::DBNavigator nav;
    nav.setDataSource(&source);
    grid.resize(600, 300);
    grid.show();

    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.model()->index(2, 1).data().toString(), "C");
    nav.click(jov::DBNavigator::Last);
    EXPECT_EQ(grid.currentIndex().row(), 2);

    // Typing in a cell edits the row; selecting another row posts it.
    ASSERT_TRUE(grid.model()->setData(grid.model()->index(0, 1), "Changed", Qt::EditRole));
    EXPECT_EQ(ds.recNo(), 0);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(ds.state(), jov::DatasetState::Browse);
    EXPECT_EQ(at(0, "Article Title"), "Changed");

    // The pending insert counts as a row in the grid until Cancel takes it away, because nothing
    // was typed or posted.
    nav.click(jov::DBNavigator::Insert);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    nav.click(jov::DBNavigator::Cancel);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    nav.click(jov::DBNavigator::Delete); // confirmed by the recording desktop
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(desktop.confirmations.size(), 1);
}

} // namespace
