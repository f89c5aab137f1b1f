// The result written to a workbook and to a CSV file, read back by independent readers: the
// workbook by openpyxl, the CSV by the RFC 4180 rules written out here.

#include "db/table_dataset.h"
#include "query/result_export.h"
#include "query/workbook_check.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace jov::test {
namespace {

namespace fs = std::filesystem;
using query::ExportColumn;
using query::ExportFormat;
using query::ExportOutcome;

// A row of the hand-made result table, as it is put into the file.
struct Row {
    // The alternative a Value holds decides the type it is bound as: integer, double or text. A
    // Value that holds none of these is bound as NULL.
    Value line, issue, year, title, notes;
};

// Field name, heading and grid width in pixels. "YEAR" differs in case from the table's column
// year and must still find it. "absent" is in no table, so its heading is written and its cells
// are expected to be empty.
const std::vector<ExportColumn> columns = {
    {"line", "line", 45},    {"issue", "issue", 45},  {"YEAR", "year", 60},
    {"title", "title", 200}, {"notes", "notes", 120}, {"absent", "not in the file", 80},
};

// A table with the columns of a result and no declared types but the key, as a user's file may
// have it, filled by binding each value as what it is.
void makeResultTable(const fs::path& file, const std::vector<Row>& rows) {
    // A column without a declared type makes SQLite store each value as it is bound. With a type
    // such as integer, the text "0012" would be turned into the number 12 before the export ever
    // saw it.
    execSql(file, "create table results (line integer primary key, issue, year, title, notes)");
    sqlite3* db = nullptr;
    // ASSERT_EQ needs a function that returns void, and a failure ends this function, not the test
    // that called it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // One transaction holds all the inserts. Without it each row would be committed on its own,
    // which is slow for the tests with thousands of rows.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "insert into results values (?, ?, ?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
    for (const Row& r : rows) {
        // SQLite counts parameters from 1, and the pointers in the loop below stand in the order
        // of the table's columns.
        int i = 1;
        for (const Value* v : {&r.line, &r.issue, &r.year, &r.title, &r.notes}) {
            // Texts are bound with their size, so a NUL inside would not end them, and
            // SQLITE_TRANSIENT makes SQLite take its own copy.
            if (const auto* n = std::get_if<std::int64_t>(v))
                sqlite3_bind_int64(insert, i, *n);
            else if (const auto* d = std::get_if<double>(v))
                sqlite3_bind_double(insert, i, *d);
            else if (const auto* s = std::get_if<std::string>(v))
                sqlite3_bind_text(insert, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, i);
            ++i;
        }
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A reset makes the statement ready for the next row but keeps its bindings. No old value
        // can slip into a new row, as the loop binds all five again, NULL included.
        sqlite3_reset(insert);
    }
    // The statement has to go before the connection: sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The values in the order of the export's columns; the empty one at the end stands for "absent".
std::vector<Value> cellsOf(const Row& r) {
    return {r.line, r.issue, r.year, r.title, r.notes, Value{}};
}

// The workbook as read_xlsx.py prints it.
QJsonObject readWorkbook(const fs::path& file) {
    QProcess python;
    // Debian's own Python, which has Debian's openpyxl.
    python.start("/usr/bin/python3", {JOV_READ_XLSX_SCRIPT, QString::fromStdString(file.string())});
    // Two minutes at most. These checks are EXPECT and not ASSERT because the function returns a
    // value, so it goes on after a failure.
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is not JSON gives an empty object, which then fails the callers' checks on the
    // number of rows.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The records of a CSV file by RFC 4180: fields split by commas, records by CR LF, a field in
// quotes may hold commas, CR, LF and doubled quotes. The byte-order mark must come first.
std::vector<std::vector<std::string>> readCsv(const std::string& bytes) {
    // The mark is checked here, and the loop starts at byte 3 to pass over it.
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // Reading starts with one record of one empty field, and the last field of the last record is
    // the one being filled. A line end opens a new record at once, so a well-formed file leaves
    // one unused record at the end, which is taken off below.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 3; i < bytes.size(); ++i) {
        const char c = bytes[i];
        std::string& field = records.back().back();
        if (quoted) {
            // A quote inside quotes is data only if another follows. In "a""b" the second quote
            // sees the third, adds one quote and skips ahead; the last has no quote after it and
            // closes the field, which is a"b.
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"')
                field += bytes[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            // A quote may open a field only before its first character.
            EXPECT_TRUE(field.empty()) << "a quote inside an unquoted field, at byte " << i;
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            // Steps over the LF of the pair. A CR LF inside quotes does not come here, as the
            // quoted branch above takes it as data.
            ++i;
            records.emplace_back(1);
        } else {
            // Only a CR or LF that is not part of a pair can get this far.
            EXPECT_NE(c, '\n') << "a bare line end outside quotes, at byte " << i;
            EXPECT_NE(c, '\r') << "a bare line end outside quotes, at byte " << i;
            field += c;
        }
    }
    // Still being in quotes at the end means that a closing quote was not found.
    EXPECT_FALSE(quoted);
    // After the last CR LF there must be just the fresh record with its one empty field. A file
    // that stops without a line end still has its last fields here, and fails.
    EXPECT_EQ(records.back(), std::vector<std::string>(1)) << "the last record ends with CR LF";
    records.pop_back();
    return records;
}

// Names without their folder, of files, links and folders alike, but not of what lies in
// subfolders. They are sorted because a directory is listed in no fixed order, and the tests
// compare one listing with another.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// GoogleTest builds a new fixture for each test, so no test sees the table or the dataset of
// another. A test calls open() once with its rows and then exportTo() as often as it needs.
class ExportTest : public ::testing::Test {
protected:
    // The table must exist before the dataset opens on it. Ordering by the key fixes the order of
    // the rows in the file, so the row with key 1 comes right after the headings. A second call in
    // one test would meet the table already there.
    void open(const std::vector<Row>& rows) {
        makeResultTable(db, rows);
        dataset.setFileName(db);
        dataset.setSql("select * from results order by line");
        dataset.open();
    }
    // Exports what the dataset holds with the shared columns. Without a progress argument an empty
    // function is passed on.
    ExportOutcome exportTo(const fs::path& file, ExportFormat format, const query::ExportProgress& progress = {}) {
        return query::exportResult(dataset, columns, file, format, progress);
    }

    // The order of these members matters: db is built from dir, and the dataset, declared last, is
    // destroyed first, while the folder is still there.
    TempWorkdir dir;
    // The database lies in the folder the exports go to, so it appears in the listings of
    // filesIn(dir.path()).
    fs::path db = dir.file("JOV_idx.db");
    TableDataset dataset{"Sqlite3DS_v_jov_idx"};
};

// Values a spreadsheet could misread: accents and other scripts, quotes, commas, line breaks, texts
// that begin like a formula, numbers among texts, integers beyond a double's digits, empty values.
const std::vector<Row> awkwardRows = {
    {1, 187, 1990, "Café crème — à la française", "plain"},
    {2, 188.5, "Issued", "He said \"yes\", twice", "line one\nline two\r\nline three"},
    {3, Value{}, -4, "=SUM(A1:A3)", "+1"},
    {4, 10, 2000, "-minus", "@at"},
    {5, 11, 2001, "\tTab first", "\rCR first"},
    {6, std::int64_t{9007199254740993}, 3.25, "", "comma, inside"},
    {7, -12, 1e300, "'quoted already", "日本語 😀"},
    {8, "0012", " =not first", "=", "-"},
};

TEST_F(ExportTest, EveryWorkbookCellIsTheDatasetsValueNumbersAsNumbersTextsAsTexts) {
    open(awkwardRows);
    const fs::path file = dir.file("result.xlsx");
    const ExportOutcome outcome = exportTo(file, ExportFormat::Xlsx);
    ASSERT_EQ(outcome.status, ExportOutcome::Status::Written) << outcome.failure;
    // No text here comes near the length at which a workbook cell is cut.
    EXPECT_TRUE(outcome.cutRows.empty());

    const QJsonObject book = readWorkbook(file);
    EXPECT_EQ(book["sheets"].toArray().size(), 1);
    // Freezing at A2 keeps row 1, the headings, in view while the sheet scrolls.
    EXPECT_EQ(book["freeze"].toString(), "A2");
    const QJsonArray bold = book["bold"].toArray();
    // One flag for each heading, the absent column's included.
    ASSERT_EQ(bold.size(), static_cast<qsizetype>(columns.size()));
    for (const auto& b : bold)
        EXPECT_TRUE(b.toBool());
    const QJsonObject widths = book["widths"].toObject();
    // The widths keep the grid's proportions: 45 and 45, 60, 200, 120, 80 pixels.
    EXPECT_DOUBLE_EQ(widths["A"].toDouble(), widths["B"].toDouble());
    EXPECT_LT(widths["B"].toDouble(), widths["C"].toDouble());
    // 200 to 45 pixels is about 4.4 to 1, so a factor of 3 leaves room for widths that are not
    // exactly in proportion.
    EXPECT_GT(widths["D"].toDouble(), 3 * widths["B"].toDouble());
    EXPECT_GT(widths["D"].toDouble(), widths["E"].toDouble());

    const QJsonArray rows = book["rows"].toArray();
    // One row more than the data, for the headings.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(awkwardRows.size() + 1));
    // A cell comes as a pair, its type at index 0 and its value at index 1.
    for (std::size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(rows[0].toArray()[static_cast<qsizetype>(c)].toArray()[1].toString().toStdString(), columns[c].title);
    for (std::size_t r = 0; r < awkwardRows.size(); ++r) {
        const QJsonArray cells = rows[static_cast<qsizetype>(r + 1)].toArray();
        const std::vector<Value> expected = cellsOf(awkwardRows[r]);
        for (std::size_t c = 0; c < expected.size(); ++c) {
            SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + columns[c].title);
            // A row may come back shorter than the list of columns. A cell beyond its end counts
            // as an empty one, with "" as its type.
            const QJsonArray cell = cells.size() > static_cast<qsizetype>(c)
                                        ? cells[static_cast<qsizetype>(c)].toArray()
                                        : QJsonArray{"", QJsonValue()};
            const std::string type = cell[0].toString().toStdString();
            const Value& v = expected[c];
            // Below 2 to the power 53, that is 9007199254740992, a double holds each integer
            // exactly, so the cell must be a number. Row 6 has 9007199254740993, fails this
            // condition and is picked up by the third branch.
            if (const auto* n = std::get_if<std::int64_t>(&v); n && std::abs(*n) < (std::int64_t{1} << 53)) {
                EXPECT_EQ(type, "n");
                EXPECT_EQ(cell[1].toDouble(), static_cast<double>(*n));
            } else if (const auto* d = std::get_if<double>(&v)) {
                EXPECT_EQ(type, "n");
                EXPECT_EQ(cell[1].toDouble(), *d);
            } else if (const auto* big = std::get_if<std::int64_t>(&v)) {
                // Written as a number it would lose its last digit, so it is expected as a text
                // with all its digits.
                EXPECT_EQ(type, "s");
                EXPECT_EQ(cell[1].toString().toStdString(), std::to_string(*big));
            } else if (const auto* s = std::get_if<std::string>(&v); s && !s->empty()) {
                // An empty text is left to the last branch: its cell is expected to look just like
                // that of an empty value.
                EXPECT_EQ(type, "s");
                EXPECT_EQ(cell[1].toString().toStdString(), *s);
            } else {
                // Reached by empty values, by the empty title of row 6 and by the absent column.
                EXPECT_EQ(type, "");
            }
        }
    }
}

TEST_F(ExportTest, EveryCsvFieldIsTheDatasetsValueAndFormulaLikeTextsGetAnApostrophe) {
    open(awkwardRows);
    const fs::path file = dir.file("result.csv");
    const ExportOutcome outcome = exportTo(file, ExportFormat::Csv);
    ASSERT_EQ(outcome.status, ExportOutcome::Status::Written) << outcome.failure;

    // The fields as they are after unquoting. The apostrophe depends on type and first character:
    // the integer -4 has none, the text "-minus" gets one, and " =not first" has none because it
    // begins with a space. A text that already begins with an apostrophe gets no second one.
    const std::vector<std::vector<std::string>> expected = {
        {"line", "issue", "year", "title", "notes", "not in the file"},
        {"1", "187", "1990", "Café crème — à la française", "plain", ""},
        {"2", "188.5", "Issued", "He said \"yes\", twice", "line one\nline two\r\nline three", ""},
        {"3", "", "-4", "'=SUM(A1:A3)", "'+1", ""},
        {"4", "10", "2000", "'-minus", "'@at", ""},
        {"5", "11", "2001", "'\tTab first", "'\rCR first", ""},
        {"6", "9007199254740993", "3.25", "", "comma, inside", ""},
        {"7", "-12", "1e+300", "'quoted already", "日本語 😀", ""},
        {"8", "0012", " =not first", "'=", "'-", ""},
    };
    EXPECT_EQ(readCsv(readFile(file)), expected);
}

TEST_F(ExportTest, AWorkbookCutsAValueAt32767CharactersAndNamesItsRowsTheCsvKeepsItWhole) {
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 code units, as the spreadsheet counts
    struct Case {
        std::string value;
        std::size_t keptCharacters; // as Python counts them: code points
        bool cut;
    };
    // The limit counts UTF-16 units. 32766 letters and an emoji make 32768, and a cut at 32767
    // would split the emoji's pair, so it goes whole and 32766 characters stay. With 32765 letters
    // the sum is 32767 and all of it fits, as 32766 code points. The é takes two bytes in UTF-8
    // but one unit, so its 65536 bytes are cut to 32767 characters, not to 32767 bytes.
    const std::vector<Case> cases = {
        {std::string(32767, 'a'), 32767, false},
        {std::string(32768, 'a'), 32767, true},
        {std::string(32766, 'b') + emoji, 32766, true},
        {std::string(32765, 'c') + emoji, 32766, false},
        {[] {
             std::string s;
             for (int i = 0; i < 32768; ++i)
                 s += "é";
             return s;
         }(),
         32767, true},
        {std::string(70000, 'd'), 32767, true},
    };
    std::vector<Row> rows;
    // The long value goes into notes, the fifth column, of the row with key i + 1.
    for (std::size_t i = 0; i < cases.size(); ++i)
        rows.push_back({static_cast<std::int64_t>(i + 1), 1, 2000, "title", cases[i].value});
    open(rows);

    const ExportOutcome outcome = exportTo(dir.file("long.xlsx"), ExportFormat::Xlsx);
    ASSERT_EQ(outcome.status, ExportOutcome::Status::Written) << outcome.failure;
    // Rows are numbered as the spreadsheet shows them: case 0 is in row 2, below the headings. The
    // cut cases 1, 2, 4 and 5 thus give rows 3, 4, 6 and 7.
    std::vector<int> cutRows;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].cut)
            cutRows.push_back(static_cast<int>(i) + 2);
    EXPECT_EQ(outcome.cutRows, cutRows);
    const std::string message = query::cutRowsMessage(outcome.cutRows);
    EXPECT_NE(message.find("32,767"), std::string::npos);
    EXPECT_NE(message.find("rows 3, 4, 6, 7"), std::string::npos) << message;

    const QJsonArray sheet = readWorkbook(dir.file("long.xlsx"))["rows"].toArray();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Past the heading row, index 4 is the notes column and index 1 the value in the pair.
        const QString cell = sheet[static_cast<qsizetype>(i + 1)].toArray()[4].toArray()[1].toString();
        const std::string kept = cell.toStdString();
        EXPECT_EQ(static_cast<std::size_t>(cell.toUcs4().size()), cases[i].keptCharacters);
        // What is kept must be the beginning of the value, byte for byte; a cut in the middle of a
        // character would show here.
        EXPECT_EQ(kept, cases[i].value.substr(0, kept.size()));
    }

