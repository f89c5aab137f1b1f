#include "dbui/db_lookup_combo_box.h"

#include "shell/desktop.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QProxyStyle>
#include <QWheelEvent>
#include <functional>

namespace jov {

// The entries of a lookup list: the list field of each row of the list source, read from the
// dataset whenever the box asks.
class LookupListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::function<void()> afterReset;
    SourceSubscription subscription;
    QString keyField;
    QString listField;

    DataSource* source() const { return subscription.source(); }
    Dataset* dataset() const { return source() && source()->active() ? source()->dataset() : nullptr; }

    void setSource(DataSource* s) {
        subscription.bind(s, this, [this](DatasetEvent event, int field) { onDatasetChanged(event, field); });
        reset();
    }

    void reset() {
        beginResetModel();
        Dataset* ds = dataset();
        keyIndex_ = ds ? ds->fieldIndex(keyField.toStdString()) : -1;
        listIndex_ = ds ? ds->fieldIndex(listField.toStdString()) : -1;
        rows_ = ds ? ds->recordCount() : 0;
        endResetModel();
        if (afterReset)
            afterReset();
    }

    Value key(int row) const {
        Dataset* ds = dataset();
        if (!ds || keyIndex_ < 0 || row < 0 || row >= rows_ || row >= ds->recordCount())
            return {};
        return ds->value(row, keyIndex_);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        Dataset* ds = dataset();
        if (!ds || listIndex_ < 0 || !index.isValid() || index.row() >= rows_ || index.row() >= ds->recordCount())
            return {};
        return QString::fromStdString(displayText(ds->value(index.row(), listIndex_)));
    }

private:
    void onDatasetChanged(DatasetEvent event, int field) {
        Dataset* ds = dataset();
        bool whole =
            event == DatasetEvent::Opened || event == DatasetEvent::Closed || event == DatasetEvent::RowsChanged;
        if (whole || (ds ? ds->recordCount() : 0) != rows_) {
            reset();
        } else if (event == DatasetEvent::ValueChanged && ds && ds->recNo() >= 0) {
            // An entry being edited in the list source's own window.
            if (field == listIndex_)
                emit dataChanged(index(ds->recNo()), index(ds->recNo()));
            else if (field == keyIndex_ && afterReset)
                afterReset();
        }
    }

    int keyIndex_ = -1;
    int listIndex_ = -1;
    int rows_ = 0;
};

namespace {

// Keys are compared as the user reads them, so an integer key matches the same number held as
// text or as a real in the other table: SQLite lets any column hold any type.
bool sameKey(const Value& a, const Value& b) {
    if (isNull(a) || isNull(b))
        return false;
    return displayText(a) == displayText(b);
}

// Styles that open the list over the current entry ignore the number of visible entries; this one
// drops it below the box. A style sheet would do the same, but a widget with a style sheet of its
// own no longer takes its window's font. One style serves every box; the application owns it.
class ListBelowStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* listBelowStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new ListBelowStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ComboBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : ComboBox(parent), FieldBinding(this, [this] { followData(); }), model_(new LookupListModel(this)) {
    setModel(model_);
    setMaxVisibleItems(12);
    setStyle(listBelowStyle());
    model_->afterReset = [this] { onListReset(); };
    connect(this, &QComboBox::activated, this, guarded([this](int row) { onUserChoice(row); }));
    select(-1);
}

DataSource* DBLookupComboBox::listSource() const {
    return model_->source();
}

void DBLookupComboBox::setListSource(DataSource* source) {
    model_->setSource(source);
}

QString DBLookupComboBox::keyField() const {
    return model_->keyField;
}

void DBLookupComboBox::setKeyField(const QString& name) {
    model_->keyField = name;
    model_->reset();
}

QString DBLookupComboBox::listField() const {
    return model_->listField;
}

void DBLookupComboBox::setListField(const QString& name) {
    model_->listField = name;
    model_->reset();
}

Value DBLookupComboBox::keyValue() const {
    if (currentIndex() < 0 && kept_)
        return heldKey_;
    return model_->key(currentIndex());
}

void DBLookupComboBox::setKeyValue(const Value& key) {
    heldKey_ = key;
    kept_ = false;
    setPlaceholderText({});
    select(findKey(key));
}

void DBLookupComboBox::setFreeText(const QString& text) {
    setPlaceholderText(text);
    update();
}

QString DBLookupComboBox::text() const {
    return currentIndex() >= 0 ? currentText() : placeholderText();
}

void DBLookupComboBox::restoreChoice(const Choice& choice) {
    setKeyValue(choice.key);
    kept_ = !isNull(choice.key);
    setFreeText(choice.text);
}

int DBLookupComboBox::findKey(const Value& key) const {
    if (isNull(key))
        return -1;
    // Keep the entry the user chose when another entry has the same key.
    if (sameKey(model_->key(currentIndex()), key))
        return currentIndex();
    for (int r = 0; r < model_->rowCount(); ++r)
        if (sameKey(model_->key(r), key))
            return r;
    return -1;
}

void DBLookupComboBox::select(int row) {
    if (currentIndex() != row)
        setCurrentIndex(row);
}

void DBLookupComboBox::followData() {
    heldKey_ = link_.value();
    kept_ = false;
    setPlaceholderText({});
    select(findKey(heldKey_));
}

void DBLookupComboBox::onListReset() {
    // Reading the entries afresh drops the selection; take it up again from the data field, or,
    // with the data source closed (criteria entry), from the entry chosen last.
    if (link_.bound())
        followData();
    else
        select(findKey(heldKey_));
}

void DBLookupComboBox::onUserChoice(int row) {
    Value key = model_->key(row);
    heldKey_ = key;
    // With the data source closed (criteria entry) the box is a plain choice that writes nothing,
    // and that the list's next reading must not take away: the user chose it as a criterion.
    kept_ = !link_.bound();
    setPlaceholderText(kept_ ? itemText(row) : QString());
    if (!kept_)
        link_.writeValue(std::move(key));
    emit editingDone();
}

void DBLookupComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    emit editingDone();
}

} // namespace jov
