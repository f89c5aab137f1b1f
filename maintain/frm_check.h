#pragma once
// The check of the index: "Run the checks" runs every check of maintain/index_checks.h and lists
// the findings; "&Edit…" shows a finding's line in the index entry window, or its author or subject
// in its window; "Not a mistake" keeps a finding from being listed again while its values stay the
// same; the findings are copied, exported and printed as a query's result is. Laid out by Qt's
// layouts, so that it fits any screen from 1024 pixels wide at any font without sideways scrolling.

#include "dbui/data_source.h"
#include "maintain/findings_dataset.h"
#include "shell/rows_output.h"
#include "shell/task_window.h"

#include <filesystem>
#include <vector>

class QLabel;
class QPushButton;

namespace jov {
class DBGrid;
}

class Tcheck : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tcheck(QWidget* mainWindow);

    // Handlers. The window opens nothing until it is shown and "Run the checks" is pressed.
    void FormCreate() override;
    void FormShow() override;
    // Every check on a thread of its own, with a progress dialog whose Cancel stops them; the list
    // of the run before stays when they are cancelled or fail.
    void Btn_RunClick();
    void Btn_EditClick();
    void Btn_NotAMistakeClick();
    void Btn_CopyClick();
    void Btn_ExportClick();
    void Btn_PrintClick();
    void Btn_CloseClick() { hide(); }

    // After a change to the whole file (an import, a merge, an undo) the checks run again, when
    // they had run: at once when the window is on view, else at its next showing.
    void reopenDatasets() override;
    void applyLayout() override;

    bool hasRun() const { return ran_; }
    const std::vector<jov::maintain::Finding>& findings() const { return Findings.findings(); }
    // The rows selected in the list, in their order; the current row when none is selected.
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);

    QPushButton* Btn_Run = nullptr;
    QLabel* L_status = nullptr;
    QLabel* L_findings = nullptr;
    jov::DBGrid* DBG_findings = nullptr;
    QPushButton* Btn_Edit = nullptr;
    QPushButton* Btn_NotAMistake = nullptr;
    QPushButton* Btn_Copy = nullptr;
    QPushButton* Btn_Export = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Close = nullptr;

    jov::maintain::FindingsDataset Findings{"Findings"};
    jov::DataSource* DS_findings = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStatus(const QString& text);
    void enableButtons();
    // The line, issue and check columns as wide as their texts need at the font, values and why
    // sharing the rest of the list's width.
    void fitColumns();
    jov::RowsOutput findingsOutput();

    std::filesystem::path file_;
    bool ran_ = false;
    QString ranAt_; // the run's time, for the print's heading
    std::size_t marked_ = 0;
    bool rerunPending_ = false;
};
