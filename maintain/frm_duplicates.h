#pragma once
// The duplicates window: the pairs of authors (or subjects) whose names may be one, and the merge
// of a pair into the name the user keeps. The authors and subjects windows show it with their
// "Find &duplicates…" button, which sets its kind; there is one instance.

#include "maintain/duplicates.h"
#include "shell/control_layout.h"
#include "shell/task_window.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

class Tduplicates : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tduplicates(QWidget* mainWindow);

    static const jov::ControlTable& controls();
    static QSize designClient() { return {800, 460}; }

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    // The button of the authors or subjects window: the kind and the caption ("Duplicate authors"),
    // the pairs read afresh, then the menu's show.
    void showFor(jov::maintain::NameKind kind);
    void Btn_RefreshClick();
    // The pair selected, merged into its first name or into its second: after every pending change
    // of the windows is written, and the user confirms.
    void Btn_KeepFirstClick() { merge(true); }
    void Btn_KeepSecondClick() { merge(false); }
    void Btn_NotSameClick();
    void Btn_CloseClick() { hide(); }

    void applyLayout() override;
    // The list read afresh after a change to the whole file, the selection kept at its place.
    void reopenDatasets() override;

    // The merge after the user confirmed it, through the one path of a change to the whole file:
    // the pending changes first, then the statements, the log, and every window read again (this
    // one's list too, when it is on view). nullopt when the user cancelled.
    std::optional<jov::maintain::MergeOutcome> mergePair(std::int64_t kept, std::int64_t removed);

    jov::maintain::NameKind kind() const { return kind_; }
    const std::vector<jov::maintain::Candidate>& candidates() const { return candidates_; }
    // The pair of the list's current row; null when no row is selected.
    const jov::maintain::Candidate* selectedPair() const;
    void selectPair(int row);

    QLabel* L_pairs = nullptr;
    QTableView* LV_pairs = nullptr;
    QPushButton* Btn_KeepFirst = nullptr;
    QPushButton* Btn_KeepSecond = nullptr;
    QPushButton* Btn_NotSame = nullptr;
    QPushButton* Btn_Refresh = nullptr;
    QLabel* L_status = nullptr;
    QPushButton* Btn_Close = nullptr;

protected:
    // Every showing goes through showFor, which reads the list afresh.
    bool showReadsTheFile() const override { return true; }

private:
    void merge(bool keepFirst);
    void showList(std::vector<jov::maintain::Candidate> pairs, int row);
    void enableButtons();

    jov::maintain::NameKind kind_ = jov::maintain::NameKind::Authors;
    std::filesystem::path file_;
    // The names of each kind as last read, so that a list read again compares only what changed.
    jov::maintain::DuplicateFinder authorGroups_{jov::maintain::NameKind::Authors};
    jov::maintain::DuplicateFinder subjectGroups_{jov::maintain::NameKind::Subjects};
    std::vector<jov::maintain::Candidate> readPairs();
    std::vector<jov::maintain::Candidate> candidates_;
    class PairsModel;
    PairsModel* model_ = nullptr;
};
