#include "dbui/db_lookup_combo_box.h"

#include "db/letter_fold.h"
#include "dbui/row_sort.h"
#include "shell/colour_pairs.h"
#include "shell/desktop.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QCollator>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QSortFilterProxyModel>
#include <QWheelEvent>
#include <functional>
#include <numeric>

namespace jov {

// The entries of a lookup list: the list field of each row of the list source, read from the
// dataset whenever the box asks, in the order a reader sorts them; the dataset keeps its own.
class LookupListModel : public QAbstractListModel {
public:
    explicit LookupListModel(QObject* parent) : QAbstractListModel(parent) {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
    }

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
        if (ds && listIndex_ >= 0) {
            order_ = sorter_.sortedRows(*ds, listIndex_, Qt::AscendingOrder, collator_);
        } else {
            order_.resize(static_cast<std::size_t>(rows_));
            std::iota(order_.begin(), order_.end(), 0);
        }
        entryOf_.assign(static_cast<std::size_t>(rows_), -1);
        for (std::size_t i = 0; i < order_.size(); ++i)
            entryOf_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
        folded_.clear();
        endResetModel();
        if (afterReset)
            afterReset();
    }

    // The dataset's row of an entry.
    int rowOf(int entry) const {
        return entry >= 0 && entry < static_cast<int>(order_.size()) ? order_[static_cast<std::size_t>(entry)] : -1;
    }

    Value key(int entry) const {
        Dataset* ds = dataset();
        const int row = rowOf(entry);
        if (!ds || keyIndex_ < 0 || row < 0 || entry >= rows_ || row >= ds->recordCount())
            return {};
        return ds->value(row, keyIndex_);
    }

    QString text(int entry) const {
        Dataset* ds = dataset();
        const int row = rowOf(entry);
        if (!ds || listIndex_ < 0 || row < 0 || entry >= rows_ || row >= ds->recordCount())
            return {};
        return QString::fromStdString(displayText(ds->value(row, listIndex_)));
    }

    // The entry's name as the completer compares it, folded once for all entries at the first ask
    // after the list was read.
    const QString& foldedText(int entry) const {
        if (folded_.size() != static_cast<std::size_t>(rows_)) {
            folded_.resize(static_cast<std::size_t>(rows_));
            for (int e = 0; e < rows_; ++e)
                folded_[static_cast<std::size_t>(e)] = DBLookupComboBox::folded(text(e));
        }
        return folded_[static_cast<std::size_t>(entry)];
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid())
            return {};
        return text(index.row());
    }

private:
    void onDatasetChanged(DatasetEvent event, int field) {
        Dataset* ds = dataset();
        bool whole =
            event == DatasetEvent::Opened || event == DatasetEvent::Closed || event == DatasetEvent::RowsChanged;
        if (whole || (ds ? ds->recordCount() : 0) != rows_) {
            reset();
        } else if (event == DatasetEvent::ValueChanged && ds && ds->recNo() >= 0) {
            // An entry being edited in the list source's own window; it takes its place in the order
            // when its row is posted.
            const int entry = ds->recNo() < rows_ ? entryOf_[static_cast<std::size_t>(ds->recNo())] : -1;
            if (field == listIndex_ && entry >= 0) {
                if (folded_.size() == static_cast<std::size_t>(rows_))
                    folded_[static_cast<std::size_t>(entry)] = DBLookupComboBox::folded(text(entry));
                emit dataChanged(index(entry), index(entry));
            } else if (field == keyIndex_ && afterReset) {
                afterReset();
            }
        }
    }

    int keyIndex_ = -1;
    int listIndex_ = -1;
    int rows_ = 0;
    QCollator collator_;
    RowSorter sorter_;
    std::vector<int> order_;   // the dataset's row of each entry
    std::vector<int> entryOf_; // the entry of each row of the dataset
    mutable std::vector<QString> folded_;
};

// The entries whose names contain the folded text typed, in the list's order.
class LookupFilter : public QSortFilterProxyModel {
public:
    LookupFilter(LookupListModel* list, QObject* parent) : QSortFilterProxyModel(parent), list_(list) {
        setSourceModel(list);
        setDynamicSortFilter(false);
    }
    void setTyped(const QString& foldedText) {
        typed_ = foldedText;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        return !parent.isValid() && !typed_.isEmpty() && list_->foldedText(row).contains(typed_);
    }

private:
    LookupListModel* list_;
    QString typed_;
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
    : ComboBox(parent), FieldBinding(this, [this] { followData(); }), model_(new LookupListModel(this)),
      filter_(new LookupFilter(model_, this)), completer_(new QCompleter(filter_, this)) {
    setModel(model_);
    setMaxVisibleItems(12);
    setStyle(listBelowStyle());
    // Typed into, the box offers the names that contain the text: its own completer, not the
    // toolkit's one of the names that begin with it, nor a new entry.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setCompleter(nullptr);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(12);
    completer_->setWidget(this);
    completer_->popup()->setObjectName(QStringLiteral("lookupOffer"));
    // Tens of thousands of names, each one line of the box's font: the lists lay them out by the
    // first one's height instead of asking each.
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(completer_->popup()), view()})
        if (auto* names = qobject_cast<QListView*>(list))
            names->setUniformItemSizes(true);
    model_->afterReset = [this] { onListReset(); };
    connect(this, &QComboBox::activated, this, guarded([this](int row) { onUserChoice(row); }));
    connect(lineEdit(), &QLineEdit::textEdited, this, guarded([this](const QString& typed) { offer(typed); }));
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            guarded([this](const QModelIndex& offered) {
                const auto* completion = qobject_cast<const QAbstractProxyModel*>(completer_->completionModel());
                const QModelIndex entry = filter_->mapToSource(completion ? completion->mapToSource(offered) : offered);
                if (entry.isValid()) {
                    select(entry.row());
                    onUserChoice(entry.row());
                }
            }));
    // Enter on a text that names no entry exactly (the toolkit's own Enter chooses one that does)
    // chooses the first name offered.
    connect(lineEdit(), &QLineEdit::returnPressed, this, guarded([this] {
                if (typing() && !chooseOffered(false))
                    showEntry();
            }));
    recolour();
    select(-1);
}

