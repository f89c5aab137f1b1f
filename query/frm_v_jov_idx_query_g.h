#pragma once
// The query window: searches the article index by example. It shows the rows of the index view
// one at a time (form view) or all together in a grid (grid view); "&EntQry" puts criteria edits
// where the data-bound controls stood, and "ExecQr&y" turns the criteria into a count statement
// and a result statement (query/query_plan.h), logs them to "SQL_Queries_JOV.log" and runs the
// result, whose rows are the count.
//
// The window only reads: its data-bound controls, like its grid, show the rows and let their text
// be copied, but take no typing, and nothing is ever written back to the file.

#include "db/table_dataset.h"
#include "dbui/query_by_example.h"
#include "query/found_words.h"
#include "query/query_criteria.h"
#include "query/query_operator.h"
#include "query/query_plan.h"
#include "query/word_index_use.h"
#include "query/words_offer.h"
#include "shell/rows_output.h"
#include "shell/task_window.h"

#include <QString>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace jov {
namespace query {
class QueryLog;
}
class DataSource;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
} // namespace jov

class Tv_jov_idx_query_g : public jov::TaskWindow {
    Q_OBJECT
public:
    // The rows one at a time in the data-bound controls, or all together in the grid.
    enum class View { Form, Grid };

    // The result's statement at creation: every row of the view, in line order.
    static constexpr const char* wholeViewStatement = "select * from v_jov_idx order by line";

    explicit Tv_jov_idx_query_g(QWidget* mainWindow);
    ~Tv_jov_idx_query_g() override;

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void Btn_EntQryClick();
    void Btn_ExecQryClick();
    void Btn_BrowseClick();
    void Btn_CloseClick();
    void Btn_SB_or_andClick();
    void MI_CloseOnclick();
    void MI_QueryOperator();
    void Btn_ExportClick();
    void MI_ExportClick();
    void MI_PrintClick();
    void DBM_key_wordChange() {}
    void E_pageChange() {}
    void SQLite3ConnectionAfterConnect() {}

    // Methods the handlers call.
    void ShowOneRow();
    void ShowManyRows();
    void ReExecQryClick();
    // Normalises the Issue text in E_issue and tells whether it passed the check. fieldType is
    // "N", the only kind of field there is.
    bool Parse_Num_Field(const QString& text, const QString& fieldType);

    void closeDatasets() override;
    void reopenDatasets() override;
    // Lays the current view out for the window's font.
    void applyLayout() override;
    View view() const { return view_; }

    // The datasets come before the data sources that watch them.
    jov::TableDataset Sqlite3DS_v_jov_idx{"Sqlite3DS_v_jov_idx"};
    jov::TableDataset Sqlite3DS_v_jov_idx_count{"Sqlite3DS_v_jov_idx_count"};
    jov::DataSource* DS_v_jov_idx = nullptr;
    jov::DataSource* DS_v_jov_idx_count = nullptr;

    // The operator state of the next query, which gives the where clause its starting clause and
    // joining word; the popup item and "Operator to be used:" show it.
    jov::query::QueryOperator QryOperator;

    QLabel* L_line = nullptr;
    QLabel* L_issue = nullptr;
    QLabel* L_year = nullptr;
    QLabel* L_month = nullptr;
    QLabel* L_page = nullptr;
    QLabel* L_author_name = nullptr;
    QLabel* L_subject = nullptr;
    QLabel* L_key_word = nullptr;
    QLabel* L_article_title = nullptr;
    QLabel* L_notes = nullptr;

    jov::DBEdit* DBE_line = nullptr;
    jov::DBEdit* DBE_issue = nullptr;
    jov::DBEdit* DBE_year = nullptr;
    jov::DBMemo* DBM_month = nullptr;
    jov::DBEdit* DBE_page = nullptr;
    jov::DBMemo* DBM_author_name = nullptr;
    jov::DBMemo* DBM_subject = nullptr;
    jov::DBMemo* DBM_key_word = nullptr;
    jov::DBMemo* DBM_article_title = nullptr;
    jov::DBMemo* DBM_notes = nullptr;

    QLineEdit* E_line = nullptr;
    QLineEdit* E_issue = nullptr;
    QLineEdit* E_year = nullptr;
    QLineEdit* E_month = nullptr;
    QLineEdit* E_page = nullptr;
    QLineEdit* E_author_name = nullptr;
    QLineEdit* E_subject = nullptr;
    QLineEdit* E_key_word = nullptr;
    QPlainTextEdit* M_article_title = nullptr;
    QPlainTextEdit* M_notes = nullptr;
    // The Words criterion has no data-bound control: it stands in a place of its own, on view
    // whenever the other criteria are.
    QLabel* L_words = nullptr;
    QLineEdit* E_words = nullptr;

