#include "maintain/code_table_window.h"

#include "db/db_path.h"
#include "db/reopen_dataset.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "dbui/query_by_example.h"
#include "maintain/frm_duplicates.h"
#include "shell/desktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>

namespace jov {

namespace {

// A label is placed as designed and widened, never narrowed, to fit its text in the font it is made with.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, QSize size) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(left, top, std::max(size.width(), l->sizeHint().width()), size.height());
    return l;
}

} // namespace

CodeTableWindow::CodeTableWindow(const CodeTableForm& form, QWidget* mainWindow)
    : TaskWindow(QString::fromLatin1(form.instance), mainWindow), dataset_(form.dataset), form_(form) {
    setWindowTitle(QString::fromLatin1(form.caption));
    if (form.sizeable)
        resize(form.designClient);
    else
        setFixedSize(form.designClient);

    dataset_.setTableName(form.table);
    dataset_.setKeyField(form.keyColumn);
    dataset_.setAutoKey(true);
    dataset_.setSaveOnClose(true);
    dataset_.setNotice([](const std::string& text) { Desktop::current().message(QString::fromStdString(text)); });
    dataSource = new DataSource(&dataset_, this);
    dataSource->setObjectName(QString::fromLatin1(form.dataSource));

    const int left = form.controlLeft;
    const int width = 690;
    keyLabel =
        label(this, form.keyLabel, QString::fromLatin1(form.keyLabelText), form.labelLeft, 17, form.keyLabelSize);
    L_author_name =
        label(this, "L_author_name", QString::fromLatin1(form.nameLabelText), form.labelLeft, 41, form.nameLabelSize);
    L_notes = label(this, "L_notes", QStringLiteral("Notes:"), form.labelLeft, 68, form.notesLabelSize);

    auto memo = [&](const char* name, const char* field, int top, int height) {
        auto* m = new DBMemo(this);
        m->setObjectName(QString::fromLatin1(name));
        m->setDataSource(dataSource);
        m->setDataField(QString::fromLatin1(field));
        m->setGeometry(left, top, width, height);
        m->setTabChangesFocus(true);
        return m;
    };
    auto button = [&](const char* name, const QString& caption, const QString& hint, int x, int w) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setGeometry(x, form.buttonTop, w, 33);
        return b;
    };
    auto criteriaMemo = [&](const char* name, int height) {
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(QString::fromLatin1(name));
        m->setTabChangesFocus(true);
        m->resize(width, height);
        m->hide();
        return m;
    };

    // The controls are made in their tab order, which the focus chain then follows as made:
    // reordering it afterwards splits the inner widgets of the multi-line edits.
    for (CodeTableForm::Control c : form.tabOrder) {
        using C = CodeTableForm::Control;
        switch (c) {
        case C::Key:
            keyEdit = new DBEdit(this);
            keyEdit->setObjectName(QString::fromLatin1(form.keyEdit));
            keyEdit->setDataSource(dataSource);
            keyEdit->setDataField(QString::fromLatin1(form.keyColumn));
            keyEdit->setGeometry(left, 14, 80, 28);
            break;
        case C::Name:
            nameMemo = memo(form.nameMemo, form.nameColumn, 41, 25);
            break;
        case C::Notes:
            // Bound under "Notes" while the statements say "notes": field names match in any case.
            DBM_notes = memo("DBM_notes", "Notes", 68, form.notesHeight);
            break;
        case C::Navigator:
            navigator = new DBNavigator(this);
            navigator->setObjectName(QString::fromLatin1(form.navigator));
            navigator->setDataSource(dataSource);
            navigator->setGeometry(form.navigatorLeft, form.buttonTop, 305, 33);
            break;
        case C::EntQry:
            Btn_EntQry = button("Btn_EntQry", QStringLiteral("&EntQry"), entQryHint, form.entQryLeft, 91);
            break;
        case C::ExecQry:
            Btn_ExecQry = button("Btn_ExecQry", QStringLiteral("ExecQr&y"), execQryHint, form.execQryLeft, 75);
            break;
        case C::KeyCriteria:
            keyCriteria = new QLineEdit(this);
            keyCriteria->setObjectName(QString::fromLatin1(form.keyCriteria));
            keyCriteria->setMaxLength(std::numeric_limits<int>::max());
            keyCriteria->resize(80, 28);
            keyCriteria->hide();
            break;
        case C::NameCriteria:
            nameCriteria = criteriaMemo(form.nameCriteria, 26);
            break;
        case C::NotesCriteria:
            M_notes = criteriaMemo("M_notes", form.notesHeight);
            break;
        case C::Close:
            Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });
            break;
        }
    }
    qbe_.add(keyEdit, keyCriteria, false);
    qbe_.add(nameMemo, nameCriteria, false, true);
    qbe_.add(DBM_notes, M_notes, false, true);

    Btn_Duplicates = button("Btn_Duplicates", QStringLiteral("Find &duplicates…"),
                            QStringLiteral("Find the names that may be one, and merge them"), 690, 112);
    connect(Btn_Duplicates, &QPushButton::clicked, this, guarded([this] { Btn_DuplicatesClick(); }));
    connect(Btn_EntQry, &QPushButton::clicked, this, guarded([this] { Btn_EntQryClick(); }));
    connect(Btn_ExecQry, &QPushButton::clicked, this, guarded([this] { Btn_ExecQryClick(); }));
}

