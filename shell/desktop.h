#pragma once
// Everything modal or outside the process goes through Desktop: message boxes, confirmations,
// the open-file and font dialogs, opening an address, the screen's width. The program installs
// the real one; tests install a recorder that scripts the answers, so no test blocks on a dialog.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace jov {

// A long task's progress dialog, open while the object lives.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows label and done of total (total 0: not known yet), lets the user's input in, and returns
    // false once the user has pressed Cancel.
    virtual bool tell(const QString& label, std::int64_t done, std::int64_t total) = 0;
};

struct ProgressSetup {
    QString title;
    // Modal to the whole program, so that no other window writes while the task runs; otherwise
    // modal to the parent's window alone.
    bool wholeProgram = false;
    // Shown at once (0), or only once the task has taken longer than this.
    int showAfterMilliseconds = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // An information message box with the program's own fixed text.
    virtual void message(const QString& text) = 0;
    // The default error report: an escaped error's own text in a message box.
    virtual void error(const QString& text) = 0;
    // A yes/no question; true when the user confirms.
    virtual bool confirm(const QString& text) = 0;
    // A question with several answers, a button each; returns the index of the answer chosen.
    // Closing the box without a choice gives escapeAnswer. A question on something gone wrong shows
    // the warning icon; one in the normal course (the first start's welcome), the information icon.
    enum class Tone { Warning, Information };
    virtual int choose(const QString& text, const QStringList& answers, int escapeAnswer,
                       Tone tone = Tone::Warning) = 0;
    // The open-file dialog; the full path of the chosen file, or empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // The save-file dialog starting at dir with the filters given (separated by ";;"); the full path
    // of the file chosen, or empty when cancelled, and the filter chosen in selectedFilter.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filters,
                                 QString* selectedFilter) = 0;
    // The print dialog for printer, which it sets up; true when the user chose to print.
    virtual bool setUpPrinter(QWidget* parent, QPrinter& printer) = 0;
    // The folder dialog starting in dir; the chosen folder, or empty when cancelled.
    virtual QString existingFolder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // The folder for something new: proposed, or another that the user types or chooses, which need
    // not exist yet (shell/folder_dialog.h); empty when cancelled.
    virtual QString folderToMake(QWidget* parent, const QString& caption, const QString& proposed) = 0;
    // A one-line text asked for under title, with label before it and text in it to begin with; the
    // text typed, or nullopt when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& text) = 0;
    // The font dialog starting at initial; nullopt when cancelled.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    // A progress dialog with a Cancel button over parent, for a task that is told of at each step.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const ProgressSetup& setup) = 0;
    // Hands an address to the desktop's default program for it. Empty when it was handed over; else
    // why it could not be, as the system told it.
    virtual QString openUrl(const QUrl& url) = 0;
    // The width of the screen in pixels.
    virtual int screenWidth() = 0;
    // The screen's area that windows may take (without panels and docks), in screen coordinates.
    virtual QRect availableGeometry();
    // The screen's logical resolution, at which a font's pixels become points.
    virtual double screenDotsPerInch();

    // The desktop in use. Until one is installed, the real Qt desktop.
    static Desktop& current();
    // Installs a desktop (not owned); nullptr goes back to the real one.
    static void install(Desktop* desktop);
};

// The default error report: shows the exception's text through the current desktop.
void reportError(const std::exception& e);
void reportUnknownError();

// Wraps a handler so that no exception ever leaves a Qt slot: whatever escapes is shown by the
// default error report and the program goes on. Every signal-to-handler connection uses it:
//   QObject::connect(button, &QPushButton::clicked, this, guarded([this] { Btn_ExitClick(); }));
template <class F> auto guarded(F f) {
    return [f](auto&&... args) mutable {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        } catch (const std::exception& e) {
            reportError(e);
        } catch (...) {
            reportUnknownError();
        }
    };
}

} // namespace jov