    ASSERT_EQ(exportTo(dir.file("long.csv"), ExportFormat::Csv).status, ExportOutcome::Status::Written);
    // Record 0 holds the headings, so case i is in record i + 1. The comparison is made inside
    // EXPECT_TRUE so that a failure does not print tens of thousands of characters.
    const auto records = readCsv(readFile(dir.file("long.csv")));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(records[i + 1][4] == cases[i].value) << i;
}

TEST(CutRowsMessage, NamesTheFirstTwentyRowsAndCountsTheRest) {
    // With no rows cut there is no message at all.
    EXPECT_EQ(query::cutRowsMessage({}), "");
    // Rows 2 to 31 are thirty: the first twenty end at 21 and ten are left to be counted.
    std::vector<int> many;
    for (int r = 2; r < 32; ++r)
        many.push_back(r);
    const std::string message = query::cutRowsMessage(many);
    EXPECT_NE(message.find("rows 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 and 10 more"),
              std::string::npos)
        << message;
}

// Enough rows to pass a few progress calls, and notes that compress badly, to outgrow a file-size
// limit of some kilobytes as a workbook too.
std::vector<Row> manyRows(int count) {
    std::vector<Row> rows;
    // A fixed start gives the same rows in each run. The unsigned arithmetic wraps at 32 bits,
    // which is well defined, and the letter is taken from the upper 16 bits because the low bits
    // of such a generator repeat after a short while.
    std::uint32_t random = 12345;
    for (int i = 1; i <= count; ++i) {
        std::string notes;
        for (int k = 0; k < 100; ++k) {
            random = random * 1103515245u + 12345u;
            notes += static_cast<char>('a' + (random >> 16) % 26);
        }
        rows.push_back({i, i % 300, 1950 + i % 70, "A title of some length, number " + std::to_string(i), notes});
    }
    return rows;
}

