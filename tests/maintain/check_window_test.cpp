// The window "Check the index" as a user drives it: "Run the checks" lists what the checks find,
// "&Edit…" opens the right line, author or subject, "Not a mistake" survives a restart and lapses
// when the values change, the findings are copied, exported and printed as a query's result is, a
// cancelled run keeps the list before it, a locked file is told and loses nothing, and the window
// fits the screen at every font without sideways scrolling; on our schema and on a hand-made file.

#include "dbui/db_grid.h"
#include "maintain/check_marks.h"
#include "maintain/frm_check.h"
#include "query/result_export.h"
#include "query/result_output.h"
#include "shell/rows_output.h"
#include "shell/window_links.h"
#include "tests/common/window_fixture.h"
#include "tests/maintain/slip_index.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>

namespace jov::test {
namespace {

using maintain::CheckId;

class CheckWindowTest : public MaintainTest, public ::testing::WithParamInterface<bool> {
protected:
    void makeDatabase() override {
        if (GetParam())
            makeHandMadeTables(db());
        else
            createIndexDatabase(db());
        fillDatabase(db());
    }
    void fillDatabase(const std::filesystem::path& file) override {
        execSql(file, std::string(maintain::cleanIndex) + maintain::slips);
    }
    void createWindows() override {
        MaintainTest::createWindows();
        // The ways start-up wires: the rows shown in their windows, the export and print of the query.
        setShowRows([this](const RowsToShow& rows) {
            using By = RowsToShow::By;
            switch (rows.by) {
            case By::AuthorKey:
                return authors->showRow(rows.value);
            case By::SubjectKey:
                return subjects->showRow(rows.value);
            case By::LineKey:
                return jov_idx->showLines("pk_jov_idx", rows.value);
            case By::LineNumber:
                return jov_idx->showLines("line", rows.value);
            default:
                FAIL() << "not asked for by the check";
            }
        });
        setRowsOutput(query::exportWithDialog, query::printWithDialog);
        makeCheck();
    }
    void destroyWindows() override {
        check.reset();
        setShowRows(nullptr);
        setRowsOutput(nullptr, nullptr);
        MaintainTest::destroyWindows();
    }
    // The window as start-up makes it, shown from the menu.
    void makeCheck() {
        check = std::make_unique<Tcheck>(main.get());
        check->FormCreate();
        check->showWindow();
    }
    void run() { check->Btn_Run->click(); }
    // The row of the first finding of a check.
    int rowOf(CheckId id) const {
        const auto& all = check->findings();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].check == id)
                return static_cast<int>(i);
        return -1;
    }
    bool listed(CheckId id) const { return rowOf(id) >= 0; }
    std::string lineKeys() const {
        std::string out;
        const TableDataset& ds = jov_idx->Sqlite3DS_jov_idx;
        for (int r = 0; r < ds.recordCount(); ++r)
            out += (r ? "|" : "") + displayText(ds.value(r, ds.fieldIndex("pk_jov_idx")));
        return out;
    }
    std::string status() const { return check->L_status->text().toStdString(); }

    std::unique_ptr<Tcheck> check;
};

TEST_P(CheckWindowTest, OpensNothingUntilRunThenListsEveryFinding) {
    EXPECT_EQ(check->windowTitle(), "Check the index");
    EXPECT_EQ(check->objectName(), "check");
    EXPECT_FALSE(check->hasRun());
    EXPECT_EQ(check->DBG_findings->model()->rowCount(), 0);
    EXPECT_FALSE(check->Btn_Edit->isEnabled());
    EXPECT_FALSE(check->Btn_Export->isEnabled());
    run();
    EXPECT_EQ(errors(), "");
    ASSERT_EQ(check->DBG_findings->model()->rowCount(), 21);
    EXPECT_EQ(check->DBG_findings->model()->data(check->DBG_findings->model()->index(0, 0)).toString(),
              "Line number repeated");
    EXPECT_EQ(check->DBG_findings->model()->data(check->DBG_findings->model()->index(20, 3)).toString(),
              "page 2: lines 41, 42");
    EXPECT_TRUE(check->Btn_Edit->isEnabled());
    EXPECT_TRUE(check->Btn_Export->isEnabled());
    EXPECT_EQ(status().substr(0, 12), "21 findings ");
    // The progress names the step that runs.
    ASSERT_FALSE(desktop.progressLabels.isEmpty());
    EXPECT_EQ(desktop.progressLabels.front(), "Checking the index: Line numbers (1 of 8)\u2026");
}

