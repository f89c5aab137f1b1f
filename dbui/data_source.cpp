/*
 * Carries a dataset's events to the controls and the user's changes back to the dataset. An event
 * enters at DataSource::datasetEvent, leaves as the datasetChanged signal and reaches FieldLink,
 * which calls the control's refresh callback. A change goes through FieldLink::write and tryWrite,
 * which must get the dataset into an editing state before setting the field. Two members tie this
 * together: writing_ mutes the events of the link's own write, and before_ keeps the value that
 * Escape restores.
 */
#include "dbui/data_source.h"

#include "shell/desktop.h"

#include <QKeyEvent>

namespace jov {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent) {
    setDataset(dataset);
}

// The dataset holds a pointer to this observer, so it must be told before the object goes.
DataSource::~DataSource() {
    if (dataset_)
        dataset_->removeObserver(this);
}

void DataSource::setDataset(Dataset* dataset) {
    if (dataset == dataset_)
        return;
    if (dataset_)
        dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_)
        dataset_->addObserver(this);
    // Sent for a null dataset too, so that controls drop the values of the old one.
    emit datasetChanged(DatasetEvent::RowsChanged, -1);
}

bool DataSource::active() const {
    return dataset_ && dataset_->active();
}

DatasetState DataSource::state() const {
    return dataset_ ? dataset_->state() : DatasetState::Inactive;
}

bool DataSource::editing() const {
    auto s = state();
    return s == DatasetState::Edit || s == DatasetState::Insert;
}

// An edit or insert already under way is accepted whatever autoEdit_ says; the flag only decides
// whether typing may start one from Browse.
bool DataSource::beginUserEdit() {
    if (!active())
        return false;
    if (state() == DatasetState::Browse) {
        if (!autoEdit_)
            return false;
        // Over no row (a query that found nothing) the dataset's edit begins an insert.
        dataset_->edit();
    }
    return editing();
}

void DataSource::redisplay() {
    emit datasetChanged(DatasetEvent::RowsChanged, -1);
}

void DataSource::datasetEvent(Dataset&, DatasetEvent event, int field) {
    // The event comes from inside a dataset operation: a control that fails to show it must not
    // break the operation halfway or keep the other observers from hearing of it.
    try {
        emit datasetChanged(event, field);
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        reportUnknownError();
    }
}

void DataSource::datasetDestroyed(Dataset&) {
    // Cleared before the signal, so that slots find the source inactive and the destructor does
    // not call a dataset that is gone.
    dataset_ = nullptr;
    try {
        emit datasetChanged(DatasetEvent::Closed, -1);
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        reportUnknownError();
    }
}

FieldLink::FieldLink(QObject* context, std::function<void()> refresh)
    : context_(context), refresh_(std::move(refresh)) {}

void FieldLink::setSource(DataSource* source) {
    if (source == subscription_.source())
        return;
    subscription_.bind(source, context_, [this](DatasetEvent event, int field) { onDatasetChanged(event, field); });
    before_.reset();
    refresh_();
}

void FieldLink::setFieldName(const QString& name) {
    fieldName_ = name;
    before_.reset();
    refresh_();
}

void FieldLink::onDatasetChanged(DatasetEvent event, int field) {
    if (writing_)
        return;
    // The kept value belongs to one edit of one row, so it is dropped when the editing ends or the
    // row may be another. This stands before the field test below, since an event for another
    // field can also show that the editing is over.
    if (!source() || !source()->editing() || event == DatasetEvent::Scrolled || event == DatasetEvent::Opened ||
        event == DatasetEvent::Closed)
        before_.reset();
    if (event == DatasetEvent::ValueChanged && field != fieldIndex())
        return;
    refresh_();
}

void FieldLink::writeFromUser(const QString& text) {
    write([&text](Dataset& ds, int field) { ds.setText(field, text.toStdString()); });
}

void FieldLink::writeValue(Value value) {
    // The value is moved out, so the function may run only once; tryWrite calls it at most once.
    write([&value](Dataset& ds, int field) { ds.setValue(field, std::move(value)); });
}

void FieldLink::write(const std::function<void(Dataset&, int)>& set) {
    bool written = false;
    writing_ = true;
    try {
        written = tryWrite(set);
    } catch (...) {
        // Without this an exception would leave the link deaf to every later event.
        writing_ = false;
        refresh_();
        throw;
    }
    writing_ = false;
    if (!written)
        refresh_();
}

bool FieldLink::undoOnEscape(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || !before_ || !source() ||
        !source()->editing())
        return false;
    // Taken out first, because setValue may send events that reset before_ while the value is
    // still in use.
    Value before = std::move(*before_);
    before_.reset();
    guarded([this, &before] {
        Dataset* ds = source()->dataset();
        int f = ds->fieldIndex(fieldName_.toStdString());
        if (f < 0)
            return;
        ds->setValue(f, std::move(before));
        // With this field restored, an edit that changes nothing else is ended as well.
        if (ds->changesNothing())
            ds->cancel();
    })();
    refresh_();
    event->accept();
    return true;
}

bool FieldLink::bound() const {
    return source() && source()->active() && !fieldName_.isEmpty();
}

int FieldLink::fieldIndex() const {
    if (!bound())
        return -1;
    return source()->dataset()->fieldIndex(fieldName_.toStdString());
}

Value FieldLink::value() const {
    int f = fieldIndex();
    if (f < 0)
        return {};
    Dataset* ds = source()->dataset();
    int row = ds->recNo();
    // An open dataset may have no current row; the field then shows as a null value.
    if (row < 0)
        return {};
    return ds->value(row, f);
}

QString FieldLink::text() const {
    return QString::fromStdString(displayText(value()));
}

bool FieldLink::tryWrite(const std::function<void(Dataset&, int)>& set) {
    if (!bound())
        return false;
    Dataset* ds = source()->dataset();
    const int f = ds->requiredFieldIndex(fieldName_.toStdString());
    if (!source()->beginUserEdit())
        return false;
    // Only the first write of an edit keeps the value: if "a" becomes "ab" and then "abc", Escape
    // brings back "a". It is read after beginUserEdit, which may have begun an insert and so
    // changed the current row.
    if (!before_)
        before_ = ds->value(ds->recNo(), f);
    set(*ds, f);
    return true;
}

} // namespace jov