const std::string earlier = "the earlier export, which must stay whole\r\n";

TEST_F(ExportTest, AFailureMidWriteLeavesTheEarlierFileWholeAndNoTemporaryFile) {
    // The notes alone are 500,000 letters. A random one of 26 letters needs about 4.7 bits, so
    // even well compressed they take near 290 kB, far beyond the limit of 64 KiB set below.
    open(manyRows(5000));
    // A file-size limit stops a write part-way as a full disk does, for root too.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& [name, format] : {std::pair{"full.csv", ExportFormat::Csv}, {"full.xlsx", ExportFormat::Xlsx}}) {
        SCOPED_TRACE(name);
        // The earlier file is written before the listing and before the limit is lowered, so it is
        // whole and counts among the files that must be there afterwards.
        writeFile(dir.file(name), earlier);
        const auto before = filesIn(dir.path());
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard one stays as it was, since a process without
        // privileges could not raise it again.
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const ExportOutcome outcome = exportTo(dir.file(name), format);
        // The limit holds for the whole process, so it is put back straight after the export,
        // before the checks and the next round's files.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(outcome.status, ExportOutcome::Status::Failed);
        EXPECT_FALSE(outcome.failure.empty());
        if (format == ExportFormat::Csv) {
            // The system's own text for EFBIG. For the workbook it is enough that some reason is
            // given.
            EXPECT_EQ(outcome.failure, "File too large");
        }
        EXPECT_TRUE(readFile(dir.file(name)) == earlier);
        // The same names as before: neither a temporary file nor anything else was added.
        EXPECT_EQ(filesIn(dir.path()), before);
    }
    // While the signal was ignored, a write past the limit returned an error; its default action
    // would have ended the test program instead.
    std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(ExportTest, ARefusedRenameIsReportedWithItsReasonAndLeavesNoTemporaryFile) {
    // With 2500 rows the progress is told at 1000, while rows are still to be written, so the
    // folder appears after the export has begun and before the rename.
    open(manyRows(2500));
    for (const auto& [name, format] : {std::pair{"taken.csv", ExportFormat::Csv}, {"taken.xlsx", ExportFormat::Xlsx}}) {
        SCOPED_TRACE(name);
        const fs::path target = dir.file(name);
        // A folder takes the file's name while the export runs: the rename cannot replace it, as
        // whoever runs the program.
        bool madeFolder = false;
        const ExportOutcome outcome = exportTo(target, format, [&](int done, int) {
            // Not at the call with 0 but at the first one after it, and once only, as later calls
            // would find the folder there.
            if (done > 0 && !madeFolder) {
                fs::create_directory(target);
                writeFile(target / "kept.txt", earlier);
                madeFolder = true;
            }
            return true;
        });
        EXPECT_EQ(outcome.status, ExportOutcome::Status::Failed);
        EXPECT_EQ(outcome.failure, std::string(name) + " is a folder, not a file; choose another name");
        // The folder and the file in it are as the callback made them.
        EXPECT_EQ(readFile(target / "kept.txt"), earlier);
        for (const fs::path& f : filesIn(dir.path()))
            EXPECT_EQ(f.string().find(".jovapp-tmp-"), std::string::npos) << f;
        // Asked again, it is told at once.
        const ExportOutcome again = exportTo(target, format);
        EXPECT_EQ(again.failure, std::string(name) + " is a folder, not a file; choose another name");
    }
}