TEST_P(CheckWindowTest, EditOpensTheRightLineAuthorOrSubject) {
    run();
    const struct {
        CheckId check;
        std::string keys; // the index lines shown; empty for an author or subject
    } cases[] = {
        {CheckId::LineRepeated, "40|97"},  {CheckId::LineGap, "59"},      {CheckId::IssueFarAbove, "96"},
        {CheckId::IssueMissing, "95"},     {CheckId::YearDown, "49"},     {CheckId::PageNotWhole, "36"},
        {CheckId::AuthorCodeUnknown, "3"}, {CheckId::TitleRepeated, "2"}, {CheckId::PageShared, "41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(maintain::indexCheck(c.check).name.data());
        check->selectRows({rowOf(c.check)});
        check->Btn_Edit->click();
        EXPECT_TRUE(jov_idx->isVisible());
        EXPECT_EQ(lineKeys(), c.keys);
    }
    check->selectRows({rowOf(CheckId::AuthorUnused)});
    check->Btn_Edit->click();
    EXPECT_TRUE(authors->isVisible());
    EXPECT_EQ(authors->keyEdit->text().toStdString(), "5");
    check->selectRows({rowOf(CheckId::SubjectUnused)});
    check->Btn_Edit->click();
    EXPECT_TRUE(subjects->isVisible());
    EXPECT_EQ(subjects->keyEdit->text().toStdString(), "4");
    // Enter in the list opens the finding as the button does.
    check->selectRows({rowOf(CheckId::MonthUnknown)});
    check->DBG_findings->setFocus();
    QTest::keyClick(check->DBG_findings, Qt::Key_Return);
    EXPECT_EQ(lineKeys(), "12");
    EXPECT_EQ(errors(), "");
}

TEST_P(CheckWindowTest, NotAMistakeSurvivesARestartAndLapsesWhenTheValuesChange) {
    run();
    check->selectRows({rowOf(CheckId::TitleRepeated), rowOf(CheckId::YearMixed)});
    check->Btn_NotAMistake->click();
    EXPECT_EQ(errors(), "");
    EXPECT_FALSE(listed(CheckId::TitleRepeated));
    EXPECT_FALSE(listed(CheckId::YearMixed));
    EXPECT_EQ(check->findings().size(), 19u);

    // A restart: the window made anew over the same file.
    check.reset();
    makeCheck();
    run();
    EXPECT_EQ(check->findings().size(), 19u);
    EXPECT_FALSE(listed(CheckId::TitleRepeated));
    EXPECT_NE(status().find("2 findings marked \"Not a mistake\" are not listed."), std::string::npos) << status();

    // The line of the other year is given another: the year it names is another, and it is listed again.
    execSql(db(), "update jov_idx set year = 1992 where pk_jov_idx = 20");
    run();
    ASSERT_TRUE(listed(CheckId::YearMixed));
    EXPECT_FALSE(listed(CheckId::TitleRepeated));
    EXPECT_EQ(check->findings()[static_cast<std::size_t>(rowOf(CheckId::YearMixed))].values, "1992 (issue: 1990)");
}

TEST_P(CheckWindowTest, ALockedFileIsToldAndTheFindingsStay) {
    run();
    {
        FileLock lock(db());
        // The checks only read: they run while another program holds the file.
        run();
        EXPECT_EQ(errors(), "");
        check->selectRows({rowOf(CheckId::AuthorUnused)});
        check->Btn_NotAMistake->click();
        EXPECT_NE(errors().find("could not be marked \"Not a mistake\", and stay listed"), std::string::npos)
            << errors();
        EXPECT_TRUE(listed(CheckId::AuthorUnused));
        EXPECT_EQ(check->findings().size(), 21u);
    }
    desktop.errors.clear();
    check->selectRows({rowOf(CheckId::AuthorUnused)});
    check->Btn_NotAMistake->click();
    EXPECT_EQ(errors(), "");
    EXPECT_FALSE(listed(CheckId::AuthorUnused));
}

TEST_P(CheckWindowTest, ACancelledRunKeepsTheListBeforeIt) {
    desktop.cancelProgress = [](const QString&, std::int64_t, std::int64_t) { return true; };
    run();
    EXPECT_EQ(check->findings().size(), 0u);
    EXPECT_FALSE(check->hasRun());
    EXPECT_NE(status().find("cancelled"), std::string::npos) << status();
    desktop.cancelProgress = nullptr;
    run();
    ASSERT_EQ(check->findings().size(), 21u);
    execSql(db(), "delete from authors where pk_authors = 5");
    desktop.cancelProgress = [](const QString&, std::int64_t, std::int64_t) { return true; };
    run();
    EXPECT_EQ(check->findings().size(), 21u) << "the list of the run before stays";
    EXPECT_NE(status().find("the run before"), std::string::npos) << status();
    EXPECT_EQ(errors(), "");
}

TEST_P(CheckWindowTest, AFileThatCannotBeReadIsToldByName) {
    std::filesystem::remove(db());
    run();
    EXPECT_NE(errors().find(db().string()), std::string::npos) << errors();
    EXPECT_FALSE(check->hasRun());
    EXPECT_FALSE(std::filesystem::exists(db())) << "the checks make no file";
}

TEST_P(CheckWindowTest, TheFindingsAreCopiedExportedAndPrinted) {
    run();
    check->selectRows({0, 2});
    check->Btn_Copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Check\tLine\tIssue\tValues\tWhy\n"
              "Line number repeated\t40\t5\t40 (2 lines)\t2 index lines have this line number (pk_jov_idx 40, 97)\n"
              "Issue far above the lines before\t96\t23\t23\tmore than 10 above 12, the highest issue of the lines "
              "before it\n");

    const std::filesystem::path csv = dir.file("findings.csv");
    desktop.saveAnswers.push_back({QString::fromStdString(csv.string()), QString::fromUtf8(query::csvFilter.data())});
    check->Btn_Export->click();
    EXPECT_EQ(errors(), "");
    const std::vector<std::string> lines = crlfLines(readFile(csv));
    ASSERT_GE(lines.size(), 22u);
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF"
                        "Check,Line,Issue,Values,Why");
    EXPECT_EQ(lines[2], "Line numbers missing,59,8,60,\"no line has this number, between 59 and 61\"");
    EXPECT_EQ(desktop.saveDialogCaptions.back(), "Export findings");
    EXPECT_EQ(status(), "21 rows exported to " + csv.string());

    const std::filesystem::path pdf = dir.file("findings.pdf");
    desktop.printDialog = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    check->Btn_Print->click();
    EXPECT_EQ(errors(), "");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    QProcess text;
    text.start("/usr/bin/pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(text.waitForFinished());
    const std::string printed = text.readAllStandardOutput().toStdString();
    for (const char* shown : {"Jovabench index", "Check of the index", "Issues missing", "Double blank",
                              "\"see\\tpage 4\"", "Values", "Why"})
        EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;
    EXPECT_EQ(status(), "1 page printed to " + pdf.string());
}

