#pragma once
// The main window: the frame of the program. Its menu shows the task windows, which exist for the
// whole run; closing it ends the program.

#include "shell/task_window.h"

#include <QFont>
#include <QPointer>
#include <filesystem>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class Tfind;

class TJOV_menu : public jov::TaskWindow {
    Q_OBJECT
public:
    TJOV_menu();
    ~TJOV_menu() override;

    void FormCreate() override;
    void FormShow() override;
    void FormResize();
    // Applies the settings file's font to the window and shows the name and size of the font in use
    // in the font row, the toolkit's own when there is no settings file.
    void LoadDefaultValues() override;
    void SaveDefaultValues();

    // The caption names the folder the program works in: "JOV Index menu — FOLDER".
    void showFolder(const std::filesystem::path& folder);

    void Btn_ExitClick();
    void file_baseClick();
    void file_exitClick();
    void ImportClick();
    void chosefontClick();
    void query_JOV_IndexClick();
    void maintain_jov_idxClick();
    void maintain_AuthorsClick();
    void maintain_subjectsClick();
    void CallBrowserClick();
    void aboutClick();
    // "&8.Find articles", and Ctrl+F in every window: the Find window, the focus in its box.
    void find_articlesClick();
    void check_indexClick();

    // Task windows place themselves from the working area below the menu bar, so that a window
    // opened at the main window's top leaves the menu in view: its left and top are those of that
    // area, its width and height those of the whole window.
    QRect placementArea() const override;

    // Opens the window full screen, or maximised when that is the choice that the settings file keeps
    // (F11). The screen's size is taken before the window is shown, so that the show behaviour places
    // the Exit button and the font row for it; leaving full screen or maximised for a window of its
    // own gives back the bounds that FormCreate set.
    void showAtStart();
    // F11: full screen to maximised and back, the window's caption then in view; the choice is kept
    // in the settings file for the next start.
    void toggleFullScreen();
    QRect restoredBounds() const { return restoredBounds_; }

    // Btn_Exit stays centred, offset pixels (scaled for the font) above the bottom edge of the
    // work size.
    void placeExitButton(int offset);
    // With a large font the font row's label and edits grow to show their texts whole.
    void growFontRowToItsText();
    // The font row shows the name and size of the font the window uses.
    void showFontInUse();
    // Places the controls for the window's font, then as the show does.
    void applyLayout() override;
    // The size the placements work in: the window's, grown where the controls at this font need
    // more (the content then scrolls). Given to the content as its least size.
    QSize workSize();
    // Moves the font row, as one, back inside the window where it would be cut off (on a window
    // narrower than about 1,144 pixels at the design font), fontRowMargin pixels (scaled for the
    // font) from the edge.
    void keepFontRowInside();
    static constexpr int fontRowMargin = 10;

    // The windows the menu shows, set by start-up as it creates them.
    QPointer<jov::TaskWindow> authors;
    QPointer<jov::TaskWindow> subjects;
    QPointer<jov::TaskWindow> jov_idx;
    QPointer<jov::TaskWindow> jov_about;
    QPointer<jov::TaskWindow> jov_import_dbf;
    QPointer<jov::TaskWindow> v_jov_idx_query_g;
    QPointer<Tfind> find;
    QPointer<jov::TaskWindow> check;

    // Runs when the main window is asked to close, before anything is closed: start-up writes every
    // pending change here and closes the datasets. False keeps the program running, with every
    // window as it was: the close is refused.
    std::function<bool()> onClosing;

    // The font name and size last chosen, as the save writes them.
    QString font_app;
    QString font_size;
    // The font the font dialog opens on: the font the program uses, as loaded at creation, then
    // the last confirmed choice.
    QFont FontDialog;

    QMenuBar* MainMenu = nullptr;
    QMenu* file_base = nullptr;
    QAction* file_exit = nullptr;
    QAction* Import = nullptr;
    QAction* chosefont = nullptr;
    QAction* query_JOV_Index = nullptr;
    QAction* maintain_jov_idx = nullptr;
    QAction* maintain_Authors = nullptr;
    QAction* maintain_subjects = nullptr;
    QAction* help = nullptr;
    QAction* about = nullptr;
    QAction* find_articles = nullptr;
    QAction* findKey = nullptr; // Ctrl+F, in every window of the program
    QAction* check_index = nullptr;
    QAction* fullScreenKey = nullptr; // F11, outside the menu

    QPushButton* Btn_Exit = nullptr;
    QLineEdit* E_font_app = nullptr;
    QLineEdit* E_font_size = nullptr;
    QLabel* L_font = nullptr;
    QLabel* Image1 = nullptr;

signals:
    // The main window has closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showTask(jov::TaskWindow* window, int exitOffset);

    bool closing_ = false;
    QRect restoredBounds_;
};
