/*
 * Runs the modal dialogs, progress reports and address openings behind the Desktop interface with
 * Qt's own classes. Callers reach it through Desktop::current(), which gives the installed desktop
 * if there is one and otherwise a single QtDesktop. Most dialogs follow one path: built on the
 * stack, given the settings font and a size within the screen by takeDialogFont, run with exec(),
 * and read only if accepted. Errors that escape a guarded handler end here too, as text passed to
 * the current desktop's error().
 */
#include "shell/desktop.h"

#include "shell/folder_dialog.h"
#include "shell/message_box.h"
#include "shell/window_font.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace jov {
namespace {

// Qt's message handler is a plain function with no place for context, so openUrl and the handler
// share this list.
QStringList& openUrlWarnings() {
    static QStringList told;
    return told;
}

void keepOpenUrlWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    openUrlWarnings() << text.trimmed();
}

// Keeps one modal dialog up for the length of a task. The task drives it by calling tell, which is
// also where a click on Cancel is noticed.
class DialogProgress final : public Progress {
public:
    DialogProgress(QWidget* parent, const ProgressSetup& setup) : dialog_(parent) {
        dialog_.setWindowTitle(setup.title);
        dialog_.setWindowModality(setup.wholeProgram ? Qt::ApplicationModal : Qt::WindowModal);
        dialog_.setMinimumDuration(setup.showAfterMilliseconds);
        // It stays up until the task ends, also when the count reaches its total before the last step.
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        dialog_.setCancelButtonText(QStringLiteral("Cancel"));
        dialog_.setFont(dialogFont());
        // With no delay asked for, the dialog is up before the first tell, so a slow first step
        // does not leave the screen unchanged.
        if (setup.showAfterMilliseconds == 0)
            dialog_.show();
    }
    bool tell(const QString& label, std::int64_t done, std::int64_t total) override {
        if (dialog_.labelText() != label)
            dialog_.setLabelText(label);
        // The maximum goes first, since the bar ignores a value outside its range. A total of 0
        // becomes 1, because a range of 0 to 0 would turn the bar into Qt's busy indicator. Counts
        // beyond int, such as 3,000,000,000, stop at INT_MAX instead of wrapping to a negative
        // number.
        dialog_.setMaximum(static_cast<int>(std::clamp<std::int64_t>(total, 1, INT_MAX)));
        dialog_.setValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, INT_MAX)));
        // Between two steps the user's input reaches the dialog alone, a click on Cancel among it.
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
};

// A dialog of the toolkit's own at the settings file's font, as the message boxes are: a dialog is
// a window of its own, to which the window that opens it passes no font. The toolkit sizes the
// dialog as it makes it, at its own font: the size is made again for this one, within the screen.
void takeDialogFont(QDialog& dialog, const QRect& available) {
    dialog.setFont(dialogFont());
    // The hint is asked for after the font is set, so it measures the new font. The dialog never
    // gets smaller than it was, except to fit the screen: a hint of 900x600 over a present
    // 640x480, with 800x1000 available, gives 800x600.
    QSize size = dialog.sizeHint().expandedTo(dialog.size());
    // Without a screen the rectangle is empty, and bounding by it would shrink the dialog to
    // nothing.
    if (!available.isEmpty())
        size = size.boundedTo(available.size());
    dialog.resize(size);
}

