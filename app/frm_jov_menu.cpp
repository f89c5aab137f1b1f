#include "app/frm_jov_menu.h"

#include "dbui/control_builder.h"
#include "query/frm_find.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"
#include "shell/font_size.h"
#include "shell/installation.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "shell/window_font.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {
const char* const helpFileName = "JOV_Indexes_help.htm";

using jov::ControlKind;
const jov::ControlTable controls = {
    {"Btn_Exit", ControlKind::Button, {355, 242, 104, 33}, "E&xit", "", 0},
    {"E_font_app", ControlKind::Edit, {664, 274, 140, 28}, "E_font_app", "", 1},
    {"E_font_size", ControlKind::Edit, {809, 274, 32, 28}, "E_font_size", "", 2},
    {"L_font", ControlKind::Label, {616, 278, 38, 21}, "Font:"},
    {"Image1", ControlKind::Image, {85, 71, 307, 129}},
};
const QSize designClient(889, 361);

// The largest distance of the Exit button from the bottom edge: the About item's.
const int largestExitOffset = 140;
} // namespace

TJOV_menu::TJOV_menu() : jov::TaskWindow(QStringLiteral("JOV_menu"), nullptr) {
    setWindowTitle(QStringLiteral("JOV Index menu"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov_icon.png")));
    setGeometry(309, 235, 889, 361);

    FontDialog = font();

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false);

    file_base = MainMenu->addMenu(QStringLiteral("&1.File"));
    file_base->setObjectName(QStringLiteral("file_base"));
    file_base->menuAction()->setObjectName(QStringLiteral("file_base_item"));
    connect(file_base, &QMenu::aboutToShow, this, jov::guarded([this] { file_baseClick(); }));

    auto item = [this](QWidget* owner, QAction*& action, const char* name, const QString& caption, auto handler) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        owner->addAction(action);
        connect(action, &QAction::triggered, this, jov::guarded([this, handler] { (this->*handler)(); }));
    };
    item(file_base, file_exit, "file_exit", QStringLiteral("E&xit"), &TJOV_menu::file_exitClick);
    item(file_base, Import, "Import", QStringLiteral("&Import from Excel file"), &TJOV_menu::ImportClick);
    item(file_base, chosefont, "chosefont", QStringLiteral("&Chose font for the application"),
         &TJOV_menu::chosefontClick);
    item(MainMenu, query_JOV_Index, "query_JOV_Index", QStringLiteral("&2.Query the JOV index"),
         &TJOV_menu::query_JOV_IndexClick);
    item(MainMenu, maintain_jov_idx, "maintain_jov_idx", QStringLiteral("&3.Maintain JOV index"),
         &TJOV_menu::maintain_jov_idxClick);
    item(MainMenu, maintain_Authors, "maintain_Authors", QStringLiteral("&4.Maintain Authors"),
         &TJOV_menu::maintain_AuthorsClick);
    item(MainMenu, maintain_subjects, "maintain_subjects", QStringLiteral("&5.Maintain Subjects"),
         &TJOV_menu::maintain_subjectsClick);
    item(MainMenu, help, "help", QStringLiteral("&6.Help"), &TJOV_menu::CallBrowserClick);
    item(MainMenu, about, "about", QStringLiteral("&7.About"), &TJOV_menu::aboutClick);
    item(MainMenu, find_articles, "find_articles", QStringLiteral("&8.Find articles"), &TJOV_menu::find_articlesClick);
    item(MainMenu, check_index, "check_index", QStringLiteral("&9.Check the index"), &TJOV_menu::check_indexClick);

    fullScreenKey = new QAction(this);
    fullScreenKey->setObjectName(QStringLiteral("fullScreenKey"));
    fullScreenKey->setShortcut(Qt::Key_F11);
    addAction(fullScreenKey);
    connect(fullScreenKey, &QAction::triggered, this, jov::guarded([this] { toggleFullScreen(); }));

    findKey = new QAction(this);
    findKey->setObjectName(QStringLiteral("findKey"));
    findKey->setShortcut(QKeySequence::Find);
    findKey->setShortcutContext(Qt::ApplicationShortcut);
    addAction(findKey);
    connect(findKey, &QAction::triggered, this, jov::guarded([this] { find_articlesClick(); }));

    jov::buildControls(*content(), controls);
    Btn_Exit = jov::control<QPushButton>(*content(), "Btn_Exit");
    E_font_app = jov::control<QLineEdit>(*content(), "E_font_app");
    E_font_size = jov::control<QLineEdit>(*content(), "E_font_size");
    L_font = jov::control<QLabel>(*content(), "L_font");
    Image1 = jov::control<QLabel>(*content(), "Image1");
    connect(Btn_Exit, &QPushButton::clicked, this, jov::guarded([this] { Btn_ExitClick(); }));
    // The three only display.
    for (QWidget* w :
         {static_cast<QWidget*>(E_font_app), static_cast<QWidget*>(E_font_size), static_cast<QWidget*>(L_font)})
        w->setEnabled(false);
    Image1->setPixmap(QPixmap(QStringLiteral(":/jov/jov_picture.jpg")));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The menu bar stands over the top of the content, which the design leaves free for it.
    MainMenu->raise();
    // F1 in any window opens the help page, as the menu item does.
    jov::setHelpHandler(jov::guarded([this] { CallBrowserClick(); }));
}