TEST_P(CheckWindowTest, AChangeToTheWholeFileRunsTheChecksAgain) {
    // Before any run, a change reads nothing.
    check->fileChanged();
    QApplication::processEvents();
    EXPECT_FALSE(check->hasRun());
    run();
    ASSERT_TRUE(listed(CheckId::AuthorUnused));
    execSql(db(), "delete from authors where pk_authors = 5");
    check->fileChanged();
    QApplication::processEvents();
    EXPECT_FALSE(listed(CheckId::AuthorUnused)) << "on view, at once";
    check->hide();
    execSql(db(), "delete from subjects where pk_subjects = 4");
    check->fileChanged();
    QApplication::processEvents();
    EXPECT_TRUE(listed(CheckId::SubjectUnused)) << "hidden, nothing is read";
    check->showWindow();
    QApplication::processEvents();
    EXPECT_FALSE(listed(CheckId::SubjectUnused)) << "at the next showing";
    EXPECT_EQ(errors(), "");
}

TEST_P(CheckWindowTest, FitsTheScreenAtEveryFontWithoutSidewaysScrolling) {
    run();
    for (const QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768)})
        for (const int size : {8, 9, 14, 20, 24}) {
            SCOPED_TRACE(std::to_string(screen.width()) + " at " + std::to_string(size));
            desktop.available = screen;
            check->hide();
            check->setFont(QFont(QStringLiteral("DejaVu Sans"), size));
            check->showWindow();
            QApplication::processEvents();
            EXPECT_TRUE(screen.contains(check->geometry()));
            auto* scroll = check->findChild<QScrollArea*>(QStringLiteral("contentScroll"));
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the window scrolls sideways";
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the window scrolls at a font of 24 or less";
            EXPECT_EQ(check->DBG_findings->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
            for (QPushButton* b : {check->Btn_Run, check->Btn_Edit, check->Btn_NotAMistake, check->Btn_Copy,
                                   check->Btn_Export, check->Btn_Print, check->Btn_Close}) {
                const QRect shown(b->mapTo(check.get(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(check->rect().contains(shown)) << b->objectName().toStdString();
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
            }
            int columns = 0;
            for (int c = 0; c < check->DBG_findings->horizontalHeader()->count(); ++c)
                columns += check->DBG_findings->columnWidth(c);
            EXPECT_LE(columns, check->DBG_findings->viewport()->width());
        }
}

// The window system may answer the size that the window asked for before it knew the frame only
// after it has told the frame, the window then reaching past the bottom of the screen: the window is
// laid out again inside the screen, its buttons on view.
TEST_P(CheckWindowTest, AWindowGrownPastTheScreenAfterItsFrameIsKnownIsLaidOutInsideIt) {
    desktop.available = QRect(0, 0, 1024, 768);
    check->hide();
    check->setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    check->showWindow();
    QApplication::processEvents();
    ASSERT_TRUE(desktop.available.contains(check->frameGeometry()));
    ASSERT_NE(check->frameGeometry(), check->geometry()) << "the window has a frame";
    check->resize(desktop.available.size());
    QApplication::processEvents();
    EXPECT_TRUE(desktop.available.contains(check->frameGeometry()));
    const QRect close(check->Btn_Close->mapTo(check.get(), QPoint(0, 0)), check->Btn_Close->size());
    EXPECT_TRUE(check->rect().contains(close));
}

TEST_P(CheckWindowTest, WorksFromTheKeyboard) {
    check->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(check.get()));
    auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };
    press(Qt::Key_F5);
    ASSERT_EQ(check->findings().size(), 21u);
    // Alt+F to the list, down to the third finding, Enter: its line in the index entry window.
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), check->DBG_findings);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_TRUE(jov_idx->isVisible());
    EXPECT_EQ(lineKeys(), "96");
    // Tab from the list reaches the buttons in their order; Space presses "Not a mistake".
    check->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(check.get()));
    check->DBG_findings->setFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), check->Btn_Edit);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), check->Btn_NotAMistake);
    press(Qt::Key_Space);
    EXPECT_FALSE(listed(CheckId::IssueFarAbove));
    EXPECT_EQ(check->findings().size(), 20u);
    // Ctrl+A and Ctrl+C in the list copy every finding under the title line.
    check->DBG_findings->setFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 21);
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(BothFiles, CheckWindowTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "HandMade" : "OurSchema"; });

} // namespace
} // namespace jov::test
