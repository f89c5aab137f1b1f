// The query window's export and print, driven as a user drives them: the save dialog and the print
// dialog answered through the recording desktop, the files read back by independent readers.

#include "tests/common/window_fixture.h"

#include "db/table_dataset.h"
#include "dbui/db_grid.h"
#include "query/result_export.h"
#include "query/result_print.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <map>
#include <string>

using namespace jov::test;

namespace {

// Runs an outside program to its end and returns what it wrote to standard output. Failures are
// recorded with EXPECT, so the caller goes on with whatever text there is. The run() without
// arguments in the window tests is a different function.
std::string run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing reader
    // fails here just as one still busy after 60 seconds does.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

int pageCount(const std::filesystem::path& pdf) {
    const QString info = QString::fromStdString(run("/usr/bin/pdfinfo", {QString::fromStdString(pdf.string())}));
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // No file has -1 pages, so output without a page count fails the caller's comparison.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text of one page (from 1), or of the whole file, each printed row on a line of its own.
std::string pdfText(const std::filesystem::path& pdf, int page = 0) {
    // -layout keeps the cells of a printed row side by side, as the searches in reading order
    // need.
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    // The closing "-" sends the text to standard output, where run() collects it.
    args << QString::fromStdString(pdf.string()) << "-";
    return run("/usr/bin/pdftotext", args);
}

// "Print to PDF" chosen in the print dialog, to file.
std::function<bool(QPrinter&)> printToPdf(const std::filesystem::path& file) {
    // The path is captured by value: the callback is called after this function has returned, when
    // a caller's temporary such as dir.file("sorted.pdf") is gone.
    return [file](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        return true;
    };
}

// The first column of the CSV file, line by line: the lines in the order written.
std::vector<std::string> firstFields(const std::string& csv) {
    std::vector<std::string> fields;
    // substr(3) passes over the three bytes of the UTF-8 byte order mark, and throws on shorter
    // text. Blank lines are dropped, so a final line break adds no entry. The title line is kept,
    // so the expected lists begin with "line". Cutting at the first comma is enough because the
    // first column holds bare line numbers.
    for (const std::string& line : crlfLines(csv.substr(3)))
        if (!line.empty())
            fields.push_back(line.substr(0, line.find(',')));
    return fields;
}

// The rows that rowsSql inserts into a table of the view's columns, printed to pdf under heading;
// the number of pages printed.
int printRows(const TempWorkdir& dir, const char* rowsSql, const std::filesystem::path& pdf, const char* heading) {
    const auto db = dir.file("JOV_idx.db");
    // Only line has a declared type. SQLite keeps the other values as they are given, so 188.5
    // stays a number and a year may be 'Issued'. The table is created on each call, so one
    // TempWorkdir serves one call.
    execSql(db, std::string("create table r (line integer primary key, issue, year, month, page, author_name, "
                            "subject, article_title, notes);") +
                    rowsSql);
    jov::TableDataset dataset("Sqlite3DS_v_jov_idx");
    dataset.setFileName(db);
    dataset.setSql("select * from r order by line");
    dataset.open();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return jov::query::printResult(printer, dataset, heading);
}

} // namespace

TEST_F(QueryWindowTest, ExportAndPrintAreOfferedWhileAResultIsOpenInBothViews) {
    // Checks that the button and both menu items agree before returning their common state, so
    // each use below covers all three.
    auto offered = [&] {
        EXPECT_EQ(win->Btn_Export->isEnabled(), win->MI_Export->isEnabled());
        EXPECT_EQ(win->MI_Print->isEnabled(), win->MI_Export->isEnabled());
        return win->Btn_Export->isEnabled();
    };
    EXPECT_EQ(win->Btn_Export->text(), "E&xport results\u2026");
    EXPECT_EQ(win->MI_Export->text(), "E&xport results\u2026");
    EXPECT_EQ(win->MI_Print->text(), "&Print results\u2026");
    EXPECT_TRUE(win->Btn_Export->isVisible());
    EXPECT_TRUE(offered());
    // The first click changes the view and the second changes it back, so the button's place is
    // checked in both.
    win->Btn_BrowseClick();
    EXPECT_TRUE(win->Btn_Export->isVisible());
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Browse->geometry()));
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Close->geometry()));
    win->Btn_BrowseClick();
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Browse->geometry()));
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Close->geometry()));

    // Entering criteria closes the result, which withdraws export and print until a search finds
    // something.
    enterCriteria();
    EXPECT_FALSE(offered());
    win->E_author_name->setText("nobody of that name");
    run();
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
    EXPECT_FALSE(offered());
    // A search that found nothing leaves the criteria open to change, so the name is replaced and
    // run again without another enterCriteria().
    win->E_author_name->setText("Ann");
    run();
    EXPECT_TRUE(offered());

    // Closed, nothing is asked.
    enterCriteria();
    // The handlers are called directly, as a click would not get past the disabled menu items;
    // they have to hold back by themselves.
    win->MI_ExportClick();
    win->MI_PrintClick();
    EXPECT_TRUE(desktop.saveDialogCaptions.isEmpty());
    EXPECT_EQ(desktop.printDialogs, 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(QueryWindowTest, ExportWritesEveryRowInTheOrderShownTheFilterChoosingTheFormat) {
    enterCriteria();
    win->QryOperator.toggle();
    win->E_author_name->setText("Ann");
    win->E_issue->setText(">100");
    run();
    ASSERT_EQ(count(), "5");

    // The name has no extension, so the chosen filter decides: "clocks" becomes clocks.csv.
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("clocks").string()), "CSV, UTF-8 (*.csv)"});
    QTest::mouseClick(win->Btn_Export, Qt::LeftButton);
    ASSERT_EQ(desktop.saveDialogFilters, QStringList{"Excel workbook (*.xlsx);;CSV, UTF-8 (*.csv)"});
    EXPECT_EQ(errors(), "");
    const std::string csv = readFile(dir.file("clocks.csv"));
    EXPECT_EQ(firstFields(csv), (std::vector<std::string>{"line", "2", "5", "7", "8", "10"}));
    EXPECT_EQ(crlfLines(csv.substr(3))[0],
              "line,issue,year,month,page,author_name,subject,key_word,article_title,notes");

    // Here the name carries an extension that disagrees with the filter, and the extension wins.
    // An .xlsx file is a ZIP archive, hence the "PK" expected at its start.
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("clocks.xlsx").string()), "CSV, UTF-8 (*.csv)"});
    win->MI_ExportClick();
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(readFile(dir.file("clocks.xlsx")).substr(0, 2), "PK");
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(QueryWindowTest, ExportTellsItsProgressToTheLastRowAndACancelLeavesNoFile) {
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("all.csv").string()), "CSV, UTF-8 (*.csv)"});
    std::int64_t told = -1;
    desktop.cancelProgress = [&told](const QString&, std::int64_t done, std::int64_t) {
        told = done;
        return false;
    };
    win->MI_ExportClick();
    EXPECT_EQ(desktop.progressTitles, QStringList{win->windowTitle()});
    EXPECT_EQ(told, 10);
    EXPECT_TRUE(std::filesystem::exists(dir.file("all.csv")));

    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("cancelled.csv").string()), "CSV, UTF-8 (*.csv)"});
    desktop.cancelProgress = [](const QString&, std::int64_t, std::int64_t) { return true; };
    win->MI_ExportClick();
    EXPECT_EQ(desktop.progressOpen, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("cancelled.csv")));
    EXPECT_EQ(errors(), "");
}

