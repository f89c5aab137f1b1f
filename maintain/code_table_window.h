#pragma once
// The authors and subjects windows are twins: one row of a code table (key, name, notes) at a
// time, a navigator, and query by example over the three fields. CodeTableWindow is the window;
// CodeTableForm is everything in which the twins differ, as data.
//
// The dataset keeps every change pending and writes it when it closes: when criteria entry starts
// and at program end. Criteria entry never starts over changes that could not be written.

#include "db/schema.h"
#include "db/table_dataset.h"
#include "dbui/db_navigator.h"
#include "dbui/query_by_example.h"
#include "maintain/where_clause.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"

#include <QPointer>
#include <QSize>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Tduplicates;

namespace jov {

class DataSource;
class DBEdit;
class DBMemo;

// The twins' "Find &duplicates…" button, which shows the duplicates window for the window's table.
inline constexpr const char* duplicatesCaption = "Find &duplicates…";
inline constexpr const char* duplicatesHint = "Find the names that may be one, and merge them";

struct CodeTableForm {
    const char* instance; // "authors"
    const char* caption;
    bool sizeable;
    QSize designClient;

    const char* table; // the table, and the names of its dataset and data source
    const char* dataset;
    const char* dataSource;

    // Every control of the window. Beside the names that differ, named here, both twins have the
    // labels L_author_name and L_notes, the notes memo DBM_notes and its criterion M_notes, and the
    // buttons Btn_EntQry, Btn_ExecQry, Btn_Close and Btn_Duplicates. The criteria controls and
    // Btn_Close have no design place: they are placed at run time.
    ControlTable controls;
    const char* navigator;
    const char* keyLabel;
    const char* keyEdit;
    const char* keyCriteria;
    const char* nameMemo;
    const char* nameCriteria;

    const char* keyColumn;  // "pk_authors": the key field, shown by keyEdit, tested by keyCriteria
    const char* keyField;   // how a message names the key criterion
    const char* nameColumn; // "author_name"
    const char* nameField;  // how a message names the name criterion

    const char* orderBy; // appended to the statement: " order by pk_authors", or nothing

    // FormShow: the width the left is taken from (0: the window's current width), the top offset.
    int placementWidth;
    int topOffset;

    // The index lines' column that holds the table's keys.
    const IndexCode* code;
};

// The refusal of a delete of a row whose key index lines use: «18 index lines use "Quentin Brass".
// Merge it into another author (Find duplicates), or change those lines first».
std::string codeInUseMessage(std::int64_t lines, std::string_view name, std::string_view singular);

class CodeTableWindow : public TaskWindow {
    Q_OBJECT
public:
    CodeTableWindow(const CodeTableForm& form, QWidget* mainWindow);
    ~CodeTableWindow() override;

    const CodeTableForm& form() const { return form_; }

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void Btn_EntQryClick();
    void Btn_ExecQryClick();
    void Btn_CloseClick();

    // The criteria of the three criteria controls as they stand, in the order key, name, notes.
    std::vector<maintain::Criterion> criteria() const;
    // The statement that ExecQry builds from a where clause.
    std::string statement(const std::string& where) const;
    bool enteringCriteria() const { return qbe_.enteringCriteria(); }

    void closeDatasets() override;
    std::vector<TableDataset*> writtenDatasets() override { return {&dataset_}; }
    void reopenDatasets() override;

    // Shows the window on the row with that key, as a query by example on the key would: the row
    // alone, unless it is among the rows on offer already, which then stay on offer.
    void showRow(std::int64_t key);

    // "Find &duplicates…" shows the duplicates window for this window's table.
    void Btn_DuplicatesClick();
    QPointer<Tduplicates> duplicates; // set at start-up

    // The controls at the window's font, the size given at each showing (before it, the design
    // client size), and the Close button centred below them.
    void applyLayout() override;

protected:
    // Unbinds the controls from the dataset. Each twin calls it first thing in its destructor, while
    // the handlers that it connected to the controls' changes can still run.
    void detachControls();

    TableDataset dataset_;

public:
    DataSource* dataSource = nullptr;
    QLabel* keyLabel = nullptr;
    DBEdit* keyEdit = nullptr;
    QLabel* L_author_name = nullptr; // the name label keeps this name in both windows
    DBMemo* nameMemo = nullptr;
    QLabel* L_notes = nullptr;
    DBMemo* DBM_notes = nullptr;
    DBNavigator* navigator = nullptr;
    QPushButton* Btn_EntQry = nullptr;
    QPushButton* Btn_ExecQry = nullptr;
    QLineEdit* keyCriteria = nullptr;
    QPlainTextEdit* nameCriteria = nullptr;
    QPlainTextEdit* M_notes = nullptr;
    QPushButton* Btn_Close = nullptr;
    QPushButton* Btn_Duplicates = nullptr;

private:
    // The controls at the window's font, in the mode it is in; returns the size the content needs.
    // Run again at each change of mode, since only the controls on show are fitted to their texts.
    QSize layOutControls();
    // Throws codeInUseMessage when index lines use the key of the row about to be deleted.
    void refuseDeleteInUse(const Value& key);

    const CodeTableForm& form_;
    QueryByExample qbe_;
    QSize shownClient_; // at the design font
};

} // namespace jov
