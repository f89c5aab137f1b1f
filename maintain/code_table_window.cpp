#include "maintain/code_table_window.h"

#include "db/db_path.h"
#include "db/reopen_dataset.h"
#include "db/visible_text.h"
#include "dbui/control_builder.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_memo.h"
#include "dbui/query_by_example.h"
#include "maintain/close_button.h"
#include "maintain/frm_duplicates.h"
#include "shell/desktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>
#include <stdexcept>

namespace jov {

namespace {

// The size that every showing gives the window back, at the design font.
constexpr QSize shownSize(815, 275);
// The name criterion is a pixel taller than the memo it covers.
constexpr int nameCriteriaHeight = 26;

} // namespace

std::string codeInUseMessage(std::int64_t lines, std::string_view name, std::string_view singular) {
    const bool one = lines == 1;
    return std::to_string(lines) + (one ? " index line uses \"" : " index lines use \"") + visibleText(name) +
           "\". Merge it into another " + std::string(singular) + " (Find duplicates), or change " +
           (one ? "that line" : "those lines") + " first";
}

CodeTableWindow::CodeTableWindow(const CodeTableForm& form, QWidget* mainWindow)
    : TaskWindow(QString::fromLatin1(form.instance), mainWindow), dataset_(form.dataset), form_(form),
      shownClient_(form.designClient) {
    setWindowTitle(QString::fromLatin1(form.caption));

    dataset_.setTableName(form.table);
    dataset_.setKeyField(form.keyColumn);
    dataset_.setAutoKey(true);
    dataset_.setSaveOnClose(true);
    dataset_.setNotice([](const std::string& text) { Desktop::current().message(QString::fromStdString(text)); });
    // A key that index lines hold is never handed out again, nor its row deleted from under them.
    dataset_.addKeyUse(indexTable, form.code->column);
    dataset_.setBeforeDelete([this](const Value& key) { refuseDeleteInUse(key); });
    dataSource = new DataSource(&dataset_, this);
    dataSource->setObjectName(QString::fromLatin1(form.dataSource));

    QWidget& c = *content();
    buildControls(c, form.controls);
    keyLabel = control<QLabel>(c, form.keyLabel);
    keyEdit = control<DBEdit>(c, form.keyEdit);
    L_author_name = control<QLabel>(c, "L_author_name");
    nameMemo = control<DBMemo>(c, form.nameMemo);
    L_notes = control<QLabel>(c, "L_notes");
    DBM_notes = control<DBMemo>(c, "DBM_notes");
    navigator = control<DBNavigator>(c, form.navigator);
    Btn_EntQry = control<QPushButton>(c, "Btn_EntQry");
    Btn_ExecQry = control<QPushButton>(c, "Btn_ExecQry");
    keyCriteria = control<QLineEdit>(c, form.keyCriteria);
    nameCriteria = control<QPlainTextEdit>(c, form.nameCriteria);
    M_notes = control<QPlainTextEdit>(c, "M_notes");
    Btn_Close = control<QPushButton>(c, "Btn_Close");
    Btn_Duplicates = control<QPushButton>(c, "Btn_Duplicates");

    keyEdit->setDataSource(dataSource);
    keyEdit->setDataField(QString::fromLatin1(form.keyColumn));
    nameMemo->setDataSource(dataSource);
    nameMemo->setDataField(QString::fromLatin1(form.nameColumn));
    DBM_notes->setDataSource(dataSource);
    // Bound under "Notes" while the statements say "notes": field names match in any case.
    DBM_notes->setDataField(QStringLiteral("Notes"));
    navigator->setDataSource(dataSource);
    keyCriteria->setMaxLength(std::numeric_limits<int>::max());

    qbe_.add(keyEdit, keyCriteria, false);
    qbe_.add(nameMemo, nameCriteria, false, true);
    qbe_.add(DBM_notes, M_notes, true);
    qbe_.leave();

    connect(Btn_Duplicates, &QPushButton::clicked, this, guarded([this] { Btn_DuplicatesClick(); }));
    connect(Btn_EntQry, &QPushButton::clicked, this, guarded([this] { Btn_EntQryClick(); }));
    connect(Btn_ExecQry, &QPushButton::clicked, this, guarded([this] { Btn_ExecQryClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, guarded([this] { Btn_CloseClick(); }));
    applyLayout();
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
    // Sizeable or not, each showing gives the window its size back, at the settings' font: the font
    // comes first, and a size in the file that is no whole number is reported once the window stands.
    shownClient_ = shownSize;
    const std::exception_ptr fontError = loadDefaultValuesFirst();
    applyLayout();
    const QRect main = mainWindowBounds();
    const Scale scale = Scale::of(*this);
    // The subjects window takes its left from a width of 850, so it stands 17 pixels left of
    // where its own width would centre it.
    const int placementWidth = form_.placementWidth ? scale(form_.placementWidth) : width();
    placeAt(half(main.width()) - half(placementWidth) + scale(50), main.y() + scale(form_.topOffset));
    if (fontError)
        std::rethrow_exception(fontError);
}

QSize CodeTableWindow::layOutControls() {
    const Scale scale = Scale::of(*this);
    placeControls(*content(), form_.controls);
    nameCriteria->resize(nameCriteria->width(), scale(nameCriteriaHeight));
    qbe_.place();
    const QSize client = scale(shownClient_);
    // Close stands below the rows while they are fitted, then is centred in the width they need.
    placeCloseButton(*Btn_Close, client);
    const QSize fitted = fitToText(*content(), client);
    placeCloseButton(*Btn_Close, fitted);
    return fitted;
}

void CodeTableWindow::applyLayout() {
    setClientSize(layOutControls(), !form_.sizeable);
}

void CodeTableWindow::Btn_EntQryClick() {
    // Closing writes the pending changes, posting a modified edit first. When that fails the dataset
    // stays open with its changes and the error goes to the report: the window stays in browse mode,
    // so that no criteria stand over rows that were not written.
    dataset_.close();
    qbe_.enter();
    layOutControls();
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
    layOutControls();
    try {
        dataset_.open();
    } catch (...) {
        // A rejected statement leaves the dataset closed: back to the criteria as they were typed.
        if (fromCriteria) {
            qbe_.showCriteria();
            layOutControls();
        }
        throw;
    }
}

void CodeTableWindow::showRow(std::int64_t key) {
    if (!qbe_.enteringCriteria() && dataset_.active()) {
        const int keyField = dataset_.fieldIndex(form_.keyColumn);
        for (int row = 0; keyField >= 0 && row < dataset_.recordCount(); ++row) {
            const Value v = dataset_.value(row, keyField);
            if (const auto* k = std::get_if<std::int64_t>(&v); k && *k == key) {
                dataset_.setRecNo(row);
                showWindow();
                return;
            }
        }
    }
    // Entering criteria writes what is pending first, as a press of EntQry does; a failed write
    // stops here with the rows as they were.
    Btn_EntQryClick();
    if (!qbe_.enteringCriteria())
        return;
    keyCriteria->setText(QString::number(key));
    nameCriteria->clear();
    M_notes->clear();
    Btn_ExecQryClick();
    showWindow();
}

void CodeTableWindow::refuseDeleteInUse(const Value& key) {
    const std::int64_t lines = dataset_.keyUseCount(key);
    if (lines == 0)
        return;
    const int name = dataset_.fieldIndex(form_.nameColumn);
    const std::string shown = name >= 0 ? displayText(dataset_.value(dataset_.recNo(), name)) : displayText(key);
    throw std::runtime_error(codeInUseMessage(lines, shown, form_.code->singular));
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