TEST_F(ExportTest, CancelLeavesNoFileAndAnEarlierFileWhole) {
    open(manyRows(3500));
    for (const auto& [name, format] : {std::pair{"c.csv", ExportFormat::Csv}, {"c.xlsx", ExportFormat::Xlsx}}) {
        // The round without an earlier file comes first, while the name is still free; the second
        // round puts the file there itself.
        for (bool withEarlier : {false, true}) {
            SCOPED_TRACE(std::string(name) + (withEarlier ? " over an earlier file" : ""));
            const fs::path target = dir.file(name);
            if (withEarlier)
                writeFile(target, earlier);
            const auto before = filesIn(dir.path());
            std::vector<int> told;
            const ExportOutcome outcome = exportTo(target, format, [&](int done, int total) {
                // The total is the number of data rows, without the headings.
                EXPECT_EQ(total, 3500);
                told.push_back(done);
                return done < 2000;
            });
            EXPECT_EQ(outcome.status, ExportOutcome::Status::Cancelled);
            // The callback returns false at 2000, the first value that is not below 2000. No call
            // for 3000 or 3500 may follow.
            EXPECT_EQ(told, (std::vector<int>{0, 1000, 2000}));
            EXPECT_EQ(filesIn(dir.path()), before);
            EXPECT_EQ(fs::exists(target), withEarlier);
            if (withEarlier) {
                EXPECT_TRUE(readFile(target) == earlier);
            }
        }
    }
}

