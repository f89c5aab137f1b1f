// The import window's workbook: a dialog cancelled at the showing, another workbook chosen with
// "Choose &workbook…" or dropped onto the window, and what the message line says after a run and an
// undo, also with the file locked by another program.
#include "tests/common/window_fixture.h"

#include "dbui/db_grid.h"
#include "import/import_record.h"
#include "import/import_statements.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

using namespace jov::test;

namespace {

class ChooseTest : public ImportWindowTest {
protected:
    int gridRows() const { return win->DBG_jov_idx_import->model()->rowCount(); }
    std::string message() const { return win->L_message->text().toStdString(); }

    // Drags the files over the grid and drops them there, as a file manager does; returns whether
    // the window took the drop.
    bool drop(const QStringList& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << (f.startsWith("http") ? QUrl(f) : QUrl::fromLocalFile(f));
        mime.setUrls(urls);
        QWidget* target = win->DBG_jov_idx_import->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
};

// Cancelling the dialog, which a user does just to reach "&Undo last import", shows the window with
// no rows, says why, and keeps the undo.
TEST_F(ChooseTest, ACancelledDialogShowsTheWindowWithoutRowsAndKeepsTheUndo) {
    showWith(fixture("import_new_issues.xls"));
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    hideWindow();
    writeFile("JOV_Indexes.ini", "");
    jov::saveFontSettings("DejaVu Serif", "15");

    showWith("");
    std::filesystem::remove(jov::toPath(jov::settingsFilePath()));
    EXPECT_TRUE(desktop.errors.isEmpty()) << "no error box: " << errors();
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(message(), "No workbook chosen");
    EXPECT_EQ(gridRows(), 0) << "the preview is emptied";
    EXPECT_EQ(win->E_cvs_index_rows->text(), "");
    EXPECT_EQ(readFile(dir.file("fromExcel_JOV2CSV.csv")), "");
    EXPECT_FALSE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->Btn_analyze->toolTip().toStdString(), Tjov_import_dbf::noWorkbookHint);
    EXPECT_EQ(win->L_run_summary->text(), "");
    EXPECT_EQ(win->LV_new_names->model()->rowCount(), 0);
    EXPECT_EQ(win->E_jov_last_issue->text(), "189") << "the last issue is read as at every showing";
    EXPECT_EQ(win->font().pointSize(), 15) << "the settings are applied";

    ASSERT_TRUE(win->Btn_undo_import->isEnabled());
    desktop.confirmAnswers.push_back(true);
    QTest::mouseClick(win->Btn_undo_import, Qt::LeftButton);
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), "2");
    EXPECT_EQ(win->E_jov_last_issue->text(), "188");
    EXPECT_EQ(message(), "Removed 2 index lines, 3 authors, 3 subjects of the import of " +
                             jov::import::shownTime(scalarText(db(), "select time from jovapp_import")) + ".");
}

// "Choose &workbook…" asks again; a workbook chosen there is previewed, and a dialog cancelled there
// leaves the window as it was.
TEST_F(ChooseTest, ChooseWorkbookAsksAgainAndACancelThereKeepsThePreview) {
    showWith("");
    ASSERT_EQ(gridRows(), 0);
    desktop.fileAnswers.push_back(QString::fromStdString(fixture("import_bad_issue.xls")));
    QTest::mouseClick(win->Btn_choose_workbook, Qt::LeftButton);
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 2);
    EXPECT_EQ(desktop.fileDialogFilters[1], desktop.fileDialogFilters[0]) << "the same filters";
    EXPECT_EQ(gridRows(), 3);
    EXPECT_EQ(win->E_cvs_index_rows->text(), "4");
    EXPECT_EQ(message(), "");
    EXPECT_TRUE(win->Btn_analyze->isEnabled());
    EXPECT_FALSE(win->L_run_summary->text().isEmpty());

    // From the keyboard: Alt+W.
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    desktop.fileAnswers.push_back(QString::fromStdString(fixture("import_new_issues.xls")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
    // The button shows itself pressed for a moment before it clicks.
    QTRY_COMPARE(desktop.fileDialogCaptions.size(), 3);
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 3);
    EXPECT_EQ(gridRows(), 9);

    desktop.fileAnswers.push_back(QString());
    QTest::mouseClick(win->Btn_choose_workbook, Qt::LeftButton);
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 4);
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(gridRows(), 9) << "kept";
    EXPECT_TRUE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->FILE2IMPORT.toStdString(), fixture("import_new_issues.xls"));
}