class QtDesktop final : public Desktop {
public:
    void message(const QString& text) override { show(QMessageBox::Information, text, QMessageBox::Ok); }
    void error(const QString& text) override { show(QMessageBox::Critical, text, QMessageBox::Ok); }
    bool confirm(const QString& text) override {
        // A box closed without an answer counts as Cancel, so it gives false.
        return show(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
    int choose(const QString& text, const QStringList& answers, int escapeAnswer, Tone tone) override {
        auto box = makeMessageBox(tone == Tone::Information ? QMessageBox::Information : QMessageBox::Warning,
                                  QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
                                  QApplication::activeWindow());
        // Kept in the order of answers, so that a button's position here is the index to return.
        QList<QPushButton*> buttons;
        for (int i = 0; i < answers.size(); ++i)
            buttons << box->addButton(answers[i],
                                      i == escapeAnswer ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        // An escapeAnswer outside the list, such as -1, names no button; it is still what a box
        // closed without a choice returns.
        if (escapeAnswer >= 0 && escapeAnswer < buttons.size())
            box->setEscapeButton(buttons[escapeAnswer]);
        fitButtonsOnScreen(*box, availableGeometry().width());
        box->exec();
        // The result of exec() does not identify buttons added by text, so the clicked one is
        // looked up. No clicked button gives null, which is not in the list: indexOf returns -1
        // and escapeAnswer stands in.
        const int chosen = static_cast<int>(buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton())));
        return chosen >= 0 ? chosen : escapeAnswer;
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override {
        QFileDialog dialog(parent, caption, dir, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        takeDialogFont(dialog, availableGeometry());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filters,
                         QString* selectedFilter) override {
        QFileDialog dialog(parent, caption, dir, filters);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // selectedFilter is both input and output, and may be null. An empty one leaves the
        // dialog's own first choice, and a cancelled dialog leaves the caller's string as it was.
        if (selectedFilter && !selectedFilter->isEmpty())
            dialog.selectNameFilter(*selectedFilter);
        takeDialogFont(dialog, availableGeometry());
        if (dialog.exec() != QDialog::Accepted)
            return {};
        if (selectedFilter)
            *selectedFilter = dialog.selectedNameFilter();
        return dialog.selectedFiles().value(0);
    }
    bool setUpPrinter(QWidget* parent, QPrinter& printer) override {
        QPrintDialog dialog(&printer, parent);
        takeDialogFont(dialog, availableGeometry());
        return dialog.exec() == QDialog::Accepted;
    }
    QString existingFolder(QWidget* parent, const QString& caption, const QString& dir) override {
        QFileDialog dialog(parent, caption, dir);
        dialog.setFileMode(QFileDialog::Directory);
        // Qt heeds this option only in the Directory mode set just before.
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        takeDialogFont(dialog, availableGeometry());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    QString folderToMake(QWidget* parent, const QString& caption, const QString& proposed) override {
        FolderToMakeDialog dialog(parent, caption, proposed);
        return dialog.exec() == QDialog::Accepted ? dialog.folder() : QString();
    }
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextValue(text);
        takeDialogFont(dialog, availableGeometry());
        // Cancelling gives nullopt, so that an empty text the user accepted stays a valid answer.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override {
        QFontDialog dialog(initial, parent);
        // This sets the font the dialog is drawn in; initial is the one it offers for choosing.
        takeDialogFont(dialog, availableGeometry());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedFont();
    }
    std::unique_ptr<Progress> progress(QWidget* parent, const ProgressSetup& setup) override {
        return std::make_unique<DialogProgress>(parent, setup);
    }
    QString openUrl(const QUrl& url) override {
        // Qt tells why it could not hand the address over only as a warning of its own (no program
        // that opens addresses, "Unable to detect a launcher …"): it is caught for the message.
        openUrlWarnings().clear();
        // The handler serves the whole process, so it is swapped for this one call and put back
        // before either return. Meanwhile messages of every type land in the list and do not reach
        // the former handler.
        const QtMessageHandler before = qInstallMessageHandler(keepOpenUrlWarning);
        const bool opened = QDesktopServices::openUrl(url);
        qInstallMessageHandler(before);
        if (opened)
            return {};
        // Qt's words on this address ("Unable to detect a launcher for 'file:///…'"), without the
        // address, which the message names already; other warnings of the moment are not its reason.
        const QString address = url.toString();
        QStringList told;
        for (QString warning : openUrlWarnings()) {
            if (!warning.contains(address))
                continue;
            warning.remove(QStringLiteral(" for '") + address + QStringLiteral("'"));
            warning.remove(QStringLiteral(" to launch '") + address + QStringLiteral("'"));
            told << warning;
        }
        return told.isEmpty() ? QStringLiteral("the desktop has no program that opens it") : told.join("; ");
    }
    int screenWidth() override {
        QScreen* s = QGuiApplication::primaryScreen();
        // The full width, panels included, unlike availableGeometry; 1024 stands in when there is
        // no screen.
        return s ? s->geometry().width() : 1024;
    }

private:
    // With standard buttons exec() returns the button pressed, which confirm compares with Ok.
    static int show(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        auto box =
            makeMessageBox(icon, QApplication::applicationDisplayName(), text, buttons, QApplication::activeWindow());
        return box->exec();
    }
};

// Made at first use, so nothing is built while a desktop installed earlier answers every call.
QtDesktop& realDesktop() {
    static QtDesktop d;
    return d;
}

// Null means the real desktop. The pointer is not owned: whoever installs an object must install
// another, or nullptr, before destroying it.
Desktop* installed = nullptr;

} // namespace

QRect Desktop::availableGeometry() {
    QScreen* s = QGuiApplication::primaryScreen();
    // Callers must expect the empty rectangle given without a screen, as takeDialogFont does.
    return s ? s->availableGeometry() : QRect();
}

double Desktop::screenDotsPerInch() {
    QScreen* s = QGuiApplication::primaryScreen();
    // Points are pixels * 72 / this value: at the fallback of 96, 16 pixels are 12 points.
    return s ? s->logicalDotsPerInchY() : 96.0;
}

// Decided anew at each call, so an install counts from the next call on; a reference kept from
// before still names the former desktop.
Desktop& Desktop::current() {
    return installed ? *installed : realDesktop();
}

void Desktop::install(Desktop* desktop) {
    installed = desktop;
}

void reportError(const std::exception& e) {
    // The exception's bytes are read as UTF-8, so messages must be built in that encoding to show
    // correctly.
    Desktop::current().error(QString::fromUtf8(e.what()));
}

// For something thrown that is not a std::exception and so has no text to show.
void reportUnknownError() {
    Desktop::current().error(QStringLiteral("An unknown error occurred."));
}

} // namespace jov