TEST_F(QueryWindowTest, AResultSortedInTheGridIsExportedAndPrintedInTheOrderShown) {
    QTest::mouseClick(win->Btn_Browse, Qt::LeftButton);
    QHeaderView* header = win->DBG_manyrows->horizontalHeader();
    // Counted among the grid's columns, which begin with issue; the exported file has line before
    // it.
    const int author = 4;
    const QPoint title(header->sectionViewportPosition(author) + header->sectionSize(author) / 2, header->height() / 2);
    // The first click sorts ascending and the second turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    // author_name descending: John Smith, Bob  Lathe, Ann O'Neil, each in line order.
    const std::vector<std::string> shown = {"line", "1", "3", "6", "9", "4", "7", "2", "5", "8", "10"};

    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("sorted.csv").string()), ""});
    QTest::mouseClick(win->Btn_Export, Qt::LeftButton);
    EXPECT_EQ(firstFields(readFile(dir.file("sorted.csv"))), shown);

    desktop.printDialog = printToPdf(dir.file("sorted.pdf"));
    win->MI_PrintClick();
    const std::string text = pdfText(dir.file("sorted.pdf"));
    std::size_t at = 0;
    for (const char* article : {"A simple lathe", "gears", "Big", "No issue", "Lathe 100%", "Mid", "Milling it's easy",
                                "Tool post", "Top", "Last"}) {
        const std::size_t found = text.find(article, at);
        EXPECT_NE(found, std::string::npos) << article << " after byte " << at << " of\n" << text;
        // After a miss the position stays put, so one missing article does not make the later ones
        // fail too.
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(errors(), "");
}

