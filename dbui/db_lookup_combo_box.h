#pragma once
// The lookup list: a drop-down bound to a field (the data field) of one data source and to a
// list source, with a key field and a list field. It offers the list field of every row of the
// list source, read where it is and afresh whenever those rows change, sorted as a reader sorts
// them (the user's locale, case and accents ignored; the list source keeps its own order), and
// selects the entry whose key equals the data field of the current row. Choosing an entry writes
// its key into the data field (auto edit). The list source may belong to another window.
//
// Typed into, the box offers in a completer the names that contain what was typed, case and
// accents ignored (ø as o, ß as ss: db/letter_fold.h); Enter or Tab chooses the first of them, or
// the one chosen in the list with the arrow keys. Blanks alone offer nothing; a text that names no
// entry gives way to the entry's own name when the box is left.

#include "dbui/data_source.h"

#include <QComboBox>

class QCompleter;

namespace jov {

class LookupListModel;
class LookupFilter;

// Every combo box of the program: its entry changes only by a deliberate choice. The wheel over a
// box that has not got the focus neither changes its entry nor gives it the focus; the window
// under it takes the wheel, and scrolls if it can.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class DBLookupComboBox : public ComboBox, public FieldBinding {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);

    DataSource* listSource() const;
    void setListSource(DataSource* source);
    QString keyField() const;
    void setKeyField(const QString& name);
    QString listField() const;
    void setListField(const QString& name);

    // The key of the selected entry; null when no entry is selected. While the data source is closed
    // (criteria entry), an entry the user chose is a kept choice: its key and its name stay from the
    // moment of the choice until the next choice, setKeyValue or restoreChoice, even when the list is
    // read afresh without it. The name then shows as the free text, and this is its key.
    Value keyValue() const;
    // Selects the entry with this key, or none, and ends a kept choice. Writes nothing to the data field.
    void setKeyValue(const Value& key);

    // A text shown while no entry is selected, until the selection next changes.
    void setFreeText(const QString& text);
    // What the box shows: the selected entry's text, or the free text.
    QString text() const;

    // The key and the text the box holds, to be put back as they were: a key that is not null is
    // kept as the user's choice of an entry of that name, and a null key shows the text as free text.
    struct Choice {
        Value key;
        QString text;
    };
    Choice choice() const { return {keyValue(), text()}; }
    void restoreChoice(const Choice& choice);

    // The completer that offers the names containing what was typed.
    QCompleter* completer() const { return completer_; }

    // A text as the box compares it with the names: letters folded (db/letter_fold.h), accents and
    // case dropped.
    static QString folded(const QString& text);

signals:
    // The user chose an entry, or left the box.
    void editingDone();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int findKey(const Value& key) const;
    void select(int row);
    void followData();
    void onListReset();
    void onUserChoice(int row);
    // The free text, shown in the box's edit while no entry is selected.
    void showFreeText(const QString& text);
    // The typed text offered in the completer.
    void offer(const QString& typed);
    // The user typed a text that is not the entry's name.
    bool typing() const;
    // The first name the completer offers, or the one it has current, chosen; false when it offers none.
    bool chooseOffered(bool onlyWhenOne);
    // The entry's own name back in the box.
    void showEntry();
    // The free text's colour for the palette in use.
    void recolour();

    LookupListModel* model_;
    LookupFilter* filter_;
    QCompleter* completer_;
    Value heldKey_;     // the key chosen last, to select again when the list is read afresh
    bool kept_ = false; // heldKey_ is a kept choice, its name the free text
};

} // namespace jov