QString DBLookupComboBox::folded(const QString& text) {
    const std::string letters = foldLetters(text.toStdString());
    QString decomposed = QString::fromStdString(letters).normalized(QString::NormalizationForm_D);
    decomposed.removeIf([](QChar c) {
        const QChar::Category cat = c.category();
        return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
    });
    return decomposed.toCaseFolded();
}

void DBLookupComboBox::recolour() {
    // The free text's grey, readable against the edit's background on a light desktop or a dark one.
    QPalette p = lineEdit()->palette();
    const ColourPair pair = colourPair(ColourRole::Placeholder, palette());
    p.setColor(QPalette::PlaceholderText, pair.text);
    lineEdit()->setPalette(p);
}

void DBLookupComboBox::changeEvent(QEvent* event) {
    ComboBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && lineEdit())
        recolour();
}

void DBLookupComboBox::offer(const QString& typed) {
    // Blanks alone offer nothing, as they choose nothing.
    if (typed.trimmed().isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    filter_->setTyped(folded(typed));
    if (filter_->rowCount() == 0) {
        completer_->popup()->hide();
        return;
    }
    // The list offered is a window of its own, which takes no font from the box's window.
    QAbstractItemView* offered = completer_->popup();
    if (offered->font() != font())
        offered->setFont(font());
    completer_->complete();
    // Enter or Tab chooses the first name offered unless the user moves to another.
    offered->selectionModel()->setCurrentIndex(completer_->completionModel()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
}

bool DBLookupComboBox::typing() const {
    const QString shown = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    return lineEdit() && lineEdit()->isModified() && lineEdit()->text() != shown;
}

bool DBLookupComboBox::chooseOffered(bool onlyWhenOne) {
    if (lineEdit()->text().trimmed().isEmpty())
        return false;
    filter_->setTyped(folded(lineEdit()->text()));
    if (filter_->rowCount() == 0 || (onlyWhenOne && filter_->rowCount() != 1))
        return false;
    const int entry = filter_->mapToSource(filter_->index(0, 0)).row();
    select(entry);
    onUserChoice(entry);
    return true;
}

void DBLookupComboBox::showEntry() {
    completer_->popup()->hide();
    lineEdit()->setText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
    lineEdit()->setModified(false);
}

bool DBLookupComboBox::event(QEvent* event) {
    // Esc while typing gives the entry's name back, before it reaches the window's keys.
    if (event->type() == QEvent::ShortcutOverride && typing() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return ComboBox::event(event);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && typing()) {
        showEntry();
        event->accept();
        return;
    }
    ComboBox::keyPressEvent(event);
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
    showFreeText({});
    select(findKey(key));
}

void DBLookupComboBox::setFreeText(const QString& text) {
    showFreeText(text);
    update();
}

void DBLookupComboBox::showFreeText(const QString& text) {
    setPlaceholderText(text);
    lineEdit()->setPlaceholderText(text);
}

QString DBLookupComboBox::text() const {
    return currentIndex() >= 0 ? itemText(currentIndex()) : placeholderText();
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
    // What was typed gives way to the entry, chosen or not.
    showEntry();
}

void DBLookupComboBox::followData() {
    heldKey_ = link_.value();
    kept_ = false;
    showFreeText({});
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
    showFreeText(kept_ ? itemText(row) : QString());
    if (!kept_)
        link_.writeValue(std::move(key));
    emit editingDone();
}

void DBLookupComboBox::focusInEvent(QFocusEvent* event) {
    ComboBox::focusInEvent(event);
    // What the user types next is a name to look for, not an addition to the one shown.
    if (event->reason() != Qt::PopupFocusReason && lineEdit() && !typing())
        lineEdit()->selectAll();
}

void DBLookupComboBox::focusOutEvent(QFocusEvent* event) {
    // The completer's list takes the keys while it shows, not the focus.
    if (event->reason() != Qt::PopupFocusReason && lineEdit() && typing()) {
        completer_->popup()->hide();
        // A text that names one entry alone chooses it; any other gives way to the entry's name.
        if (!chooseOffered(true))
            showEntry();
    }
    QComboBox::focusOutEvent(event);
    emit editingDone();
}

} // namespace jov