TEST_F(QueryWindowTest, ExportTellsOfCutValuesAndOfAFailureWithItsReason) {
    execSql(db(), "update jov_idx set notes = replace(hex(zeroblob(20000)), '0', 'x') where line in (3, 6)");
    enterCriteria();
    run();
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("long.xlsx").string()), "Excel workbook (*.xlsx)"});
    win->MI_ExportClick();
    EXPECT_EQ(errors(), "");
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].contains("rows 4, 7.")) << desktop.messages[0].toStdString();

    std::filesystem::create_directory(dir.file("taken.csv"));
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("taken.csv").string()), "Excel workbook (*.xlsx)"});
    win->MI_ExportClick();
    EXPECT_EQ(errors(), "The results could not be exported to \"" + dir.file("taken.csv").string() +
                            "\": taken.csv is a folder, not a file; choose another name.");
}

TEST_F(QueryWindowTest, PrintsTheResultToPdfUnderAHeadingOfItsCriteriaAndOperator) {
    enterCriteria();
    win->Btn_SB_or_andClick();
    win->E_author_name->setText("Ann");
    // The AND inside this field belongs to the issue's range and stays as typed in the heading,
    // while OR joins the two criteria. The leading space is not expected there.
    win->E_issue->setText(" > 100 AND < 200");
    run();
    ASSERT_EQ(count(), "5");
    const std::filesystem::path pdf = dir.file("result.pdf");
    desktop.printDialog = printToPdf(pdf);
    win->MI_PrintClick();
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(desktop.printDialogs, 1);
    EXPECT_EQ(pageCount(pdf), 1);
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Issue: > 100 AND < 200 OR Author(s): Ann"), std::string::npos) << text;
    EXPECT_NE(text.find("5 articles"), std::string::npos) << text;
    EXPECT_NE(text.find("Milling it's easy"), std::string::npos) << text;
    EXPECT_EQ(text.find("A simple lathe"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;

    // Cancelled, nothing is printed.
    std::filesystem::remove(pdf);
    // With no callback set the print dialog counts as cancelled. The earlier PDF was removed
    // first, so a file found now could only come from this call.
    desktop.printDialog = nullptr;
    win->MI_PrintClick();
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST(CriteriaHeading, EachCriterionWithItsLabelJoinedByTheOperatorWordsInQuotes) {
    jov::query::QueryOperator andOp;
    jov::query::QueryOperator orOp;
    orOp.toggle();
    jov::query::Criteria c;
    EXPECT_EQ(jov::query::criteriaHeading(c, andOp), "Every article (no criteria)");
    // Author is set first yet expected after issue and year: the heading has its own fixed order.
    // The line break in the article title is expected as a space.
    c.author_name = "Pike";
    EXPECT_EQ(jov::query::criteriaHeading(c, andOp), "Author(s): Pike");
    c.issue = "> 100 and < 200";
    c.year = "1990";
    c.article_title = "two\nlines";
    c.words = "clock escapement";
    EXPECT_EQ(jov::query::criteriaHeading(c, orOp), "Issue: > 100 and < 200 OR Year: 1990 OR Author(s): Pike OR "
                                                    "Article title: two lines OR Words: \"clock escapement\"");
    EXPECT_EQ(jov::query::criteriaHeading(c, andOp), "Issue: > 100 and < 200 AND Year: 1990 AND Author(s): Pike AND "
                                                     "Article title: two lines AND Words: \"clock escapement\"");
}

// 300 rows over several pages: each page has the title row and its number, and every row is printed
// once, in the dataset's order.
TEST(PrintResult, ManyRowsOverPagesEachWithTheTitleRowAndItsNumber) {
    TempWorkdir dir;
    const std::filesystem::path pdf = dir.file("list.pdf");
    const int pages = printRows(dir,
                                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                                "insert into r select 301 - i, i % 40, 1950 + i % 60, 'May', i, 'Author ' || i, "
                                "'Subject', 'Title number ' || (301 - i) || ' of the list', 'notes' from n;",
                                pdf, "Author(s): Author");
    ASSERT_GT(pages, 3);
    EXPECT_EQ(pageCount(pdf), pages);
    // Kept across the pages, so a row lost or repeated at a page break shows up as a wrong number.
    std::size_t next = 1;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = pdfText(pdf, page);
        // The criteria heading belongs to the first page alone.
        EXPECT_EQ(text.find("Author(s): Author") != std::string::npos, page == 1);
        for (const char* title : {"Line", "Issue", "Year", "Month", "Page", "Author(s)", "Subject", "Title"})
            EXPECT_NE(text.find(title), std::string::npos) << title;
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of " + std::to_string(pages)), std::string::npos);
        std::size_t at = 0;
        while ((at = text.find("Title number ", at)) != std::string::npos) {
            // 13 is the length of "Title number ", which leaves at on the digits; stoul stops at
            // the space after them.
            at += 13;
            EXPECT_EQ(std::stoul(text.substr(at)), next);
            ++next;
        }
    }
    // One past the last title, so all 300 were seen.
    EXPECT_EQ(next, 301u);
}

// A print of more rows than its cells are kept laid out for (the later rows are laid out again to be
// painted) prints every row once, in the dataset's order, the pages as many as their count says.
TEST(PrintResult, ThousandsOfRowsArePrintedEachOnceInOrder) {
    TempWorkdir dir;
    const std::filesystem::path pdf = dir.file("long.pdf");
    const int pages = printRows(dir,
                                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                                "insert into r select i, i % 40, 1950 + i % 60, 'May', i, 'Author ' || (i % 7), "
                                "'Subject', 'Title number ' || i || ' of the list', null from n;",
                                pdf, "Every article (no criteria)");
    EXPECT_EQ(pageCount(pdf), pages);
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos);
    std::size_t next = 1;
    for (std::size_t at = 0; (at = text.find("Title number ", at)) != std::string::npos;) {
        at += 13;
        EXPECT_EQ(std::stoul(text.substr(at)), next);
        ++next;
    }
    EXPECT_EQ(next, 2501u);
}

// The short columns hold their widest values on one line, each ending before the next column
// starts: a word that cannot wrap is otherwise cut off at its column's edge.
TEST(PrintResult, TheWidestShortValuesStayInsideTheirColumns) {
    TempWorkdir dir;
    const std::filesystem::path pdf = dir.file("list.pdf");
    ASSERT_EQ(printRows(dir, "insert into r values (200000, 188.5, 'Issued', 'September', 1234, 'A', 'S', 'T', '');",
                        pdf, "Subject: S"),
              1);
    // Each word with where it starts and ends across the page.
    const QString boxes =
        QString::fromStdString(run("/usr/bin/pdftotext", {"-bbox", QString::fromStdString(pdf.string()), "-"}));
    // emplace keeps the first place of a repeated word, so "Page" stays the column title even
    // though the page number's text has the same word.
    std::map<std::string, std::pair<double, double>> words;
    // Captures the left edge, the right edge and the text of each word; the heights are not
    // needed.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        words.emplace(m.captured(3).toStdString(), std::pair{m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    const std::pair<const char*, const char*> valueAndNextTitle[] = {
        {"200000", "Issue"}, {"188.5", "Year"}, {"Issued", "Month"}, {"September", "Page"}, {"1234", "Author(s)"}};
    for (const auto& [value, next] : valueAndNextTitle) {
        SCOPED_TRACE(value);
        // Stops here if a word is missing, since operator[] would add it with edges of 0 and the
        // comparison would mean nothing.
        ASSERT_TRUE(words.count(value) && words.count(next));
        EXPECT_LT(words[value].second, words[next].first);
    }
}

