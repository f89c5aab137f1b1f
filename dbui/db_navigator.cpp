#include "dbui/db_navigator.h"

#include "shell/desktop.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace jov {
namespace {

struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};

// In the order of the Button bits.
constexpr ButtonLook looks[10] = {
    {"first", "|\u25C0", "First record"},  {"prior", "\u25C0", "Prior record"}, {"next", "\u25B6", "Next record"},
    {"last", "\u25B6|", "Last record"},    {"insert", "+", "Insert record"},    {"delete", "\u2212", "Delete record"},
    {"edit", "\u25B2", "Edit record"},     {"post", "\u2713", "Post edit"},     {"cancel", "\u2715", "Cancel edit"},
    {"refresh", "\u21BB", "Refresh data"},
};

int slot(DBNavigator::Button b) {
    int i = 0;
    while (!(int(b) & (1 << i)))
        ++i;
    return i;
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(looks[i].name));
        b->setText(QString::fromUtf8(looks[i].glyph));
        b->setToolTip(QString::fromLatin1(looks[i].hint));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        auto which = Button(1 << i);
        connect(b, &QToolButton::clicked, this, guarded([this, which] { click(which); }));
        layout->addWidget(b);
        buttons_[i] = b;
    }
    updateButtons();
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
