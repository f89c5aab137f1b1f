#include "dbui/db_navigator.h"

#include "shell/control_layout.h"
#include "shell/desktop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>

namespace jov {
namespace {

struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
    // The keys that press it anywhere in the navigator's window, the first named in its hint; 0 ends.
    std::array<int, 3> keys;
};

constexpr int ctrl(Qt::Key key) {
    return QKeyCombination(Qt::ControlModifier, key).toCombined();
}

// In the order of the Button bits. An edit in progress is posted with Ctrl+S or Ctrl+Enter, as in
// other programs' forms, and Esc cancels it.
constexpr ButtonLook looks[10] = {
    {"first", "|\u25C0", "First record", {ctrl(Qt::Key_Home)}},
    {"prior", "\u25C0", "Prior record", {ctrl(Qt::Key_PageUp)}},
    {"next", "\u25B6", "Next record", {ctrl(Qt::Key_PageDown)}},
    {"last", "\u25B6|", "Last record", {ctrl(Qt::Key_End)}},
    {"insert", "+", "Insert record", {}},
    {"delete", "\u2212", "Delete record", {}},
    {"edit", "\u25B2", "Edit record", {}},
    {"post", "\u2713", "Post edit", {ctrl(Qt::Key_S), ctrl(Qt::Key_Return), ctrl(Qt::Key_Enter)}},
    {"cancel", "\u2715", "Cancel edit", {Qt::Key_Escape}},
    {"refresh", "\u21BB", "Refresh data", {}},
};

// Ctrl+Home and Ctrl+End are a memo's or an edit's own keys, to the start and end of its text.
bool isTextKey(int key) {
    return key == ctrl(Qt::Key_Home) || key == ctrl(Qt::Key_End);
}

bool isTextEditor(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

int slot(DBNavigator::Button b) {
    int i = 0;
    while (!(int(b) & (1 << i)))
        ++i;
    return i;
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    // A window fitted into a small screen keeps its navigator in the bar with its buttons.
    setFitRole(*this, FitRole::Button);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(looks[i].name));
        b->setText(QString::fromUtf8(looks[i].glyph));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Tab reaches the buttons and Space presses them; a click leaves the focus where it is,
        // in the field the user is typing into.
        b->setFocusPolicy(Qt::TabFocus);
        auto which = Button(1 << i);
        connect(b, &QToolButton::clicked, this, guarded([this, which] { click(which); }));
        QString hint = QString::fromLatin1(looks[i].hint);
        if (looks[i].keys[0])
            hint += QStringLiteral(" (%1)").arg(keyOf(which).toString(QKeySequence::NativeText));
        for (int key : looks[i].keys) {
            if (!key)
                break;
            // A shortcut of the navigator's window: it acts wherever the focus is in that window.
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, guarded([this, which] { pressByKey(which); }));
            shortcuts_.push_back({shortcut, key});
        }
        b->setToolTip(hint);
        layout->addWidget(b);
        buttons_[i] = b;
    }
    // Tab goes through the buttons as one block wherever a window puts the navigator in its tab
    // order: reordering the chain moves a widget together with the children its focus proxy leads to.
    setFocusProxy(buttons_[0]);
    // A shortcut takes its key even from the widget with the focus (a read-only memo does not
    // claim Ctrl+Home), so the text keys are withdrawn while a memo or an edit has the focus.
    focusFollower_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    updateButtons();
}

DBNavigator::~DBNavigator() {
    // The focus moves while the widget part goes (its window closes), after this part has gone.
    disconnect(focusFollower_);
}

QKeySequence DBNavigator::keyOf(Button b) {
    const int key = looks[slot(b)].keys[0];
    return key ? QKeySequence(key) : QKeySequence();
}

void DBNavigator::followFocus(QWidget* now) {
    const bool inText = now && now->window() == window() && isTextEditor(now);
    for (const auto& [shortcut, key] : shortcuts_)
        if (isTextKey(key))
            shortcut->setKey(inText ? QKeySequence() : QKeySequence(key));
}

QToolButton* DBNavigator::button(Button b) const {
    return buttons_[slot(b)];
}

void DBNavigator::setDataSource(DataSource* source) {
    subscription_.bind(source, this, [this] { updateButtons(); });
    updateButtons();
}

void DBNavigator::setVisibleButtons(Buttons buttons) {
    visible_ = buttons;
    for (int i = 0; i < 10; ++i)
        buttons_[i]->setVisible(visible_.testFlag(Button(1 << i)));
}

void DBNavigator::updateButtons() {
    bool active = dataSource() && dataSource()->active();
    Dataset* ds = active ? dataSource()->dataset() : nullptr;
    int row = ds ? ds->recNo() : -1;
    int count = ds ? ds->recordCount() : 0;
    auto state = active ? ds->state() : DatasetState::Inactive;
    bool editing = state == DatasetState::Edit || state == DatasetState::Insert;

    auto set = [this](Button b, bool on) { button(b)->setEnabled(on); };
    set(First, active && row > 0);
    set(Prior, active && row > 0);
    set(Next, active && row >= 0 && row < count - 1);
    set(Last, active && row >= 0 && row < count - 1);
    set(Insert, active);
    set(Delete, active && row >= 0);
    set(Edit, active && row >= 0 && state == DatasetState::Browse);
    set(Post, editing);
    set(Cancel, editing);
    set(Refresh, active);
}

void DBNavigator::pressByKey(Button b) {
    // The button's own click, so that a key does exactly what a click does.
    if (visible_.testFlag(b))
        button(b)->click();
}

void DBNavigator::click(Button b) {
    if (!button(b)->isEnabled())
        return;
    doAction(b);
    updateButtons();
    emit buttonClicked(b);
}

void DBNavigator::doAction(Button b) {
    Dataset* ds = dataSource()->dataset();
    switch (b) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        ds->insert();
        break;
    case Delete:
        // A row that cannot go is refused before the question.
        ds->checkRemovable();
        if (!Desktop::current().confirm(deleteQuestion()))
            return;
        ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        if (dataSource()->editing())
            ds->post();
        dataSource()->redisplay();
        break;
    }
}

} // namespace jov