// A cell of the print paints its text as drawText paints it, and takes the height that drawText
// measures: short texts and texts that wrap, accents and right-to-left words, in the print's fonts.
// A text whose lines fit its cell is painted whole, as drawText paints it; one that does not (a word
// wider than its column, more lines than a cell shows, line breaks, tabs) is cut at the cell's edges.
TEST(PrintResult, ACellPaintsItsTextAsDrawTextPaintsIt) {
    const struct {
        const char* text;
        bool fits;
    } cases[] = {
        {"200000", true},
        {"Ann O'Neil", true},
        {"A long title that wraps over lines of its narrow cell", true},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", true},
        {"\xC3\xBCmlaut Stra\xC3\x9F"
         "e",
         true},
        {"  leading blanks", true},
        {"trailing   ", true},
        {"a&b", true},
        {"", true},
        {"Supercalifragilisticexpialidocious_without_any_place_to_break", false},
        {"more lines than a cell holds: a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9 0 a b "
         "c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9",
         false},
        {"two\nlines", false},
        {"tab\there", false},
        {"x\ry", false},
    };
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    for (double points : {9.0, 13.0})
        for (bool bold : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << points << (bold ? " bold: " : ": ") << c.text);
                const QString text = QString::fromUtf8(c.text);
                QFont font;
                font.setPointSizeF(points);
                font.setBold(bold);
                QImage drawn(220, 260, QImage::Format_ARGB32), painted(220, 260, QImage::Format_ARGB32);
                const QFontMetricsF metrics(font, &drawn);
                const double limit = metrics.lineSpacing() * 6;
                // At a fraction of a pixel, as a cell's place on a page is.
                const QRectF cell(10.5, 20.25, 160, limit);
                drawn.fill(Qt::white);
                {
                    QPainter p(&drawn);
                    p.setFont(font);
                    if (!c.fits)
                        p.setClipRect(cell);
                    p.drawText(cell, flags, text);
                }
                const double measured =
                    std::min(metrics.boundingRect(QRectF(0, 0, cell.width(), limit), flags, text).height(), limit);
                for (bool keep : {true, false}) {
                    const jov::query::PrintedCell printed(text, font, &painted, cell.width(), limit, keep);
                    painted.fill(Qt::white);
                    QPainter p(&painted);
                    printed.paint(p, cell);
                    p.end();
                    EXPECT_TRUE(painted == drawn) << (keep ? "kept" : "laid out again");
                    // The row takes a line at least.
                    EXPECT_NEAR(std::max(printed.height(), metrics.lineSpacing()),
                                std::max(measured, metrics.lineSpacing()), 0.1);
                }
            }
}