TJOV_menu::~TJOV_menu() {
    jov::setHelpHandler({});
}

void TJOV_menu::FormCreate() {
    const int screen = jov::Desktop::current().screenWidth();
    // The initial state is full screen; these are the bounds the window takes when it leaves it.
    // The screen's width, not its height, sets the height.
    const QRect available = jov::Desktop::current().availableGeometry();
    QRect bounds(50, 50, screen - 100, screen / 4);
    if (!available.isEmpty())
        bounds.setSize(bounds.size().boundedTo(available.size()));
    setGeometry(jov::fitInside(bounds, available));
    restoredBounds_ = geometry();
    // The font dialog opens on the font the program uses: the one loaded here, as far as the load
    // got (a size that is no number leaves the name applied).
    try {
        LoadDefaultValues();
    } catch (...) {
        FontDialog = font();
        throw;
    }
    FontDialog = font();
}

void TJOV_menu::FormShow() {
    takeBackFromBar();
    placeExitButton(100);
    const jov::Scale scale = jov::Scale::of(*this);
    const QRect exit = Btn_Exit->geometry();
    L_font->move(exit.left() + exit.width() + scale(280), exit.top() + exit.height() + scale(18));
    E_font_app->move(L_font->x() + L_font->width() + scale(10), exit.top() + exit.height() + scale(15));
    E_font_size->move(E_font_app->x() + E_font_app->width() + scale(20), exit.top() + exit.height() + scale(15));
    keepFontRowInside();
    fitIntoWindow(workSize());
}

void TJOV_menu::applyLayout() {
    jov::layOut(*content(), controls, designClient);
    // The picture keeps its size at any font: its place grows no larger than what it shows.
    Image1->resize(Image1->size().boundedTo(Image1->pixmap().size()));
    growFontRowToItsText();
    FormShow();
}

QSize TJOV_menu::workSize() {
    const jov::Scale scale = jov::Scale::of(*this);
    const int margin = scale(fontRowMargin);
    const QRect picture = Image1->geometry();
    const int row = L_font->width() + scale(10) + E_font_app->width() + scale(20) + E_font_size->width();
    QSize work = size();
    work.setWidth(std::max({work.width(), picture.right() + 1 + margin, row + 2 * margin}));
    // Centred, the Exit button would stand over the picture: the content grows down until the
    // button, at its largest distance from the bottom, stands below it.
    const int exitLeft = jov::half(work.width()) - jov::half(Btn_Exit->width());
    if (exitLeft <= picture.right() && exitLeft + Btn_Exit->width() > picture.left())
        work.setHeight(std::max(work.height(), picture.bottom() + 1 + scale(largestExitOffset)));
    work.setHeight(std::max(work.height(), scale(largestExitOffset) + Btn_Exit->height()));
    // A font row too wide to stand right of Exit's column stands above Exit's highest place
    // (keepFontRowInside), and below the picture.
    if (exitLeft + Btn_Exit->width() + row + 2 * margin > work.width()) {
        const int rowHeight = std::max({L_font->height(), E_font_app->height(), E_font_size->height()});
        work.setHeight(
            std::max(work.height(), picture.bottom() + 1 + 2 * margin + rowHeight + scale(largestExitOffset)));
    }
    content()->setMinimumSize(work);
    return work;
}

