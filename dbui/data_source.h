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
    // into edit mode on the current row. True when the current row can then take the change.
    // Throws what the dataset's edit throws.
    bool beginUserEdit();

    // Leaves edit or insert mode before the current row moves: posts a modified edit buffer and
    // cancels an unmodified one.
    void checkBrowseMode();

    // The user asked a bound control to undo (Escape): an edit or insert in progress is cancelled,
    // which drops the edit buffer and shows the row as it was. False when nothing was in progress.
    bool cancelUserEdit();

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

// One control's tie to a field of the current row of a data source, shared by the edit and the
// memo: the binding, the redisplay on the source's events, the user's writes and Escape.
class FieldLink {
public:
    // refresh is how the control shows the field afresh; context owns the connection to the source.
    FieldLink(QObject* context, std::function<void()> refresh);

    DataSource* source() const { return source_; }
    // Binds another data source (or none) and redisplays. From then on the control redisplays at
    // every event of the source that concerns its field, except while its own typing reaches the
    // dataset: the widget already shows that text, and showing it again would move the cursor.
    void setSource(DataSource* source);
    const QString& fieldName() const { return fieldName_; }
    // Field names are matched without regard to case. Redisplays.
    void setFieldName(const QString& name);

    // The field's index in the open dataset; -1 when unbound, closed, or the field is absent.
    int fieldIndex() const;
    // A control set read-only shows its field, and its text can be selected and copied, but the
    // user cannot change it.
    void setReadOnly(bool on) { readOnly_ = on; }
    // The control takes no typing: it is set read-only, or there is no field to write to.
    bool readOnly() const { return readOnly_ || fieldIndex() < 0; }
    // The field's display text in the current row; empty when there is nothing to show.
    QString text() const;

    // Writes a text the user typed into the field of the current row, starting an edit (auto edit).
    // When the row cannot take it (closed, no row, auto edit off) or the dataset refuses it, the
    // control shows the dataset's value again; what the dataset throws is passed on.
    void writeFromUser(const QString& text);

    // Escape with an edit or insert in progress cancels it, as the navigator's cancel does, and
    // redisplays. True when the key was taken.
    bool cancelOnEscape(QKeyEvent* event);

private:
    bool write(const QString& text);
    void onDatasetChanged(DatasetEvent event, int field);

    QObject* context_;
    std::function<void()> refresh_;
    QPointer<DataSource> source_;
    QString fieldName_;
    QMetaObject::Connection connection_;
    bool writing_ = false;
    bool readOnly_ = false;
};

} // namespace jov
