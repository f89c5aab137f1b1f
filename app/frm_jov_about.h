#pragma once
// The About window: a short fixed text on what the program is for and on its version. Not a child
// of the main window, but, like the task windows, one that belongs to it: it stays in front of the
// main window and is minimised and restored with it.

#include "shell/task_window.h"

class QPlainTextEdit;

class Tjov_about : public jov::TaskWindow {
    Q_OBJECT
public:
    Tjov_about();
    ~Tjov_about() override;

    void FormCreate() override;
    void FormShow() override;

    // Sizes the window for its font, within the screen.
    void applyLayout() override;

    void M_otherClick();
    void M_otherChange();

    // The 33 lines the window shows.
    static QString aboutText();

    QPlainTextEdit* M_other = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