CodeTableWindow::~CodeTableWindow() {
    detachControls();
}

void CodeTableWindow::detachControls() {
    // The controls go before the dataset they watch.
    dataSource->setDataset(nullptr);
}

void CodeTableWindow::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
    dataset_.close();
    dataset_.setFileName(databasePath());
    dataset_.setTableName(form_.table);
    dataset_.open();
}

void CodeTableWindow::FormShow() {
    const QRect main = mainWindowBounds();
    // The subjects window takes its left from a width of 850, so it stands 17 pixels left of
    // where its own width would centre it.
    const int placementWidth = form_.placementWidth ? form_.placementWidth : width();
    placeAt(half(main.width()) - half(placementWidth) + 50, main.y() + form_.topOffset);
    // Sizeable or not, each showing gives the window its size back.
    if (form_.sizeable)
        resize(815, 275);
    else
        setFixedSize(815, 275);
    Btn_Close->move(half(width()) - half(Btn_Close->width()), height() - 50);
    LoadDefaultValues();
}

void CodeTableWindow::Btn_EntQryClick() {
    // Closing writes the pending changes, posting a modified edit first. When that fails the dataset
    // stays open with its changes and the error goes to the report: the window stays in browse mode,
    // so that no criteria stand over rows that were not written.
    dataset_.close();
    qbe_.enter();
    // The user types the criteria next.
    keyCriteria->setFocus();
}

std::vector<maintain::Criterion> CodeTableWindow::criteria() const {
    using maintain::Match;
    auto text = [](const QWidget* w) { return QueryByExample::text(w).toStdString(); };
    return {{form_.keyField, form_.keyColumn, Match::WholeNumber, text(keyCriteria)},
            {form_.nameField, form_.nameColumn, Match::Contains, text(nameCriteria)},
            {"Notes", "notes", Match::Contains, text(M_notes)}};
}

std::string CodeTableWindow::statement(const std::string& where) const {
    return std::string("Select * from ") + form_.table + " " + where + form_.orderBy;
}

void CodeTableWindow::Btn_ExecQryClick() {
    const maintain::CriteriaClause where = maintain::buildCriteriaClause(criteria());
    if (!where.ok()) {
        // The window stays as it is: in criteria mode the typed criteria are there to correct.
        Desktop::current().message(QString::fromStdString(where.message));
        return;
    }
    dataset_.setSql(statement(where.sql));
    // Pressed in browse mode, the dataset is open already: the statement waits for the next query.
    const bool fromCriteria = qbe_.enteringCriteria();
    qbe_.leave();
    try {
        dataset_.open();
    } catch (...) {
        // A rejected statement leaves the dataset closed: back to the criteria as they were typed.
        if (fromCriteria)
            qbe_.showCriteria();
        throw;
    }
}

void CodeTableWindow::Btn_CloseClick() {
    hide();
}

void CodeTableWindow::Btn_DuplicatesClick() {
    if (duplicates)
        duplicates->showFor(std::string_view(form_.table) == "authors" ? maintain::NameKind::Authors
                                                                       : maintain::NameKind::Subjects);
}

void CodeTableWindow::reopenDatasets() {
    if (!qbe_.enteringCriteria())
        reopenKeepingRow(dataset_, form_.keyColumn);
}

void CodeTableWindow::closeDatasets() {
    closeDatasetAtEnd(dataset_);
}

} // namespace jov