void TJOV_menu::keepFontRowInside() {
    const QSize work = workSize();
    const jov::Scale scale = jov::Scale::of(*this);
    const int margin = scale(fontRowMargin);
    const QRect row = L_font->geometry() | E_font_app->geometry() | E_font_size->geometry();
    QRect inside = jov::fitInside(row, QRect(QPoint(0, 0), work).adjusted(0, 0, -margin, -margin));
    // Exit goes up and down its column as the menu's items are chosen (placeExitButton): a row moved
    // into that column stands above the highest place that Exit takes.
    const int exitLeft = jov::half(work.width()) - jov::half(Btn_Exit->width());
    const int exitTop = work.height() - scale(largestExitOffset);
    if (inside.left() < exitLeft + Btn_Exit->width() && inside.right() >= exitLeft &&
        inside.bottom() >= exitTop - margin)
        inside.moveBottom(exitTop - margin - 1);
    const QPoint shift = inside.topLeft() - row.topLeft();
    if (shift.isNull())
        return;
    for (QWidget* w :
         {static_cast<QWidget*>(L_font), static_cast<QWidget*>(E_font_app), static_cast<QWidget*>(E_font_size)})
        w->move(w->pos() + shift);
}

QRect TJOV_menu::placementArea() const {
    const QRect client = geometry();
    return QRect(client.x(), client.y() + MainMenu->sizeHint().height(), client.width(), client.height());
}

void TJOV_menu::showAtStart() {
    if (!restoredBounds_.isValid())
        restoredBounds_ = geometry();
    const bool full = jov::readFullScreen();
    if (QScreen* s = screen())
        setGeometry(full ? s->geometry() : s->availableGeometry());
    setWindowState(full ? Qt::WindowFullScreen : Qt::WindowMaximized);
    show();
}

void TJOV_menu::toggleFullScreen() {
    const bool full = !isFullScreen();
    setWindowState(full ? Qt::WindowFullScreen : Qt::WindowMaximized);
    jov::saveFullScreen(full);
}

void TJOV_menu::changeEvent(QEvent* event) {
    jov::TaskWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & (Qt::WindowFullScreen | Qt::WindowMaximized)) && windowState() == Qt::WindowNoState &&
        restoredBounds_.isValid())
        setGeometry(restoredBounds_);
}

void TJOV_menu::FormResize() {
    takeBackFromBar();
    placeExitButton(50);
    // The font row stays where it is, unless the window became too small for it.
    keepFontRowInside();
    fitIntoWindow(workSize());
}

void TJOV_menu::placeExitButton(int offset) {
    const QSize work = workSize();
    Btn_Exit->move(jov::half(work.width()) - jov::half(Btn_Exit->width()),
                   work.height() - jov::Scale::of(*this)(offset));
}

void TJOV_menu::LoadDefaultValues() {
    // When the size fails to convert, the name is applied already and the edits keep their texts.
    jov::loadFontSettings(*this);
    showFontInUse();
}

void TJOV_menu::showFontInUse() {
    E_font_app->setText(font().family());
    E_font_size->setText(QString::number(jov::pointSizeOf(font())));
    growFontRowToItsText();
}

void TJOV_menu::growFontRowToItsText() {
    // Never smaller than their places for the font; FormShow places the row from the widths they
    // now have.
    const jov::Scale scale = jov::Scale::of(*this);
    auto placed = [&scale](const char* name) {
        return scale(std::find_if(controls.begin(), controls.end(), [name](const jov::ControlSpec& c) {
                         return std::string_view(c.name) == name;
                     })->place.size());
    };
    L_font->resize(placed("L_font").expandedTo(L_font->sizeHint()));
    for (QLineEdit* edit : {E_font_app, E_font_size}) {
        // The text's advance, the frame and the edit's own inner margins on both sides.
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + 2 * 6;
        edit->resize(placed(edit->objectName().toLatin1().constData())
                         .expandedTo(QSize(needed, std::max(edit->sizeHint().height(), jov::oneLineHeight(*edit)))));
    }
}

