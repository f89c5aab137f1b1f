#pragma once
// The navigator: ten buttons that call the dataset operation of their name on the current row.
// A button that cannot act at the moment is disabled; over a closed dataset all are. Delete asks
// for confirmation through the desktop. Refresh posts an edit in progress and redisplays the rows
// in memory: it neither reads the file nor writes pending changes.
//
// The buttons take part in the window's tab order, as one block at the navigator's place, and Space
// presses the one with the focus. Ctrl+PgUp and Ctrl+PgDown press prior and next wherever the focus
// is in the navigator's window, Ctrl+Home and Ctrl+End first and last except in a memo or an edit,
// where they stay the text's own keys; Ctrl+S and Ctrl+Enter press post, Esc cancel. Each button's
// hint names its first key.

#include "dbui/data_source.h"

#include <QFlags>
#include <QKeySequence>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class QShortcut;
class QToolButton;

namespace jov {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_ENUM(Button)
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons allButtons() { return Buttons(0x3ff); }

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;

    DataSource* dataSource() const { return subscription_.source(); }
    void setDataSource(DataSource* source);

    // All ten are visible unless set otherwise.
    Buttons visibleButtons() const { return visible_; }
    void setVisibleButtons(Buttons buttons);

    // The widget of one button (objectName "first", "prior" ... "refresh").
    QToolButton* button(Button b) const;

    // Does what a click on the button does (the click handler is told afterwards).
    void click(Button b);
    // The first key that presses the button anywhere in the navigator's window; empty for none.
    static QKeySequence keyOf(Button b);
    // The button's key was pressed in the navigator's window: a click on the button, when it is shown.
    void pressByKey(Button b);

    // The question that delete asks before it deletes.
    static QString deleteQuestion() { return QStringLiteral("Delete record?"); }

signals:
    // After a button's action, with the button pressed. Not sent when the action failed.
    void buttonClicked(jov::DBNavigator::Button button);

private:
    void doAction(Button b);
    void updateButtons();
    void followFocus(QWidget* now);

    SourceSubscription subscription_;
    std::array<QToolButton*, 10> buttons_{};
    std::vector<std::pair<QShortcut*, int>> shortcuts_; // with the key each was made for
    QMetaObject::Connection focusFollower_;
    Buttons visible_ = allButtons();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBNavigator::Buttons)

} // namespace jov
