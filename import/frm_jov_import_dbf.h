#pragma once
// The import window: brings the new articles of the index compiler's workbook into the index.
// It opens nothing when created; every showing reads the last registered issue, asks for the
// workbook, converts it to "fromExcel_JOV2CSV.csv" and previews that file's rows; "Choose
// &workbook…" and a workbook dropped onto the window choose another. Under the preview, what a run
// would add: the summary, and the authors and subjects it adds, each marked with the name of the
// file it looks like. "Start &Import" stages the rows above the threshold in csv_index and adds the
// new authors, subjects and index lines, reporting to "ins_xls_JOV_idx.log", and the message line
// says what it added.

#include "db/table_dataset.h"
#include "import/delimited_text_dataset.h"
#include "import/import_prediction.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"

#include <QString>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QDragEnterEvent;
class QDropEvent;

namespace jov {
class DataSource;
class DBEdit;
class DBGrid;
class DBNavigator;
namespace import {
class NewNamesModel;
}
} // namespace jov

class Tjov_import_dbf : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tjov_import_dbf(QWidget* mainWindow);
    ~Tjov_import_dbf() override;

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void Btn_analyzeClick();
    void Btn_undo_importClick();
    void Btn_CloseClick();
    // Asks for a workbook again; a cancelled dialog leaves the window as it was.
    void Btn_choose_workbookClick();
    // The new name chosen in LV_new_names, marked as looking like a name of the file, becomes that
    // name in every preview row that holds it, as an edit of the preview would make it.
    void Btn_use_existing_nameClick();

    // The workbook at path converted and previewed, as a showing does it after the dialog. Throws
    // what the conversion or the preview throws; "Start &Import" is then not offered.
    void chooseWorkbook(const QString& path);

    // Methods the handlers call.
    // The conversion of the workbook at path into the intermediate file of the working directory; an
    // empty path empties the file.
    void Excel2CSV(const QString& path);
    static int InStr(std::string_view ISTR, std::string_view ISUBSTR, int OCURR);

    void closeDatasets() override;
    void applyLayout() override;
    // After a change to the whole file: the last registered issue read again, the undo's offer, and
    // the summary once.
    void reopenDatasets() override;

    // The window's controls with their design places; the grid, the navigator and the buttons
    // below it have none, since the window places them from the main window's width.
    static const jov::ControlTable& controlTable();

    // The open-file dialog: the name it starts with, the filter list (all the workbooks first, then
    // each kind, then all files) and the file the user chose (empty when cancelled). It goes
    // through the desktop seam.
    struct OpenDialog {
        QString initialFileName;
        QString filter;
        QString fileName;
        bool execute(QWidget* parent);
    };

    // The datasets come before the data sources that watch them.
    jov::DelimitedTextDataset SdfDS_import{"SdfDS_import"};
    jov::TableDataset Sqlite3DS_jov_last_issue{"Sqlite3DS_jov_last_issue"};
    jov::TableDataset Sqlite3DS_csv_index{"Sqlite3DS_csv_index"};
    jov::DataSource* DS_import = nullptr;
    jov::DataSource* DS_jov_last_issue = nullptr;
    jov::DataSource* DS_csv_index = nullptr;

    OpenDialog OD_import_XLS;
    // The workbook of the last showing: its full path, or empty when the dialog was cancelled.
    QString FILE2IMPORT;

    QLabel* L_jov_last_issue = nullptr;
    QLineEdit* E_jov_last_issue = nullptr;
    jov::DBEdit* DBE_jov_last_issue = nullptr;
    QLabel* L_cvs_index_rows = nullptr;
    QLineEdit* E_cvs_index_rows = nullptr;
    jov::DBGrid* DBG_jov_idx_import = nullptr;
    jov::DBNavigator* DBN_jov_idx_import = nullptr;
    QPushButton* Btn_analyze = nullptr;
    QPushButton* Btn_undo_import = nullptr;
    QPushButton* Btn_Close = nullptr;
    QPushButton* Btn_choose_workbook = nullptr;
    // What the window last did, or why it shows no rows: "No workbook chosen", "Added 5 index lines
    // for issues 61 to 62, 2 authors, 1 subject."; shown while it says something (setMessage).
    QLabel* L_message = nullptr;
    // What a run would add, under the grid; empty while "Start &Import" is disabled.
    QLabel* L_run_summary = nullptr;
    // The authors and subjects a run would add, each with its rows, the ones that look like a name
    // of the file first, marked with it.
    QTableView* LV_new_names = nullptr;
    QPushButton* Btn_use_existing_name = nullptr;

    // Which names of the file a new name looks like; unset, none is marked. Set at start-up.
    void setNameMatcher(jov::import::NameMatcher matcher);

    // The summary and the grid's marks afresh, from the preview as it stands now.
    void refreshSummary();
    // How long after the last change of the preview or of the threshold the summary follows it.
    static constexpr int summaryDelayMs = 500;
    const jov::import::Prediction& prediction() const;
    // How many times the prediction ran since the window was made.
    int predictionRuns() const { return predictionRuns_; }

    // The hints of "Start &Import" while it is disabled: no workbook has been converted and previewed
    // in this showing, with rows of an earlier one shown, or with none.
    static constexpr const char* importNotReadyHint =
        "Choose a workbook that can be read first: the rows shown are from an earlier one.";
    static constexpr const char* noWorkbookHint =
        "Choose a workbook first, with \"Choose workbook\xE2\x80\xA6\" or by dropping it onto this window.";

protected:
    void changeEvent(QEvent* event) override;
    // A workbook file dropped onto the window is chosen as if the dialog had chosen it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Every showing reads the last registered issue and the preview afresh.
    bool showReadsTheFile() const override { return true; }

private:
    // The message line says text; empty, it is hidden.
    void setMessage(const QString& text);
    // "Start &Import" is offered once a showing has converted and previewed a workbook; until then
    // its hint says why not.
    void setPreviewed(bool previewed);
    // Steps 3 and 4 of a showing: the last registered issue, and the staging table opened.
    void openIndex(const std::filesystem::path& database);
    std::string notPreviewedReason() const;

    // "&Undo last import" is offered while the file holds an import that has not been undone.
    void refreshUndo();
    // What the prediction reads, as one text: the workbook converted (its name, size and time of
    // change) and the edits of its preview since, the threshold, the decimal point, and the index
    // file's size and time of change, which every commit sets. The prediction runs once for each.
    std::string predictionState() const;

    // The names list and the use of an existing name offered as the prediction and the choice are.
    void refreshNames();
    void enableUseExistingName();

    bool previewed_ = false;
    QTimer summaryTimer_;
    // What the marks and the names list show; none while "Start &Import" is disabled.
    std::shared_ptr<const jov::import::Prediction> prediction_;
    // The last prediction, the state it was made for and its summary.
    std::shared_ptr<const jov::import::Prediction> predicted_;
    std::string predictedState_;
    std::string predictedSummary_;
    int predictionRuns_ = 0;
    jov::import::NameMatcher nameMatcher_;
    jov::import::NewNamesModel* namesModel_ = nullptr;
    // Counts the changes of the preview's rows since a showing read them from the workbook.
    unsigned previewRevision_ = 0;
    // Why this showing could not open the index, as the error of that step said; empty when it could.
    std::string indexFailure_;
    // The log of an import that did not finish, set aside and not yet told; told once per program run.
    std::filesystem::path unfinishedLog_;
    bool unfinishedTold_ = false;

    // The main window's width as the last showing read it; 0 before the first showing.
    int mainWidth_ = 0;
    // Puts the window where a showing puts it, from the main window's position.
    void placeFromMainWindow();
};