TEST_F(ChooseTest, AWorkbookDroppedOntoTheWindowIsChosen) {
    showWith("");
    EXPECT_TRUE(drop({QString::fromStdString(fixture("import_new_issues.xls"))}));
    EXPECT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(desktop.fileDialogCaptions.size(), 1) << "no dialog";
    EXPECT_EQ(gridRows(), 9);
    EXPECT_EQ(win->E_cvs_index_rows->text(), "10");
    EXPECT_TRUE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->FILE2IMPORT.toStdString(), fixture("import_new_issues.xls"));

    // Two files at once, or an address that is not a file, are not taken.
    EXPECT_FALSE(drop({QString::fromStdString(fixture("import_bad_issue.xls")),
                       QString::fromStdString(fixture("import_new_issues.xls"))}));
    EXPECT_FALSE(drop({"https://example.org/index.xls"}));
    EXPECT_EQ(gridRows(), 9);

    // A file that is no workbook is refused as the dialog's choice is: the error is shown, and no
    // run is offered for the rows still on show.
    writeFile(dir.file("notes.xls"), std::string("\x01\x02 not a workbook\0", 18));
    EXPECT_TRUE(drop({QString::fromStdString(dir.file("notes.xls").string())}));
    EXPECT_EQ(desktop.errors.size(), 1);
    EXPECT_FALSE(win->Btn_analyze->isEnabled());
    EXPECT_EQ(win->Btn_analyze->toolTip().toStdString(), Tjov_import_dbf::importNotReadyHint);
}

TEST_F(ChooseTest, AfterARunTheMessageLineSaysWhatItAddedAndTheLastIssueFollows) {
    showWith(fixture("import_new_issues.xls"));
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    EXPECT_EQ(message(), "Added 2 index lines for issues 188.5 and 189, 3 authors, 3 subjects.");
    EXPECT_EQ(win->E_jov_last_issue->text(), "189");
    // The summary follows the new threshold, once.
    const int runs = win->predictionRuns();
    QTest::qWait(50);
    EXPECT_EQ(win->predictionRuns(), runs + 1);
    EXPECT_TRUE(win->L_run_summary->text().startsWith("The run will add 0 index lines"))
        << win->L_run_summary->text().toStdString();

    // A second run adds nothing, and says so.
    run();
    EXPECT_EQ(message(), "Added 0 index lines, 0 authors, 0 subjects.");
}

// With the file locked by another program, the run and the undo each say so once, the message line
// says that nothing was added or removed, and the preview with its edits stays.
TEST_F(ChooseTest, UnderAnotherProgramsLockTheRunAndTheUndoChangeNothing) {
    showWith(fixture("import_new_issues.xls"));
    run();
    ASSERT_TRUE(desktop.errors.isEmpty()) << errors();
    win->SdfDS_import.setRecNo(6);
    win->SdfDS_import.edit();
    win->SdfDS_import.setText(jov::import::Author, "Typed Writer");
    win->SdfDS_import.post();
    setThreshold("188");
    const std::string lines = scalarText(db(), "select count(*) from jov_idx");
    {
        FileLock lock(db());
        run();
        ASSERT_EQ(desktop.errors.size(), 1) << errors();
        EXPECT_EQ(message(), "Nothing was added to the index.");
        desktop.errors.clear();
        desktop.confirmAnswers.push_back(true);
        QTest::mouseClick(win->Btn_undo_import, Qt::LeftButton);
        ASSERT_EQ(desktop.errors.size(), 1) << errors();
        EXPECT_EQ(message(), "Nothing was removed from the index.");
    }
    EXPECT_EQ(scalarText(db(), "select count(*) from jov_idx"), lines);
    EXPECT_EQ(std::string(win->SdfDS_import.text(6, jov::import::Author)), "Typed Writer") << "the edit stays";
    EXPECT_TRUE(win->Btn_undo_import->isEnabled());
}

} // namespace