TEST_F(ExportTest, TheProgressIsToldUpToTheLastRow) {
    open(manyRows(2100));
    std::vector<int> told;
    ASSERT_EQ(exportTo(dir.file("p.csv"), ExportFormat::Csv,
                       [&](int done, int) {
                           told.push_back(done);
                           return true;
                       })
                  .status,
              ExportOutcome::Status::Written);
    // Each full thousand and then the end: the last step is only 100 rows, and the final count is
    // told all the same.
    EXPECT_EQ(told, (std::vector<int>{0, 1000, 2000, 2100}));
    // 2100 rows and the headings.
    EXPECT_EQ(readCsv(readFile(dir.file("p.csv"))).size(), 2101u);
}

TEST(ExportTarget, TheExtensionChoosesTheFormatElseTheFilterDoesAndAddsItsExtension) {
    struct Case {
        const char* chosen;
        std::string_view filter;
        const char* path;
        ExportFormat format;
    };
    // Only the last extension counts, in upper or lower case, and a name that has a known one is
    // kept as typed even against the filter. Another ending is not replaced but added to:
    // "clocks.1990" becomes "clocks.1990.xlsx", and ".xlsx.bak" is no workbook extension.
    const Case cases[] = {
        {"/d/list.xlsx", query::csvFilter, "/d/list.xlsx", ExportFormat::Xlsx},
        {"/d/list.CSV", query::xlsxFilter, "/d/list.CSV", ExportFormat::Csv},
        {"/d/list.Xlsx", "", "/d/list.Xlsx", ExportFormat::Xlsx},
        {"/d/list", query::csvFilter, "/d/list.csv", ExportFormat::Csv},
        {"/d/list", query::xlsxFilter, "/d/list.xlsx", ExportFormat::Xlsx},
        {"/d/list.txt", query::csvFilter, "/d/list.txt.csv", ExportFormat::Csv},
        {"/d/clocks.1990", query::xlsxFilter, "/d/clocks.1990.xlsx", ExportFormat::Xlsx},
        {"/d/list.xlsx.bak", query::csvFilter, "/d/list.xlsx.bak.csv", ExportFormat::Csv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const query::ExportTarget t = query::exportTarget(c.chosen, c.filter);
        EXPECT_EQ(t.path, fs::path(c.path));
        EXPECT_EQ(t.format, c.format);
    }
}

TEST(CsvField, QuotesWhatRfc4180NeedsAndMarksFormulaLikeTexts) {
    // The apostrophe is put first and the quotes around the result: "=1,2" becomes '=1,2 and is
    // then quoted for its comma. The number -5 stays bare while the text "-5" is marked. In "'=x"
    // and "x=1" the first character is harmless, so nothing is added.
    const std::pair<Value, std::string> cases[] = {
        {Value{}, ""},
        {std::int64_t{-5}, "-5"},
        {-0.5, "-0.5"},
        {std::string("-5"), "'-5"},
        {std::string("a,b"), "\"a,b\""},
        {std::string("say \"hi\""), "\"say \"\"hi\"\"\""},
        {std::string("=1,2"), "\"'=1,2\""},
        {std::string("\rx"), "\"'\rx\""},
        {std::string("a\nb"), "\"a\nb\""},
        {std::string("'=x"), "'=x"},
        {std::string("x=1"), "x=1"},
    };
    for (const auto& [value, field] : cases)
        EXPECT_EQ(query::csvField(value), field) << field;
}

} // namespace
} // namespace jov::test

