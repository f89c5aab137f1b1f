// Message boxes fit on the screen: the start of a long text, the whole of it in the details. They,
// and the dialog that asks for a new index's folder, take the application font of the settings file.
#include "db/schema.h"
#include "db/table_dataset.h"
#include "shell/desktop.h"
#include "shell/folder_dialog.h"
#include "shell/message_box.h"
#include "shell/settings.h"
#include "shell/window_font.h"
#include "tests/common/temp_workdir.h"
#include "tests/shell/settings_file_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

TEST(MessageBoxText, ShowsTheStartAndKeepsTheWholeForTheDetails) {
    // `shortened` tells whether the text breaks one of the limits and must be cut.
    struct Case {
        const char* what;
        QString text;
        bool shortened;
    };
    QStringList thirteen;
    for (int i = 1; i <= 13; ++i)
        thirteen << QString("line %1").arg(i);
    // The cases stand in pairs around a limit: 12 lines pass and 13 are cut, 200 characters in a
    // line pass and 201 are cut.
    QStringList twelve = thirteen.mid(0, 12);
    const QString longWord(60000, 'a');
    // 500 characters with blanks to cut at. Forty words without the last blank make 40 * 5 - 1 =
    // 199 characters, just within a line of 200, which is where the last check expects the cut.
    const QString longWords = QString("word ").repeated(100);
    const Case cases[] = {
        {"a short text", "The Help file doesn't exist in the /tmp directory.", false},
        {"twelve lines", twelve.join('\n'), false},
        {"thirteen lines", thirteen.join('\n'), true},
        {"one line of 200", QString(200, 'b'), false},
        {"one line of 201", QString(201, 'b'), true},
        {"a 60,000 character word", "Sqlite3DS_v: no such column\nStatement: where x like '" + longWord + "'", true},
        {"many short words", longWords, true},
        {"many lines that add up", QStringList(12, QString(150, 'c')).join('\n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const jov::BoxText box = jov::fitForBox(c.text);
        // A text within the limits comes back unchanged, and its empty details mean there is
        // nothing more to read.
        if (!c.shortened) {
            EXPECT_EQ(box.shown, c.text);
            EXPECT_TRUE(box.details.isEmpty());
            continue;
        }
        EXPECT_EQ(box.details, c.text);
        const QStringList lines = box.shown.split('\n');
        // The allowances leave room for what the cut adds: the "..." on a line, and the closing
        // note with its line breaks.
        EXPECT_LE(lines.size(), jov::boxMaxLines + 3);
        for (const QString& line : lines)
            EXPECT_LE(line.size(), jov::boxMaxLineLength + 3);
        EXPECT_LE(box.shown.size(), jov::boxMaxLength + 100);
        EXPECT_TRUE(box.shown.endsWith("(The whole text is in the details.)"));
        // What is shown is the start of the text, cut where the "..." stands.
        const QString start = box.shown.left(box.shown.indexOf("..."));
        // If the "..." were missing, indexOf would give -1 and left(-1) the whole shown text,
        // whose closing note makes this check fail.
        EXPECT_TRUE(c.text.startsWith(start)) << start.toStdString();
        // Every text starts with an empty string, so the check above would prove nothing without
        // this one.
        EXPECT_GT(start.size(), 0);
    }
    // A cut falls on a blank near the limit where there is one.
    EXPECT_TRUE(jov::fitForBox(longWords).shown.startsWith(QString("word ").repeated(39) + "word..."));
}

TEST(MessageBoxText, TheBoxOfADatabaseErrorWithAHugeCriterionFitsOnTheScreen) {
    jov::test::TempWorkdir dir;
    // The authors table has to exist, or the error would be about the table and not the column.
    jov::createIndexDatabase(dir.file("JOV_idx.db"));
    jov::TableDataset ds("Sqlite3DS_v_jov_idx");
    ds.setFileName(dir.file("JOV_idx.db"));
    const std::string criterion(60000, 'x');
    // The unknown column makes the statement fail, and the criterion makes the error's text, which
    // quotes the statement, over 60,000 characters long.
    ds.setSql("Select * from authors where author_name like '%" + criterion + "%' and no_such_column = 1");
    std::string what;
    try {
        ds.open();
    } catch (const jov::DatabaseError& e) {
        what = e.what();
    }
    // Also stops the test here if open() did not throw, as `what` is then still empty.
    ASSERT_FALSE(what.empty());
    const QString text = QString::fromStdString(what);
    auto box = jov::makeMessageBox(QMessageBox::Critical, "Jovabench index", text, QMessageBox::Ok, nullptr);
    // The cause and the start of the statement must survive the cut, since they are what the user
    // sees first.
    EXPECT_TRUE(box->text().startsWith("Sqlite3DS_v_jov_idx: no such column: no_such_column"))
        << box->text().toStdString();
    EXPECT_TRUE(box->text().contains("Statement: Select * from authors where author_name like '%xxx"));
    EXPECT_EQ(box->detailedText(), text);
    // The box has its real size only once it is shown and its events are processed.
    box->show();
    QApplication::processEvents();
    EXPECT_LE(box->height(), 600);
    EXPECT_LE(box->width(), 1024);
    box->close();

    // A text that fits has no details.
    auto small =
        jov::makeMessageBox(QMessageBox::Information, "Jovabench index", "No records found.", QMessageBox::Ok, nullptr);
    EXPECT_EQ(small->text(), "No records found.");
    EXPECT_TRUE(small->detailedText().isEmpty());
}

// The settings file's font, as a user who chose 20 points for reading sees every box and question;
// the toolkit's font where the file gives none that can be used, and nothing is reported for it.
TEST(MessageBoxFont, BoxesAndTheFolderDialogTakeTheFontOfTheSettings) {
    jov::test::TempWorkdir dir;
    jov::test::SettingsFileGuard guard;
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    const QFont toolkit = QApplication::font();
    const struct {
        const char* settings;
        QString family;
        int points;
    } cases[] = {
        {"[Settings]\nFont=DejaVu Serif\nFontSize=20\n", "DejaVu Serif", 20},
        {"[Settings]\nFont=DejaVu Serif\nFontSize=9\n", "DejaVu Serif", 9},
        {"[Settings]\nFontSize=14\n", toolkit.family(), 14},
        {"[Settings]\nFont=DejaVu Serif\nFontSize=14pt\n", "DejaVu Serif", toolkit.pointSize()},
        {"[Settings]\nFont=DejaVu Serif\nFontSize=400\n", toolkit.family(), toolkit.pointSize()},
        {"[Settings]\nFont=Caf\xe9\nFontSize=20\n", toolkit.family(), toolkit.pointSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        jov::test::SettingsFileGuard::write(c.settings);
        auto box = jov::makeMessageBox(QMessageBox::Question, "Jovabench index", "Open it?",
                                       QMessageBox::Ok | QMessageBox::Cancel, nullptr);
        box->show();
        QApplication::processEvents();
        for (QWidget* w : {static_cast<QWidget*>(box.get()), static_cast<QWidget*>(box->buttons().front())}) {
            EXPECT_EQ(w->font().family(), c.family);
            EXPECT_EQ(w->font().pointSize(), c.points);
        }
        jov::FolderToMakeDialog folder(nullptr, "The folder of the new, empty index", "/home/ann/Jovabench index");
        EXPECT_EQ(folder.E_folder->font().family(), c.family);
        EXPECT_EQ(folder.E_folder->font().pointSize(), c.points);
    }
    // The bytes that are not text were not reported by the boxes: the next window's load reports them.
    EXPECT_THROW(jov::readFontSettings(), std::runtime_error);
}

// A tooltip, which holds the whole text of a cell cut short and every button's hint, is shown at the
// window's font, not the toolkit's.
TEST(MessageBoxFont, TooltipsTakeTheWindowsFont) {
    QWidget window;
    window.resize(400, 200);
    window.show();
    for (const int points : {20, 9}) {
        SCOPED_TRACE(points);
        jov::setWindowFont(window, QFont("DejaVu Sans", points));
        QToolTip::showText(window.mapToGlobal(QPoint(10, 10)), "The whole text of a cell", &window);
        QApplication::processEvents();
        const QList<QWidget*> tips = QApplication::allWidgets();
        const auto tip =
            std::find_if(tips.begin(), tips.end(), [](const QWidget* w) { return w->inherits("QTipLabel"); });
        ASSERT_NE(tip, tips.end());
        EXPECT_EQ((*tip)->font().pointSize(), points);
        QToolTip::hideText();
    }
}

// The toolkit's own dialogs that the program opens (a workbook to import, a file to export to, a
// folder, a name to save a search under, the font) are shown at the settings file's font too.
TEST(MessageBoxFont, TheToolkitsDialogsTakeTheFontOfTheSettings) {
    jov::test::TempWorkdir dir;
    jov::test::SettingsFileGuard guard;
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    jov::test::SettingsFileGuard::write("[Settings]\nFont=DejaVu Serif\nFontSize=20\n");
    jov::Desktop& before = jov::Desktop::current();
    jov::Desktop::install(nullptr);
    jov::Desktop& desktop = jov::Desktop::current();
    const QString folder = QString::fromStdString(dir.path().string());
    const std::function<void()> dialogs[] = {
        [&] { desktop.openFileName(nullptr, "Workbook", folder, "Workbooks (*.xls)"); },
        [&] {
            QString filter;
            desktop.saveFileName(nullptr, "Export", folder, "CSV files (*.csv)", &filter);
        },
        [&] { desktop.existingFolder(nullptr, "Folder", folder); },
        [&] { desktop.askText(nullptr, "Save search", "Name:", "lathe"); },
        [&] { desktop.chooseFont(nullptr, QFont("DejaVu Sans", 9)); },
    };
    for (std::size_t i = 0; i < std::size(dialogs); ++i) {
        SCOPED_TRACE(i);
        std::optional<QFont> shown;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->font();
                modal->close();
            }
        });
        dialogs[i]();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->family().toStdString(), "DejaVu Serif");
        EXPECT_EQ(shown->pointSize(), 20);
    }
    jov::Desktop::install(&before);
}