void TJOV_menu::SaveDefaultValues() {
    jov::saveFontSettings(font_app, font_size);
}

void TJOV_menu::chosefontClick() {
    std::optional<QFont> chosen = jov::Desktop::current().chooseFont(this, FontDialog);
    // A cancelled dialog changes nothing, on screen or in the file.
    if (!chosen)
        return;
    const int size = jov::pointSizeOf(*chosen);
    if (!jov::fontSizeInRange(size)) {
        jov::Desktop::current().message(
            QString::fromStdString(jov::fontSizeOutsideText(std::to_string(size)) + "; the font is not changed."));
        return;
    }
    font_app = chosen->family();
    font_size = QString::number(size);
    SaveDefaultValues();
    FontDialog = *chosen;
    // Every window takes the name and size at once, as it would from the file, and is laid out
    // again for them; the hidden ones read the file again when they are shown.
    for (jov::TaskWindow* w : jov::taskWindows()) {
        QFont font = w->font();
        font.setFamily(font_app);
        font.setPointSize(size);
        jov::setWindowFont(*w, font);
    }
    showFontInUse();
    FormShow();
}

void TJOV_menu::showFolder(const std::filesystem::path& folder) {
    setWindowTitle(QStringLiteral("JOV Index menu — ") + jov::toQString(folder));
}

void TJOV_menu::CallBrowserClick() {
    const std::filesystem::path dir = std::filesystem::current_path();
    std::filesystem::path file = dir / helpFileName;
    std::error_code ec;
    // An installed program has its own copy of the page for a working folder without one.
    if (const std::filesystem::path installed = jov::installedDataFile(helpFileName);
        !std::filesystem::exists(file, ec) && !installed.empty())
        file = installed;
    if (std::filesystem::exists(file, ec)) {
        if (const QString failed = jov::Desktop::current().openUrl(jov::fileUrl(file)); !failed.isEmpty())
            jov::Desktop::current().message(QStringLiteral("The help page ") + jov::toQString(file) +
                                            QStringLiteral(" could not be opened: ") + failed +
                                            QStringLiteral(". Open it in a web browser."));
        return;
    }
    jov::Desktop::current().message(QStringLiteral("The Help file doesn't exist in the ") + jov::toQString(dir) +
                                    QStringLiteral(" directory."));
}

void TJOV_menu::showTask(jov::TaskWindow* window, int exitOffset) {
    placeExitButton(exitOffset);
    if (window)
        window->showWindow();
}

void TJOV_menu::ImportClick() {
    showTask(jov_import_dbf, 100);
}
void TJOV_menu::query_JOV_IndexClick() {
    showTask(v_jov_idx_query_g, 100);
}
void TJOV_menu::maintain_jov_idxClick() {
    showTask(jov_idx, 100);
}
void TJOV_menu::maintain_AuthorsClick() {
    showTask(authors, 100);
}
void TJOV_menu::maintain_subjectsClick() {
    showTask(subjects, 100);
}
void TJOV_menu::aboutClick() {
    showTask(jov_about, 140);
}
void TJOV_menu::find_articlesClick() {
    showTask(find, 100);
    if (find)
        find->focusBox();
}

void TJOV_menu::check_indexClick() {
    showTask(check, 100);
}

void TJOV_menu::file_baseClick() {}
void TJOV_menu::file_exitClick() {
    close();
}
void TJOV_menu::Btn_ExitClick() {
    close();
}

void TJOV_menu::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        bool end = true;
        if (onClosing) {
            try {
                end = onClosing();
            } catch (const std::exception& e) {
                jov::reportError(e);
            } catch (...) {
                jov::reportUnknownError();
            }
        }
        if (!end) {
            event->ignore();
            return;
        }
        closing_ = true;
    }
    event->accept();
    emit closed();
}

void TJOV_menu::resizeEvent(QResizeEvent* event) {
    jov::TaskWindow::resizeEvent(event);
    MainMenu->setGeometry(0, 0, width(), MainMenu->sizeHint().height());
    jov::guarded([this] { FormResize(); })();
}
