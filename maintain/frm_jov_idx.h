#pragma once
// The index entry window: maintains the rows of the index table, one article per row, with the
// count of the rows that the last query found. Every post and every delete is written to the file
// at once; a write that fails is reported and stays pending, to be written with the next one.

#include "db/table_dataset.h"
#include "dbui/query_by_example.h"
#include "maintain/where_clause.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace jov {
class DataSource;
class DBEdit;
class DBLookupComboBox;
class DBMemo;
class DBNavigator;
} // namespace jov

class Tjov_idx : public jov::TaskWindow {
    Q_OBJECT
public:
    // The author lookup lists the rows of the authors window's DS_authors: that window is created
    // first, and found here among the task windows.
    explicit Tjov_idx(QWidget* mainWindow);
    ~Tjov_idx() override;

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void Btn_EntQryClick();
    void BtnExecQryClick();
    void Btn_CloseClick();
    void Sqlite3DS_jov_idxAfterPost();

    void DBLCB_author_nameEditingDone() {}
    void DBLCB_subjectsEditingDone() {}

    // The ten criteria as the criteria controls hold them, in the order of the where clause.
    std::vector<jov::maintain::Criterion> criteria() const;
    bool enteringCriteria() const { return qbe_.enteringCriteria(); }

    // Shows the window on the lines whose column (pk_jov_idx, line, cod_author, cod_subject) holds
    // value, as a query by example on that column: for the Find window, the check of the index and
    // the duplicates window, which cannot reach this window themselves.
    void showLines(const std::string& column, std::int64_t value);

    void closeDatasets() override;
    std::vector<jov::TableDataset*> writtenDatasets() override { return {&Sqlite3DS_jov_idx}; }
    void reopenDatasets() override;

    // The controls at the window's font, the size given at each showing (before it, the design
    // client size), the Close button centred below them and the message line beside it.
    void applyLayout() override;
    // Every control of the window, with its design place; the criteria controls, the Close button
    // and the message line are placed at run time.
    static const jov::ControlTable& controlTable();

    static QString emptyResultMessage() { return QStringLiteral("No record was found obeying Your conditions."); }

    // The values a new index line starts with: the line one above the highest, and the issue, year
    // and month of the line that was current (none over an empty result).
    static void newLineValues(jov::TableDataset& ds, std::vector<jov::Value>& values);

    // The whole view's rows, as start-up reads them ahead for the query window: creation gives
    // their number to the count, which then counts nothing in the file. Without them, or when they
    // could not be read, creation counts. Set before FormCreate, which lets them go.
    std::shared_ptr<jov::TableDataset::ReadAhead> wholeView;

    // The datasets come before the data sources that watch them.
    jov::TableDataset Sqlite3DS_jov_idx{"Sqlite3DS_jov_idx"};
    jov::TableDataset Sqlite3DS_jov_idx_count{"Sqlite3DS_jov_idx_count"};
    jov::TableDataset Sqlite3DS_subjects{"Sqlite3DS_subjects"};
    jov::DataSource* DS_jov_idx = nullptr;
    jov::DataSource* DS_jov_idx_count = nullptr;
    jov::DataSource* DS_subjects = nullptr;

    QLabel* L_line = nullptr;
    QLabel* L_issue = nullptr;
    QLabel* L_year = nullptr;
    QLabel* L_month = nullptr;
    QLabel* L_page = nullptr;
    QLabel* L_author_name = nullptr;
    QLabel* L_subject = nullptr;
    QLabel* L_key_word = nullptr;
    QLabel* L_article_title = nullptr;
    QLabel* L_author = nullptr; // stands on the notes row and reads "Notes:"

    jov::DBEdit* DBE_line = nullptr;
    jov::DBEdit* DBE_issue = nullptr;
    jov::DBEdit* DBE_year = nullptr;
    jov::DBMemo* DBM_month = nullptr;
    jov::DBEdit* DBE_page = nullptr;
    jov::DBLookupComboBox* DBLCB_author_name = nullptr;
    jov::DBLookupComboBox* DBLCB_subjects = nullptr;
    jov::DBMemo* DBM_key_word = nullptr;
    jov::DBMemo* DBM_article_title = nullptr;
    jov::DBMemo* DBM_notes = nullptr;

    QLineEdit* E_line = nullptr;
    QLineEdit* E_issue = nullptr;
    QLineEdit* E_year = nullptr;
    QLineEdit* E_month = nullptr;
    QLineEdit* E_page = nullptr;
    QLineEdit* E_cod_author = nullptr;  // never shown: the author lookup's key while the statement is built
    QLineEdit* E_cod_subject = nullptr; // the same for the subject lookup
    QLineEdit* E_key_word = nullptr;
    QPlainTextEdit* M_article_title = nullptr;
    QPlainTextEdit* M_notes = nullptr;

    jov::DBNavigator* DBN_jov_idx = nullptr;
    QPushButton* Btn_EntQry = nullptr;
    QPushButton* BtnExecQry = nullptr;
    QPushButton* Btn_Close = nullptr;
    QLabel* L_records_found = nullptr;
    jov::DBEdit* DBE_records_found = nullptr;
    QLabel* L_found = nullptr;
    QLineEdit* E_messages = nullptr;

private:
    // Writes what is pending, after posting a modified edit in progress (an unmodified one is
    // cancelled). Throws what the post or the write throws; the changes then stay pending.
    void writePending();
    // The controls at the window's font, in the mode it is in; returns the size the content needs.
    // Run again at each change of mode, since only the controls on show are fitted to their texts.
    QSize layOutControls();
    void placeBottomRow(QSize client);
    // The message line says so when the count box reads 0.
    void tellIfNothingFound();
    // Each field's label names, and its access key goes to, the control of its field on view.
    void pointLabels();

    jov::QueryByExample qbe_;
    QSize shownClient_{880, 570}; // at the design font
};
