#pragma once
// The Find window: one search box that answers as the user types, filters that count the articles
// found, the current article's whole record, and an issue's contents. The statements are the plain
// functions of query/find_search.h, run on a thread of their own (query/find_worker.h); the window
// only shows their answers. It opens nothing until it is first shown, and it never writes the index:
// "&Edit…" shows the article in the index entry window (shell/window_links.h). Its saved searches
// are the one thing it keeps in the file (query/saved_searches.h).

#include "query/find_run.h"
#include "query/find_search.h"
#include "query/found_rows.h"
#include "query/found_words.h"
#include "query/saved_searches.h"
#include "query/word_index_use.h"
#include "shell/rows_output.h"
#include "shell/task_window.h"

#include <QString>

#include <exception>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace jov {
class DataSource;
class DBGrid;
namespace query {
class FindWorker;
}
} // namespace jov

class Tfind : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tfind(QWidget* mainWindow);
    ~Tfind() override;

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void Btn_EditClick();
    void Btn_MoreByAuthorClick();
    void Btn_MoreOnSubjectClick();
    void Btn_ContentsClick();
    void Btn_BackClick();
    void Btn_SaveSearchClick();
    void Btn_ExportClick();
    void Btn_PrintClick();
    void Btn_CloseClick();

    // Ctrl+F: the window on view, the focus in the box and its text selected.
    void focusBox();
    // Runs the search of the box, the chips and the range at once (Enter in the box).
    void runNow();
    // A search as the user would set it up: the box's text, the chips and the range, then run.
    void runSearch(const jov::query::FindSearch& search);

    // The search of the answer on view, and whether it is still waiting for one.
    const jov::query::FindSearch& shownSearch() const { return shownSearch_; }
    bool answering() const;
    // The chips under the box, in their order.
    const std::vector<jov::query::FindChip>& chips() const { return search_.chips; }
    void addChip(const jov::query::FindChip& chip);
    void removeChip(const jov::query::FindChip& chip);
    // The number of articles of the answer on view.
    std::int64_t shownCount() const { return shownCount_; }
    // Whether the contents of an issue are on view instead of the results, and which issue.
    bool showingContents() const;
    std::optional<std::int64_t> contentsIssue() const { return contentsIssue_; }
    // The last searches run, newest first (at most 10), and the saved ones of the file.
    const std::vector<jov::query::FindSearch>& recentSearches() const { return recent_; }
    std::vector<jov::query::SavedSearch> savedSearches() const;
    void runSaved(const std::string& name);
    void renameSaved(const std::string& name);
    void deleteSaved(const std::string& name);
    // The menu of the searches' drop-down, filled as it opens.
    void fillSearchesMenu();

    void reopenDatasets() override;
    void closeDatasets() override;
    void applyLayout() override;

    // The articles found, and the articles of the issue whose contents are on view.
    jov::query::FoundRows Found{"Found"};
    jov::query::FoundRows Contents{"Contents"};
    jov::DataSource* DS_found = nullptr;

    QLabel* L_find = nullptr;
    QLineEdit* E_find = nullptr;
    QToolButton* SB_searches = nullptr;
    QMenu* PM_searches = nullptr;
    QPushButton* Btn_SaveSearch = nullptr;
    QWidget* W_chips = nullptr;
    QLabel* L_count = nullptr;
    QLabel* L_note = nullptr;
    QPushButton* Btn_Export = nullptr;
    QPushButton* Btn_Print = nullptr;
    QStackedWidget* W_views = nullptr;
    jov::DBGrid* DBG_found = nullptr;
    QWidget* W_contents = nullptr;
    QLabel* L_contents = nullptr;
    QTreeWidget* TV_contents = nullptr;
    QPushButton* Btn_Back = nullptr;
    QWidget* W_filters = nullptr;
    QTabWidget* TW_filters = nullptr; // the lists on tabs, where the screen is too short for them all
    QLabel* L_years = nullptr;
    QTreeWidget* TV_years = nullptr;
    QLabel* L_authors = nullptr;
    QTreeWidget* LV_authors = nullptr;
    QLabel* L_author_line = nullptr;
    QLineEdit* E_authors = nullptr;
    QLabel* L_subjects = nullptr;
    QTreeWidget* LV_subjects = nullptr;
    QLabel* L_subject_line = nullptr;
    QLineEdit* E_subjects = nullptr;
    QLabel* L_issues = nullptr;
    QLineEdit* E_issue_from = nullptr;
    QLabel* L_issue_to = nullptr;
    QLineEdit* E_issue_to = nullptr;
    QTextBrowser* M_record = nullptr;
    QPushButton* Btn_Edit = nullptr;
    QPushButton* Btn_MoreByAuthor = nullptr;
    QPushButton* Btn_MoreOnSubject = nullptr;
    QPushButton* Btn_Contents = nullptr;
    QPushButton* Btn_Close = nullptr;

    // How long the box waits after the last key before it searches.
    static constexpr int typingPause = 150;