namespace jov::test {
namespace {

// A workbook read back: whole as written, then spoilt by hand in the ways a failed write leaves it.
TEST_F(ExportTest, AWorkbookReadBackIsWholeOnlyAsWritten) {
    open(manyRows(300));
    const fs::path good = dir.file("good.xlsx");
    ASSERT_EQ(exportTo(good, ExportFormat::Xlsx).status, ExportOutcome::Status::Written);
    // An empty string means that no problem was found.
    EXPECT_EQ(query::workbookProblem(good), "");
    const std::string bytes = readFile(good);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = bytes;
    // XOR with a value other than zero is certain to change the byte, whatever it was.
    flipped[bytes.size() / 3] = static_cast<char>(flipped[bytes.size() / 3] ^ 0x55);
    // A workbook is a ZIP archive, whose closing record of at least 22 bytes stands at the very
    // end, so losing 10 bytes already breaks it.
    const Case cases[] = {
        {"empty", ""},
        {"cut at its end", bytes.substr(0, bytes.size() - 10)},
        {"cut in half", bytes.substr(0, bytes.size() / 2)},
        {"a byte changed inside", flipped},
        {"not a workbook at all", std::string(4000, 'x')},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("bad.xlsx"), c.bytes);
        EXPECT_NE(query::workbookProblem(dir.file("bad.xlsx")), "") << c.name;
    }
}

} // namespace
} // namespace jov::test

#include "shell/replace_file.h"
#include "tests/common/not_a_file.h"

namespace jov::test {
namespace {

// A name that is no file is refused before anything is written, whatever leads to it, and what stands
// there is left as it was: a rename would have put the export in the place of a device.
TEST_F(ExportTest, ANameThatIsNoFileIsRefusedAndWhatStandsThereStays) {
    open(manyRows(20));
    // The returned text is the part of the failure message that follows the file's name.
    const std::string device = makeNotAFile(dir.file("node"));
    std::filesystem::create_symlink(dir.file("node"), dir.file("tofull.csv"));
    // A relative link is resolved from the folder it lies in, so this one leads to the same node
    // as the absolute link above.
    std::filesystem::create_symlink("node", dir.file("relative.xlsx"));
    // A link that names itself, then two that name each other: following them would not come to an
    // end. Links can be made before their targets exist.
    std::filesystem::create_symlink(dir.file("loop.csv"), dir.file("loop.csv"));
    std::filesystem::create_symlink(dir.file("a.xlsx"), dir.file("b.xlsx"));
    std::filesystem::create_symlink(dir.file("b.xlsx"), dir.file("a.xlsx"));
    // Here even the folder that the link's target should lie in does not exist.
    std::filesystem::create_symlink(dir.file("no folder/r.csv"), dir.file("dangling.csv"));
    std::filesystem::create_directory(dir.file("folder.csv"));
    const struct {
        const char* name;
        std::string failure;
    } cases[] = {
        {"node", "node " + device + "; choose another name"},
        {"tofull.csv", "tofull.csv " + device + "; choose another name"},
        {"relative.xlsx", "relative.xlsx " + device + "; choose another name"},
        {"loop.csv", "loop.csv is a link that leads nowhere; choose another name"},
        {"a.xlsx", "a.xlsx is a link that leads nowhere; choose another name"},
        {"dangling.csv", "dangling.csv is a link that leads nowhere; choose another name"},
        {"folder.csv", "folder.csv is a folder, not a file; choose another name"},
    };
    // Taken after the links and the folder are made, so that any new name stands out at the end.
    const auto before = filesIn(dir.path());
    for (const auto& c : cases)
        for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Xlsx}) {
            SCOPED_TRACE(std::string(c.name) + (format == ExportFormat::Csv ? " as CSV" : " as a workbook"));
            const ExportOutcome outcome = exportTo(dir.file(c.name), format);
            EXPECT_EQ(outcome.status, ExportOutcome::Status::Failed);
            EXPECT_EQ(outcome.failure, c.failure);
        }
    // The links were refused for what they lead to, so both the node and the link to it must have
    // kept their kind.
    EXPECT_TRUE(stillNotAFile(dir.file("node")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("tofull.csv")));
    EXPECT_EQ(filesIn(dir.path()), before) << "nothing written, no temporary file";
}

// A link to a file is followed: the file it names takes the export, and the link stays a link.
TEST_F(ExportTest, ALinkToAFileAndABareNameAreWrittenWhereTheyLead) {
    open(manyRows(5));
    std::filesystem::create_directory(dir.file("real"));
    writeFile(dir.file("real/r.csv"), earlier);
    // The target is given relative to the link's folder, not to the export's idea of a path.
    std::filesystem::create_symlink("real/r.csv", dir.file("link.csv"));
    ASSERT_EQ(exportTo(dir.file("link.csv"), ExportFormat::Csv).status, ExportOutcome::Status::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.csv")));
    // Five rows and the headings, in place of the one line that was there.
    EXPECT_EQ(readCsv(readFile(dir.file("real/r.csv"))).size(), 6u);
    // A bare name is a file of the working directory.
    ASSERT_EQ(exportTo("bare.csv", ExportFormat::Csv).status, ExportOutcome::Status::Written);
    // The bare name is found in dir, which is the working directory of the test.
    EXPECT_EQ(readCsv(readFile(dir.file("bare.csv"))).size(), 6u);
    // The listing does not go into "real", so r.csv is not in it. A temporary file left beside the
    // link would be.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<fs::path>{"JOV_idx.db", "bare.csv", "link.csv", "real"}));
}

} // namespace
} // namespace jov::test

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// POSIX leaves it to the program to declare this; it hands the child the same environment.
extern char** environ;