// The first start's four answers at 20 points are wider side by side than a box can be on a screen
// 1024 or 1366 pixels wide: they stand one under another, each whole.
TEST(MessageBoxFont, AnswersTooWideForTheScreenStandOneUnderAnother) {
    jov::test::TempWorkdir dir;
    jov::test::SettingsFileGuard guard;
    jov::test::writeFile(dir.file("JOV_Indexes.ini"), "");
    for (const auto& [points, screen] :
         {std::pair(9, 1024), std::pair(20, 1024), std::pair(14, 1366), std::pair(20, 1366)}) {
        jov::test::SettingsFileGuard::write("[Settings]\nFont=DejaVu Sans\nFontSize=" + std::to_string(points) + "\n");
        auto box = jov::makeMessageBox(QMessageBox::Information, "Jovabench index", "Welcome.", QMessageBox::NoButton,
                                       nullptr);
        for (const char* answer :
             {"&Open an existing index…", "&Make a new, empty index…", "Make a &demo index…", "&Quit"})
            box->addButton(QString::fromUtf8(answer), QMessageBox::AcceptRole);
        jov::fitButtonsOnScreen(*box, screen);
        box->show();
        QApplication::processEvents();
        EXPECT_EQ(box->findChild<QDialogButtonBox*>()->orientation(), points == 20 ? Qt::Vertical : Qt::Horizontal)
            << points << " points on " << screen;
        // One under another, each is whole (the test's own screen is smaller than either).
        if (points == 20) {
            for (QAbstractButton* b : box->buttons())
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    }
}

// The folder of a new index by keys alone: the proposal selected, a new name typed over it, Enter.
TEST(FolderToMakeDialog, TakesAFolderNameTypedThatDoesNotExistYet) {
    jov::FolderToMakeDialog dialog(nullptr, "The folder of the new, empty index", "/home/ann/Jovabench index");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "The folder of the new, empty index");
    EXPECT_EQ(dialog.folder(), "/home/ann/Jovabench index");
    EXPECT_EQ(QApplication::focusWidget(), dialog.E_folder);
    EXPECT_EQ(dialog.E_folder->selectedText(), "/home/ann/Jovabench index");
    QTest::keyClicks(dialog.E_folder, "/tmp/not there yet/magazine");
    QTest::keyClick(dialog.E_folder, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.folder(), "/tmp/not there yet/magazine");

    // No name, no OK; Esc cancels.
    jov::FolderToMakeDialog empty(nullptr, "x", "");
    empty.show();
    QApplication::processEvents();
    EXPECT_FALSE(empty.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    QTest::keyClick(empty.E_folder, Qt::Key_Escape);
    EXPECT_EQ(empty.result(), QDialog::Rejected);
}

} // namespace
