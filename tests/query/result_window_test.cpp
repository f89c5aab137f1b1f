// The query window's export and print, driven as a user drives them: the save dialog and the print
// dialog answered through the recording desktop, the files read back by independent readers.

#include "tests/common/window_fixture.h"

#include "db/table_dataset.h"
#include "dbui/db_grid.h"
#include "query/result_export.h"
#include "query/result_print.h"

#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <map>
#include <string>

using namespace jov::test;

namespace {

std::string run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

int pageCount(const std::filesystem::path& pdf) {
    const QString info = QString::fromStdString(run("/usr/bin/pdfinfo", {QString::fromStdString(pdf.string())}));
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text of one page (from 1), or of the whole file, each printed row on a line of its own.
std::string pdfText(const std::filesystem::path& pdf, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << QString::fromStdString(pdf.string()) << "-";
    return run("/usr/bin/pdftotext", args);
}

// "Print to PDF" chosen in the print dialog, to file.
std::function<bool(QPrinter&)> printToPdf(const std::filesystem::path& file) {
    return [file](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        return true;
    };
}

// The first column of the CSV file, line by line: the lines in the order written.
std::vector<std::string> firstFields(const std::string& csv) {
    std::vector<std::string> fields;
    for (const std::string& line : crlfLines(csv.substr(3)))
        if (!line.empty())
            fields.push_back(line.substr(0, line.find(',')));
    return fields;
}

// The rows that rowsSql inserts into a table of the view's columns, printed to pdf under heading;
// the number of pages printed.
int printRows(const TempWorkdir& dir, const char* rowsSql, const std::filesystem::path& pdf, const char* heading) {
    const auto db = dir.file("JOV_idx.db");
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
    win->Btn_BrowseClick();
    EXPECT_TRUE(win->Btn_Export->isVisible());
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Browse->geometry()));
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Close->geometry()));
    win->Btn_BrowseClick();
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Browse->geometry()));
    EXPECT_FALSE(win->Btn_Export->geometry().intersects(win->Btn_Close->geometry()));

    enterCriteria();
    EXPECT_FALSE(offered());
    win->E_author_name->setText("nobody of that name");
    run();
    EXPECT_EQ(win->E_messages->text(), "No records found obeying Your conditions.");
    EXPECT_FALSE(offered());
    win->E_author_name->setText("Ann");
    run();
    EXPECT_TRUE(offered());

    // Closed, nothing is asked.
    enterCriteria();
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

    desktop.saveAnswers.push_back({QString::fromStdString(dir.file("clocks").string()), "CSV, UTF-8 (*.csv)"});
    QTest::mouseClick(win->Btn_Export, Qt::LeftButton);
    ASSERT_EQ(desktop.saveDialogFilters, QStringList{"Excel workbook (*.xlsx);;CSV, UTF-8 (*.csv)"});
    EXPECT_EQ(errors(), "");
    const std::string csv = readFile(dir.file("clocks.csv"));
    EXPECT_EQ(firstFields(csv), (std::vector<std::string>{"line", "2", "5", "7", "8", "10"}));
    EXPECT_EQ(crlfLines(csv.substr(3))[0],
              "line,issue,year,month,page,author_name,subject,key_word,article_title,notes");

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
    const int author = 4;
    const QPoint title(header->sectionViewportPosition(author) + header->sectionSize(author) / 2, header->height() / 2);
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
                            "\": a folder of that name is in the way.");
}

TEST_F(QueryWindowTest, PrintsTheResultToPdfUnderAHeadingOfItsCriteriaAndOperator) {
    enterCriteria();
    win->Btn_SB_or_andClick();
    win->E_author_name->setText("Ann");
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
    std::size_t next = 1;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = pdfText(pdf, page);
        EXPECT_EQ(text.find("Author(s): Author") != std::string::npos, page == 1);
        for (const char* title : {"Line", "Issue", "Year", "Month", "Page", "Author(s)", "Subject", "Title"})
            EXPECT_NE(text.find(title), std::string::npos) << title;
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of " + std::to_string(pages)), std::string::npos);
        std::size_t at = 0;
        while ((at = text.find("Title number ", at)) != std::string::npos) {
            at += 13;
            EXPECT_EQ(std::stoul(text.substr(at)), next);
            ++next;
        }
    }
    EXPECT_EQ(next, 301u);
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
    std::map<std::string, std::pair<double, double>> words;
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
        ASSERT_TRUE(words.count(value) && words.count(next));
        EXPECT_LT(words[value].second, words[next].first);
    }
}