#include "tests/common/not_a_file.h"

#include <QFontMetricsF>
#include <QPdfWriter>
#include <csignal>
#include <sys/resource.h>

namespace {

// The earlier file that a failed or cancelled print must leave whole.
const std::string earlierPdf = "%PDF-1.4 the earlier print, which must stay whole\n";

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// After an export and after a print the message line says how many and where to.
TEST_F(QueryWindowTest, ExportAndPrintSayWhatTheyDidAndWhereTo) {
    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("gaskell").string()), "CSV, UTF-8 (*.csv)"});
    win->Btn_ExportClick();
    EXPECT_EQ(errors(), "");
    EXPECT_TRUE(win->E_messages->isVisible());
    // The whole path where it fits beside Close, else the file's name; the hint has the whole path.
    auto told = [&](const std::string& what, const std::filesystem::path& file) {
        const std::string shown = win->E_messages->text().toStdString();
        EXPECT_TRUE(shown == what + file.string() || shown == what + "\u2026/" + file.filename().string()) << shown;
        EXPECT_EQ(win->E_messages->toolTip().toStdString(), what + file.string());
        EXPECT_FALSE(win->E_messages->geometry().intersects(win->Btn_Close->geometry()));
    };
    told("10 rows exported to ", dir.file("gaskell.csv"));

    desktop.printDialog = printToPdf(dir.file("JOV query results.pdf"));
    win->MI_PrintClick();
    EXPECT_EQ(errors(), "");
    told("1 page printed to ", dir.file("JOV query results.pdf"));

    // One row is a row; a path too long for the line gives the file's name, the whole path in the hint.
    enterCriteria();
    win->E_line->setText("4");
    run();
    ASSERT_EQ(count(), "1");
    EXPECT_FALSE(win->E_messages->isVisible()) << "a query takes the message away";
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 12; ++i)
        deep /= "a folder with a long name";
    std::filesystem::create_directories(deep);
    desktop.saveAnswers.push_back({QString::fromStdString((deep / "gaskell.xlsx").string()), ""});
    win->MI_ExportClick();
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(win->E_messages->text(), "1 row exported to \u2026/gaskell.xlsx");
    EXPECT_EQ(win->E_messages->toolTip().toStdString(), "1 row exported to " + (deep / "gaskell.xlsx").string());
    EXPECT_LE(win->E_messages->geometry().right(), win->content()->width());
    EXPECT_FALSE(win->E_messages->geometry().intersects(win->Btn_Close->geometry()));
}

