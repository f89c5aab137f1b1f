#pragma once
// The data source joins one dataset to the controls that show it. It subscribes to the dataset's
// observers and passes every event on as a Qt signal, so controls need not know the dataset's
// lifetime rules; with auto edit, a change the user makes in a bound control puts the dataset
// into edit mode on the current row.
//
// A dataset destroyed before its data source leaves it bound to nothing, so the controls show
// nothing; a data source destroyed first unsubscribes.

#include "db/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace jov {

class DataSource : public QObject, private DatasetObserver {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(Dataset* dataset, QObject* parent = nullptr);
    ~DataSource() override;

    Dataset* dataset() const { return dataset_; }
    // Binds another dataset (or none); the controls redisplay at once.
    void setDataset(Dataset* dataset);

    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

    // A dataset is bound and open.
    bool active() const;
    // The dataset's state; Inactive without a dataset.
    DatasetState state() const;
    bool editing() const;

    // Called by a control when the user changes it: with auto edit, a dataset in browse mode goes
    // into edit mode on the current row, or, over no row, inserts one (the dataset's edit rule).
    // True when the current row can then take the change. Throws what the dataset's edit throws.
    bool beginUserEdit();

    // Tells every control to show the rows in memory afresh (the navigator's refresh).
    void redisplay();

signals:
    // An event of the bound dataset, passed on as it came. Opened, Closed and RowsChanged mean
    // "show everything afresh"; so does a change of the bound dataset, which comes as RowsChanged.
    // field is the field index for ValueChanged, -1 otherwise.
    void datasetChanged(jov::DatasetEvent event, int field);

private:
    void datasetEvent(Dataset& dataset, DatasetEvent event, int field) override;
    void datasetDestroyed(Dataset& dataset) override;

    Dataset* dataset_ = nullptr;
    bool autoEdit_ = true;
};

// A control's subscription to the events of one data source. Binding another source (or none)
// ends the subscription to the first; the source's destruction ends it too.
class SourceSubscription {
public:
    DataSource* source() const { return source_; }
    // onEvent(DatasetEvent event, int field) runs for every event, as long as context lives.
    template <class OnEvent> void bind(DataSource* source, QObject* context, OnEvent onEvent) {
        QObject::disconnect(connection_);
        source_ = source;
        if (source)
            connection_ = QObject::connect(source, &DataSource::datasetChanged, context, std::move(onEvent));
    }

private:
    QPointer<DataSource> source_;
    QMetaObject::Connection connection_;
};

// One control's tie to a field of the current row of a data source, shared by the edit, the memo
// and the lookup list: the binding, the redisplay on the source's events, the user's writes and
// Escape.
class FieldLink {
public:
    // refresh is how the control shows the field afresh; context owns the connection to the source.
    FieldLink(QObject* context, std::function<void()> refresh);

    DataSource* source() const { return subscription_.source(); }
    // Binds another data source (or none) and redisplays. From then on the control redisplays at
    // every event of the source that concerns its field, except while its own typing reaches the
    // dataset: the widget already shows that text, and showing it again would move the cursor.
    void setSource(DataSource* source);
    const QString& fieldName() const { return fieldName_; }
    // Field names are matched without regard to case. Redisplays.
    void setFieldName(const QString& name);

    // A field name is set and the source's dataset is open: the control shows and writes the
    // field (or reports that the dataset has no such field).
    bool bound() const;
    // The field's index in the open dataset; -1 when unbound, closed, or the field is absent.
    int fieldIndex() const;
    // The field's value in the current row; null when there is nothing to show.
    Value value() const;
    // A control set read-only shows its field, and its text can be selected and copied, but the
    // user cannot change it.
    void setReadOnly(bool on) { readOnly_ = on; }
    // The control takes no typing: it is set read-only, or there is no field to write to.
    bool readOnly() const { return readOnly_ || fieldIndex() < 0; }
    // The field's display text in the current row; empty when there is nothing to show.
    QString text() const;

    // Writes a text the user typed into the field of the current row, starting an edit (auto edit),
    // as the dataset reads typed text (an integer field takes a whole number as an integer).
    // When the row cannot take it (closed, auto edit off) or the dataset refuses it, the
    // control shows the dataset's value again; what the dataset throws is passed on. A field name
    // the dataset does not know is an error that names the dataset and the field.
    void writeFromUser(const QString& text);
    // The same for a value the user chose (a lookup list's key), written as it is.
    void writeValue(Value value);

    // Escape puts back the field as it was before the user typed into this control, and leaves
    // the other fields of the row as they are (the navigator's cancel drops the whole edit). An
    // edit left changing nothing (Dataset::changesNothing) is cancelled. True when the key was taken:
    // the control was typed into in the edit in progress.
    bool undoOnEscape(QKeyEvent* event);

private:
    void write(const std::function<void(Dataset&, int)>& set);
    bool tryWrite(const std::function<void(Dataset&, int)>& set);
    void onDatasetChanged(DatasetEvent event, int field);

    QObject* context_;
    std::function<void()> refresh_;
    SourceSubscription subscription_;
    QString fieldName_;
    bool writing_ = false;
    bool readOnly_ = false;
    // The field's value before the user's first write through this control in the edit in
    // progress; empty when the control has not been written through since the row was last
    // posted, cancelled or left.
    std::optional<Value> before_;
};

// The data source and data field of a control that shows one field: the part of the edit, the
// memo and the lookup list that windows set.
class FieldBinding {
public:
    DataSource* dataSource() const { return link_.source(); }
    void setDataSource(DataSource* source) { link_.setSource(source); }
    QString dataField() const { return link_.fieldName(); }
    // Field names are matched without regard to case.
    void setDataField(const QString& name) { link_.setFieldName(name); }

protected:
    FieldBinding(QObject* control, std::function<void()> refresh) : link_(control, std::move(refresh)) {}

    FieldLink link_;
};

} // namespace jov