    jov::DBNavigator* DBN_jov_idx_query = nullptr;
    QToolButton* SB_or_and = nullptr;
    QPushButton* Btn_EntQry = nullptr;
    QPushButton* Btn_ExecQry = nullptr;
    QPushButton* Btn_Browse = nullptr;
    QPushButton* Btn_Close = nullptr;
    QPushButton* Btn_Export = nullptr;
    QLabel* L_records_found = nullptr;
    jov::DBEdit* DBE_records_found = nullptr;
    QLabel* L_found = nullptr;
    QLabel* L_operator_used = nullptr;
    QLineEdit* E_operator2use = nullptr;
    QLineEdit* E_messages = nullptr;
    jov::DBGrid* DBG_manyrows = nullptr;

    QMenu* PM_Query_G = nullptr;
    QAction* MI_Close = nullptr;
    QAction* Qry_Operator = nullptr;
    QAction* MI_Export = nullptr;
    QAction* MI_Print = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    // The criteria that the form shows on a pale background, in their colour pair.
    void paleCriteria();
    // Both toggles of the operator state; only the speed button's also shows it on itself.
    void toggleOperator(bool speedButtonToo);
    // The popup item and the edit "Operator to be used:" as the operator state reads.
    void showOperator();
    // Both browse toggles: the other view, with the keyboard focus in the grid or left where it is.
    void toggleView(bool focusGrid);
    void showMessage(const QString& text);
    // What an export or a print did, and where to, on the message line: «27 rows exported to …/r.xlsx».
    void tellDone(const QString& what, const QString& where);
    // The message line's place: at the bottom left, on the row of the Close button, or on a row of
    // its own below every control where it would stand over one there.
    void placeMessage();
    // The message line hidden, and the row it took of its own given back.
    void hideMessage();
    // The criteria as their controls hold them, the Issue as typed.
    jov::query::Criteria typedCriteria() const;
    // The word index made ready for a press that searches it (it may have to be made first).
    jov::query::WordIndexState wordIndexState();
    // A press that the plan refused or stopped: its message, in a box over the criteria or on the
    // message line with the criteria back on view.
    void stopPress(const jov::query::QueryPlan& plan);
    // Both statements logged and given to the datasets, and the record count on view.
    void logAndSet(jov::query::QueryLog& log, const jov::query::QueryPlan& plan);
    // The result on view, opened on its statement, with the words it searched in bold.
    void openResult(const std::string& searchedWords);
    // The count dataset opened on the number of the result's rows.
    void countResultRows();
    // The Issue criterion showing its text as its check normalised it.
    void showIssue(const std::string& normalised);
    // Each field's label names, and its access key goes to, the control of its field on view.
    void pointLabels();
    // A log that could not be written is reported once in a run: the queries go on without it.
    void reportLogFailure(const jov::query::QueryLog& log);
    // The view's controls shown or hidden and its captions, then its layout and its place beside
    // the main window.
    void showView(View view);
    // The places of the current view at the window's font, and the window's size.
    void layOutForm();
    void layOutGrid();
    bool foundNothing() const;
    // The result written to a file the save dialog names, with a progress dialog for a long one.
    void exportResults();
    // The result as its export and print take it, without columns.
    jov::RowsOutput resultOutput();
    // Export and print are offered while a result is open.
    void offerResultActions();
    // The Words criterion and its label on view with the other criteria, or hidden with them.
    void showWords(bool on);
    // The words of the result shown in bold; nothing marked for an empty text. Set before the
    // datasets open: a memo is marked as it loads a row.
    void markFound(const std::string& typedWords);

    View view_ = View::Form;
    // The ten data-bound controls with the criteria controls that take their places, in the order
    // of the criteria, and the labels that go with them in both.
    jov::QueryByExample byExample_;
    std::vector<QLabel*> fieldLabels_;
    bool logFailureReported_ = false;
    // The criteria of the result on view, as the user typed them, for the heading of its print.
    jov::query::Criteria shownCriteria_;
    jov::query::QueryOperator shownOperator_;
    jov::query::WordIndexUse wordIndex_;
    jov::query::FoundWords foundWords_;
    jov::query::WordsOffer* wordsOffer_ = nullptr; // owned by E_messages
};