// The print tells its progress, and Cancel leaves no file: an earlier one stays whole.
TEST_F(QueryWindowTest, ACancelledPrintLeavesNoFileAndAnEarlierOneWhole) {
    execSql(db(), "with recursive n(i) as (select 11 union all select i + 1 from n where i < 1500) "
                  "insert into jov_idx select i, i, i % 300, 1990, 'May', 1, 1, 1, 'k', 'Title ' || i, null from n");
    enterCriteria();
    run();
    ASSERT_EQ(count(), "1500");
    const std::filesystem::path pdf = dir.file("cancelled.pdf");
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
        if (earlier)
            writeFile(pdf, earlierPdf);
        const auto before = namesIn(dir.path());
        std::vector<std::int64_t> told;
        desktop.progressLabels.clear();
        desktop.cancelProgress = [&](const QString&, std::int64_t done, std::int64_t total) {
            told.push_back(done);
            EXPECT_EQ(total, 3000);
            return done > 1500; // once the rows are measured, while they are painted
        };
        desktop.printDialog = printToPdf(pdf);
        win->MI_PrintClick();
        EXPECT_EQ(errors(), "");
        EXPECT_EQ(desktop.progressLabels, QStringList{"Printing the results\u2026"});
        EXPECT_EQ(desktop.progressOpen, 0);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), 0);
        EXPECT_GT(told.back(), 1500);
        EXPECT_LT(told.back(), 3000);
        EXPECT_GT(told.size(), 5u) << "told while the rows are measured, then while they are painted";
        EXPECT_EQ(namesIn(dir.path()), before);
        EXPECT_EQ(std::filesystem::exists(pdf), earlier);
        if (earlier) {
            EXPECT_EQ(readFile(pdf), earlierPdf);
        }
        EXPECT_FALSE(win->E_messages->isVisible()) << "nothing was printed";
    }
    // Not cancelled, it is told up to its end.
    desktop.cancelProgress = [](const QString&, std::int64_t done, std::int64_t total) {
        EXPECT_LE(done, total);
        return false;
    };
    win->MI_PrintClick();
    EXPECT_EQ(errors(), "");
    EXPECT_GT(pageCount(pdf), 10);
}

// A print that cannot be written (a full disk; a file-size limit stops a write as a full disk does)
// says so with the system's reason and leaves no partial file: an earlier one stays whole.
TEST_F(QueryWindowTest, APrintThatCannotBeWrittenSaysWhyAndLeavesNoPartialFile) {
    execSql(db(), "with recursive n(i) as (select 11 union all select i + 1 from n where i < 1500) "
                  "insert into jov_idx select i, i, i % 300, 1990, 'May', 1, 1, 1, 'k', 'Title ' || i, null from n");
    enterCriteria();
    run();
    const std::filesystem::path pdf = dir.file("full.pdf");
    writeFile(pdf, earlierPdf);
    const auto before = namesIn(dir.path());
    desktop.printDialog = printToPdf(pdf);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 32 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    win->MI_PrintClick();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(errors(), "The results could not be printed to \"" + pdf.string() +
                            "\": the file could not be written: File too large.");
    EXPECT_EQ(readFile(pdf), earlierPdf);
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_FALSE(win->E_messages->isVisible());
}