signals:
    // An answer is on view: the articles, their number and the lists of a search.
    void answered();
    // An issue's contents are on view.
    void contentsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window system may give the window another height than it asked for (the title bar it adds
    // once the window is on screen, the user's resize): the lists are arranged again for it.
    void resizeEvent(QResizeEvent* event) override;
    // Esc anywhere else: back to the results from an issue's contents, else back to the box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void connectControls();
    // The search of the controls as they are now.
    jov::query::FindSearch typedSearch() const;
    // How the words of text are matched in this file: made ready (the word index made at its first
    // use) or as text, with the reason noted.
    jov::query::FindWords wordsFor(const std::string& text, bool askAgain);
    void send(const jov::query::FindSearch& search, bool askAgain);
    void onSearched(int request, const std::shared_ptr<jov::query::FindResult>& result);
    void onFailed(int request, bool ofSearch, const std::exception_ptr& error);
    // "Did you mean" on the note line, for words that found nothing.
    void offerOtherWords();
    void onMoreRead(int of, const std::shared_ptr<jov::query::FoundRows::Batch>& rows);
    void onListed(int of, jov::query::FindList list, const std::vector<jov::query::FindCount>& counts);
    void onContentsRead(int request, std::int64_t issue, const std::shared_ptr<jov::query::FoundRows::Batch>& rows);
    void showChips();
    void showLists(const jov::query::FindAnswer& answer);
    void showList(QTreeWidget* list, jov::query::FindList kind, const std::vector<jov::query::FindCount>& counts);
    void showYears(const std::vector<jov::query::FindCount>& years);
    // The years of a decade, as it opens.
    void showYearsOf(QTreeWidgetItem* decade);
    // A click (or Enter, or Space) on a value of a list: its chip added, or taken away when it is one.
    void toggleItem(QTreeWidgetItem* item);
    void showRecord();
    void showContents(std::int64_t issue);
    void showResults();
    void setNote(const QString& text);
    void remember(const jov::query::FindSearch& search);
    // The rows not read yet, asked for; then f, once every row is read.
    void whenAllRows(std::function<void()> f);
    void readMore();
    // The dataset of the view on view (the articles found or the issue's), and its current row.
    jov::query::FoundRows& currentRows();
    std::optional<jov::Value> currentValue(const char* field);
    // The heading of a print: what was searched.
    std::string heading() const;
    // The found rows as the export and the print take them, and what they did on the note line.
    jov::RowsOutput foundOutput();
    void tellDone(const std::optional<jov::OutputDone>& done);
    void fitToScreen();
    void arrangeFilters();
    void placeWindow();
    std::filesystem::path file_;
    std::unique_ptr<jov::query::FindWorker> worker_;
    QTimer* typing_ = nullptr;
    jov::query::FindSearch search_;      // as set up in the window
    jov::query::FindSearch shownSearch_; // of the answer on view
    jov::query::FindWords shownWords_;
    jov::query::FindSearch sentSearch_; // of the last request
    jov::query::FindWords sentWords_;
    int shownRequest_ = 0;
    std::int64_t shownCount_ = 0;
    bool complete_ = true;
    bool readingMore_ = false;
    std::vector<std::function<void()>> afterAllRows_;
    // The article to keep current when the same search is answered again (the file changed).
    std::optional<jov::Value> keepKey_;
    std::optional<std::int64_t> contentsIssue_;
    std::optional<jov::Value> contentsKeep_;
    int contentsRequest_ = 0;
    std::vector<jov::query::ContentsLine> contentsLines_;
    std::vector<jov::query::FindDecade> decades_; // as the years list shows them
    std::vector<QWidget*> filterGroups_;          // each list with its label and line
    std::vector<jov::query::FindSearch> recent_;
    jov::query::WordIndexUse wordIndex_;
    // Words are matched as text in this file, and why; the user declined to have the index made.
    std::optional<QString> asText_;
    bool declined_ = false;
    jov::query::FoundWords foundWords_;
    bool shownOnce_ = false;
    QString offered_; // the words "Did you mean" offers
};
