#pragma once
// The duplicates window: the groups of authors (or subjects) whose spellings may be one name, each
// spelling with what tells its articles apart, the merge of a group's ticked spellings into the one
// chosen, "Not the same" and the marks it keeps, and the undo of the last merge. The authors and
// subjects windows show it with their "Find &duplicates…" button, which sets its kind; there is one
// instance. Its controls stand in Qt layouts, which keep them whole at any font in the screen's
// width: the lists give up width to their wrapped texts, and the rows of buttons wrap.

#include "maintain/duplicates.h"
#include "shell/task_window.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

class Tduplicates : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tduplicates(QWidget* mainWindow);
    ~Tduplicates() override;

    // The size the window is given at each showing, at the design font, as far as the screen holds it.
    static QSize designClient() { return {900, 620}; }

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    // The button of the authors or subjects window: the kind and the caption ("Duplicate authors"),
    // the groups read afresh, then the menu's show.
    void showFor(jov::maintain::NameKind kind);
    void Btn_RefreshClick();
    // The group's ticked spellings merged into the chosen one, after every pending change of the
    // windows is written and the user confirms.
    void Btn_MergeClick();
    // The ticked spellings marked apart from the rest of the group and the chosen one.
    void Btn_NotSameClick();
    // The index lines of the spelling of the current row, in the index entry window.
    void Btn_ShowArticlesClick();
    void Btn_UndoClick();
    // The marks selected in the tab "Marked apart" taken back.
    void Btn_TakeBackClick();
    void Btn_CloseClick() { hide(); }

    void applyLayout() override;
    // The groups read afresh after a change to the whole file, the group on view kept where it can be.
    void reopenDatasets() override;

    // The merge after the user confirmed it, through the one path of a change to the whole file:
    // the pending changes first, then the statements, the log, and every window read again (this
    // one's list too, when it is on view). nullopt when the user cancelled.
    std::optional<jov::maintain::MergeOutcome> mergeSpellings(std::int64_t kept,
                                                              const std::vector<std::int64_t>& removed);

    jov::maintain::NameKind kind() const { return kind_; }
    const std::vector<jov::maintain::DuplicateGroup>& groups() const;
    // The group on view; -1 when there is none.
    int currentGroup() const;
    void selectGroup(int row);

    // A row of the group on view: its spellings, the most used first, then the names that could be
    // this person or another, which start unticked.
    struct Spelling {
        jov::maintain::NameRow row;
        int tier = 0;         // against the group's first spelling; 0 for the first
        bool couldBe = false; // listed as "could be one of"
        bool ticked = false;  // to merge into the chosen one, or to mark apart
    };
    const std::vector<Spelling>& spellings() const { return spellings_; }
    // The spelling the ticked ones are merged into.
    int chosenSpelling() const { return chosen_; }
    void chooseSpelling(int row);
    void setTicked(int row, bool ticked);
    // What is known of a spelling's articles; null before the group is on view.
    const jov::maintain::Evidence* evidenceOf(std::int64_t key) const;

    const std::vector<jov::maintain::MarkApart>& marks() const { return marks_; }
    void selectMarks(const std::vector<int>& rows);

    QTabWidget* TC_duplicates = nullptr;
    QWidget* TS_groups = nullptr;
    QLabel* L_groups = nullptr;
    QTableView* LV_groups = nullptr;
    QLabel* L_spellings = nullptr;
    QTableView* LV_spellings = nullptr;
    QLabel* L_chosen = nullptr;
    QPushButton* Btn_Merge = nullptr;
    QPushButton* Btn_NotSame = nullptr;
    QPushButton* Btn_ShowArticles = nullptr;
    QWidget* TS_marks = nullptr;
    QLabel* L_marks = nullptr;
    QTableView* LV_marks = nullptr;
    QPushButton* Btn_TakeBack = nullptr;
    QLabel* L_status = nullptr;
    QPushButton* Btn_Undo = nullptr;
    QPushButton* Btn_Refresh = nullptr;
    QPushButton* Btn_Close = nullptr;

protected:
    // Every showing goes through showFor, which reads the list afresh.
    bool showReadsTheFile() const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class GroupsModel;
    class SpellingsModel;
    class MarksModel;

    jov::maintain::DuplicateFinder& finder();
    // Reads the groups, the marks and the last merge again; the group whose spellings hold key is
    // shown after, else the one at row.
    void readList(std::optional<std::int64_t> key, int row);
    void showGroup(int row);
    // The fixed columns of the groups at the font's widths.
    void fitColumns();
    void fitSpellingColumns();
    // The status line, on view while it says something.
    void setStatus(const QString& text);
    void showChosen();
    void enableButtons();
    std::vector<std::int64_t> keysToRead() const;

    jov::maintain::NameKind kind_ = jov::maintain::NameKind::Authors;
    std::filesystem::path file_;
    // The names of each kind as last read, so that a list read again compares only what changed.
    jov::maintain::DuplicateFinder authorGroups_{jov::maintain::NameKind::Authors};
    jov::maintain::DuplicateFinder subjectGroups_{jov::maintain::NameKind::Subjects};
    std::vector<Spelling> spellings_;
    int chosen_ = -1;
    // The evidence read since the list was last read, by key.
    std::map<std::int64_t, jov::maintain::Evidence> evidence_;
    std::vector<jov::maintain::MarkApart> marks_;
    std::optional<jov::maintain::MergeRecord> lastMerge_;
    GroupsModel* groupsModel_ = nullptr;
    SpellingsModel* spellingsModel_ = nullptr;
    MarksModel* marksModel_ = nullptr;
};