// "Print to PDF" into a name that a device holds, through a link or not, is refused; the device stays.
TEST_F(QueryWindowTest, APrintToANameThatIsNoFileIsRefused) {
    const std::string reason = makeNotAFile(dir.file("node"));
    std::filesystem::create_symlink(dir.file("node"), dir.file("tofull.pdf"));
    std::filesystem::create_symlink(dir.file("loop.pdf"), dir.file("loop.pdf"));
    for (const auto& [name, why] : {std::pair{"tofull.pdf", reason}, {"loop.pdf", "is a link that leads nowhere"}}) {
        desktop.errors.clear();
        desktop.printDialog = printToPdf(dir.file(name));
        win->MI_PrintClick();
        EXPECT_EQ(errors(), "The results could not be printed to \"" + dir.file(name).string() + "\": " + name + " " +
                                why + "; choose another name.");
    }
    EXPECT_TRUE(stillNotAFile(dir.file("node")));
}

// Each column title fits its column, the short "Page" too, on every paper and at the print's font.
TEST(PrintResult, EveryColumnFitsItsTitle) {
    TempWorkdir dir;
    for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::A5, QPageSize::Letter})
        for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
            for (const int dpi : {72, 300, 1200}) {
                QPdfWriter pdf(QString::fromStdString(dir.file("w.pdf").string()));
                pdf.setPageSize(QPageSize(size));
                pdf.setPageOrientation(orientation);
                pdf.setResolution(dpi);
                QFont bold = QGuiApplication::font();
                bold.setPointSizeF(9);
                bold.setBold(true);
                const QFontMetricsF metrics(bold, &pdf);
                const double padding = QFontMetricsF(QGuiApplication::font(), &pdf).height() * 0.2;
                const std::vector<double> widths = jov::query::printedColumnWidths(pdf.width(), metrics, padding);
                ASSERT_EQ(widths.size(), 8u);
                double total = 0;
                int c = 0;
                for (const char* title : {"Line", "Issue", "Year", "Month", "Page", "Author(s)", "Subject", "Title"}) {
                    SCOPED_TRACE(std::string(title) + " at " + std::to_string(dpi) + " dpi");
                    EXPECT_GE(widths[c] - 2 * padding, metrics.horizontalAdvance(QString::fromLatin1(title)));
                    total += widths[c++];
                }
                EXPECT_LE(total, pdf.width() + 0.5);
            }
}

#include "shell/paths.h"
#include "tests/common/unwritable.h"

#include <QFile>

// A working folder whose name is no UTF-8: a bare name, or the folder as the toolkit's dialog saw it,
// is the file in that folder; a file that cannot be written there is reported.
TEST_F(QueryWindowTest, AnExportInAFolderWhoseNameIsNoUtf8GoesThereOrSaysWhyNot) {
    const std::filesystem::path latin = dir.file("caf\xe9");
    std::filesystem::create_directory(latin);
    std::filesystem::current_path(latin);
    const QString seen = QFile::decodeName(QByteArray::fromStdString(latin.native()));
    desktop.saveAnswers.push_back({"r", "CSV, UTF-8 (*.csv)"});
    desktop.saveAnswers.push_back({seen + "/q.xlsx", ""});
    win->Btn_ExportClick();
    win->Btn_ExportClick();
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(desktop.saveDialogCaptions.size(), 2);
    EXPECT_EQ(firstFields(readFile(latin / "r.csv")).size(), 11u);
    EXPECT_TRUE(std::filesystem::exists(latin / "q.xlsx"));
    EXPECT_EQ(jov::toPath(win->E_messages->toolTip()).native(), "10 rows exported to " + (latin / "q.xlsx").native());

    desktop.printDialog = [](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("p.pdf");
        return true;
    };
    win->MI_PrintClick();
    EXPECT_EQ(errors(), "");
    EXPECT_TRUE(std::filesystem::exists(latin / "p.pdf"));
    EXPECT_EQ(pageCount("p.pdf"), 1) << "read by its name in the working folder";

    {
        Unwritable locked(latin);
        ASSERT_TRUE(locked.made()) << locked.why();
        desktop.saveAnswers.push_back({"w", "CSV, UTF-8 (*.csv)"});
        win->Btn_ExportClick();
    }
    EXPECT_FALSE(std::filesystem::exists(latin / "w.csv"));
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(jov::toPath(desktop.errors[0])
                  .native()
                  .rfind("The results could not be exported to \"" + (latin / "w.csv").native() + "\": ", 0),
              0u)
        << errors();
    std::filesystem::current_path(dir.path());
}