namespace jov::test {
namespace {

// The temporary files of replacements in a folder, by name.
std::vector<std::string> temporariesIn(const fs::path& folder) {
    // The mark is looked for anywhere in the name, so names that merely resemble a temporary file,
    // and links, are counted too.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(temporaryMark) != std::string::npos)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the time of last change back by the given hours. It follows a link and would change the
// file behind it, so links are left out by the caller.
void age(const fs::path& file, std::chrono::hours by) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - by);
}

// Killed midway, an export leaves its temporary file, named so that it is known for what it is, and
// the target's name untouched. The next export into that folder removes it once it is older than a
// day and its process is gone; nothing else is touched.
TEST_F(ExportTest, AKilledExportsTemporaryFileGoesAtTheNextExportIntoItsFolder) {
    open(manyRows(6000));
    // This process lets go of the database while the child reads it.
    dataset.close();
    for (const char* format : {"xlsx", "csv"}) {
        SCOPED_TRACE(format);
        const fs::path target = dir.file(std::string("r.") + format);
        // The argument list must end with a null pointer. It only points into db and target, which
        // outlive the call.
        const std::vector<char*> argv{const_cast<char*>(JOV_EXPORT_CHILD), const_cast<char*>(db.c_str()),
                                      const_cast<char*>(target.c_str()), const_cast<char*>(format), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, JOV_EXPORT_CHILD, nullptr, nullptr, argv.data(), environ), 0);
        // A dot, the target's name, the mark and the process number: this is how the leftover can
        // be traced to its process.
        const std::string leftover = "." + target.filename().string() + ".jovapp-tmp-" + std::to_string(pid);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // On an error file_size returns the largest possible number, which is above 0 too. The
        // check of ec after it keeps a file that does not exist yet from counting as written.
        auto writing = [&] {
            std::error_code ec;
            return fs::file_size(dir.file(leftover), ec) > 0 && !ec;
        };
        while (std::chrono::steady_clock::now() < until && !writing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // SIGKILL cannot be caught, so the child has no chance to tidy up after itself.
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting also reaps the child. Until then its process number would still be taken, and
        // the process would not count as gone.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the export ended before it was killed";
        EXPECT_TRUE(fs::exists(dir.file(leftover)));
        EXPECT_FALSE(fs::exists(target)) << "the final name is never half-written";
    }
    // One for each format: the second child's export into this folder left the first one's file,
    // which was only moments old.
    ASSERT_EQ(temporariesIn(dir.path()).size(), 2u);
    const std::vector<std::string> killed = temporariesIn(dir.path());

    // Beside them: one of a program that still runs (process 1 always does), names that only look
    // like a temporary file, and a link named like one.
    const std::vector<std::string> kept = {".notes.jovapp-tmp-1", ".notes.jovapp-tmp-x", "notes.jovapp-tmp-99999999",
                                           "r.xlsx.new-23395", ".link.jovapp-tmp-99999998"};
    // Stops before the last name, which is made as a link instead.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i)
        writeFile(dir.file(kept[i]), "kept");
    fs::create_symlink("r.xlsx.new-23395", dir.file(kept.back()));
    // Well past a day, so that age is not what keeps these files.
    for (const std::string& name : kept)
        if (!fs::is_symlink(dir.file(name)))
            age(dir.file(name), std::chrono::hours(48));

    // A day has not passed: they stay.
    dataset.open();
    ASSERT_EQ(exportTo(dir.file("other.csv"), ExportFormat::Csv).status, ExportOutcome::Status::Written);
    // Two killed and five kept, less "r.xlsx.new-23395", which does not carry the mark: six.
    EXPECT_EQ(temporariesIn(dir.path()).size(), killed.size() + kept.size() - 1);
    // Just over the day, and the processes are gone, so both conditions for removal are now met.
    for (const std::string& name : killed)
        age(dir.file(name), std::chrono::hours(25));
    // An export into another folder leaves them too.
    fs::create_directory(dir.file("elsewhere"));
    ASSERT_EQ(exportTo(dir.file("elsewhere/x.csv"), ExportFormat::Csv).status, ExportOutcome::Status::Written);
    EXPECT_TRUE(fs::exists(dir.file(killed[0])));

    ASSERT_EQ(exportTo(dir.file("other.xlsx"), ExportFormat::Xlsx).status, ExportOutcome::Status::Written);
    for (const std::string& name : killed)
        EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    // symlink_status looks at the link itself and not at the file it leads to.
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.file(name)))) << name;
}

} // namespace
} // namespace jov::test

#include "tests/common/numeric_locale.h"

namespace jov::test {
namespace {

// Each real number comes back from the workbook as the same double, also those that need all of a
// double's 17 digits, whatever the decimal separator of the environment's locale.
TEST_F(ExportTest, EveryRealNumberReadsBackAsTheSameDouble) {
    // Among them are the smallest and the largest positive double and sums with a rounding error,
    // such as 0.1 + 0.2, which differs from 0.3 only in the 17th digit. The literal
    // 9007199254740993.0 is itself rounded to ...992 when it is compiled.
    const std::vector<double> reals = {0.1 + 0.2,
                                       0.30000000000000004,
                                       1.0 / 3.0,
                                       2.0 / 3.0,
                                       0.5,
                                       -0.1 - 0.2,
                                       123456789012345678.0,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::min(),
                                       1e300,
                                       3.25,
                                       9007199254740993.0,
                                       188.5};
    std::vector<Row> rows;
    // The list runs forwards in issue and backwards in year, so each number is tested in two
    // columns. Row 1 holds 0.1 + 0.2 and 188.5.
    for (std::size_t i = 0; i < reals.size(); ++i)
        rows.push_back({static_cast<std::int64_t>(i + 1), reals[i], reals[reals.size() - 1 - i], "t", Value{}});
    open(rows);
    // German writes a decimal comma, which in a workbook's number would not be read as one.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        NumericLocale numbers(locale);
        // A locale that cannot be set is passed over without failing the test.
        if (!numbers.ok())
            continue;
        const fs::path file = dir.file(std::string("reals-") + locale + ".xlsx");
        const ExportOutcome outcome = exportTo(file, ExportFormat::Xlsx);
        ASSERT_EQ(outcome.status, ExportOutcome::Status::Written) << outcome.failure;
        const QJsonArray sheet = readWorkbook(file)["rows"].toArray();
        ASSERT_EQ(sheet.size(), static_cast<qsizetype>(reals.size() + 1));
        for (std::size_t i = 0; i < reals.size(); ++i) {
            const QJsonArray cells = sheet[static_cast<qsizetype>(i + 1)].toArray();
            // Indexes 1 and 2 are the issue and year columns.
            for (const auto& [column, expected] : {std::pair{1, reals[i]}, std::pair{2, reals[reals.size() - 1 - i]}}) {
                const QJsonArray cell = cells[column].toArray();
                EXPECT_EQ(cell[0].toString(), "n") << expected;
                // Compared for exact equality on purpose. The message names the row as the sheet
                // counts it, with the headings as row 1.
                EXPECT_EQ(cell[1].toDouble(), expected) << std::to_string(expected) << " in row " << i + 2;
            }
        }
    }
}

// A blob is written as SQL writes one, in both formats; a text that begins with a NUL keeps it, and no
// formula guard is put before it.
TEST_F(ExportTest, ABlobIsItsHexadecimalDigitsAndATextWithANulKeepsIt) {
    using namespace std::string_literals;
    // Makes the table with one ordinary row. A Row cannot hold a blob, so the second row is added
    // by SQL while the dataset is closed, and opening again reads it.
    open({{1, 2, 1990, "plain", "notes"}});
    dataset.close();
    execSql(db, "insert into results values (2, x'00FF41', 1991, char(0) || '=x', x'')");
    dataset.open();
    const fs::path xlsx = dir.file("b.xlsx");
    ASSERT_EQ(exportTo(xlsx, ExportFormat::Xlsx).status, ExportOutcome::Status::Written);
    // Row 0 is the headings and row 1 the plain one.
    const QJsonArray cells = readWorkbook(xlsx)["rows"].toArray()[2].toArray();
    EXPECT_EQ(cells[1].toArray()[1].toString().toStdString(), "x'00FF41'");
    // The s suffix keeps all three characters; as a plain literal the text would end at its NUL
    // and be empty.
    EXPECT_EQ(cells[3].toArray()[1].toString().toStdString(), "\0=x"s);
    EXPECT_EQ(cells[4].toArray()[1].toString().toStdString(), "x''");

    const fs::path csv = dir.file("b.csv");
    ASSERT_EQ(exportTo(csv, ExportFormat::Csv).status, ExportOutcome::Status::Written);
    const auto records = readCsv(readFile(csv));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2], (std::vector<std::string>{"2", "x'00FF41'", "1991", "\0=x"s, "x''", ""}));
    // The same bytes as a text are the text.
    EXPECT_EQ(query::csvField(Value{"\0=x"s}), "\0=x"s);
    EXPECT_EQ(query::csvField(Value{"\0"s}), "\0"s);
    // The second argument says that the bytes are a blob. "=x" is 3D 78 in hexadecimal, and as the
    // result begins with x it needs no apostrophe.
    EXPECT_EQ(query::csvField(Value{"=x"s}, true), "x'3D78'");
}

// An edited blob is the text that was typed.
TEST_F(ExportTest, ABlobTypedOverIsAText) {
    // An empty list of rows still makes the table; the blob is then inserted by SQL.
    open({});
    dataset.close();
    execSql(db, "insert into results values (1, x'41', 1991, 'title', null)");
    dataset.open();
    // Row and field are counted from 0: field 1 is issue and field 3 is title.
    EXPECT_TRUE(dataset.isBlob(0, 1));
    dataset.edit();
    dataset.setFieldValue("issue", std::string("B"));
    dataset.post();
    // Once posted, the new value must count as a text, or the export would write it as x'42'
    // instead of B.
    EXPECT_FALSE(dataset.isBlob(0, 1));
    EXPECT_FALSE(dataset.isBlob(0, 3));
    EXPECT_EQ(query::csvField(dataset.value(0, 1), dataset.isBlob(0, 1)), "B");
}

} // namespace
} // namespace jov::test
