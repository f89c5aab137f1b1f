/*
 * Runs the article search window: the typed words, the chips and the issue bounds make one search,
 * send() hands it to the worker's thread, and onSearched() fills the grid's dataset, the filter
 * lists and the record from the answer. search_ is what the window asks for now, sentSearch_ what
 * the worker was given and shownSearch_ what is on view. shownRequest_ ties later rows and lists
 * to that answer. Rows left out of a first answer are read when the user nears the end or an
 * action needs them all. An issue's contents take the results' place with a dataset of their own,
 * and currentRows() picks between the two.
 */
#include "query/frm_find.h"

#include "db/db_path.h"
#include "db/whole_number.h"
#include "dbui/data_source.h"
#include "dbui/db_grid.h"
#include "query/find_worker.h"
#include "query/result_output.h"
#include "query/words_match.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"
#include "shell/flow_layout.h"
#include "shell/window_links.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <set>

namespace q = jov::query;

namespace {

const char* const findHint = "Words in any order; word* for a prefix; \"a phrase\"; a OR b; -word or NOT word; "
                             "title:, keyword:, notes:, author:, subject: for one field";

// The roles of a list's value: the chip it stands for.
constexpr int kindRole = Qt::UserRole;
constexpr int numberRole = Qt::UserRole + 1;
constexpr int nameRole = Qt::UserRole + 2;
// Set on the entry for articles without a value, so that chipOfItem() leaves number and name both
// unset instead of reading a 0 or an empty name.
constexpr int noneRole = Qt::UserRole + 3;

// The locale is fixed, so that 12345 reads "12,345" whatever the system's settings; the width of
// L_count is measured with the same commas.
QString counted(std::int64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(n));
}

// Gives "No article", "1 article" or "1,200 articles". onContentsRead() looks for the words of the
// zero case to replace them, so the two change together.
QString articles(std::int64_t n) {
    if (n == 0)
        return QStringLiteral("No article");
    return counted(n) + (n == 1 ? QStringLiteral(" article") : QStringLiteral(" articles"));
}

QString text(const jov::Value& v) {
    return QString::fromStdString(jov::displayText(v));
}

// The field that names an article again in another answer: its key, or its line where the view
// shows no key.
const char* keyField(const q::FoundRows& rows) {
    return rows.fieldIndex("pk_jov_idx") >= 0 ? "pk_jov_idx" : "line";
}

// Reads back what markItem() wrote: decades and years by their number, authors and subjects by
// their name. The chip is a copy, which outlives the item when its list is filled again.
q::FindChip chipOfItem(const QTreeWidgetItem* item) {
    const auto kind = static_cast<q::FindChip::Kind>(item->data(0, kindRole).toInt());
    q::FindChip chip{kind, {}, {}};
    if (!item->data(0, noneRole).toBool()) {
        if (kind == q::FindChip::Kind::Decade || kind == q::FindChip::Kind::Year)
            chip.number = item->data(0, numberRole).toLongLong();
        else
            chip.name = item->data(0, nameRole).toString().toStdString();
    }
    return chip;
}

// Stores the chip in the item's roles and shows whether it is chosen. The item must have its
// caption by now, since the check mark is put in front of it.
void markItem(QTreeWidgetItem* item, const q::FindChip& chip, bool chosen) {
    item->setData(0, kindRole, static_cast<int>(chip.kind));
    item->setData(0, noneRole, !chip.number && !chip.name);
    if (chip.number)
        item->setData(0, numberRole, static_cast<qlonglong>(*chip.number));
    if (chip.name)
        item->setData(0, nameRole, QString::fromStdString(*chip.name));
    if (chosen) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        item->setFont(1, f);
        item->setText(0, QStringLiteral("\u2713 ") + item->text(0));
    }
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

// Taken before a list is cleared, which deletes the item; nothing when the list has no current
// item.
std::optional<q::FindChip> currentChip(const QTreeWidget* list) {
    const QTreeWidgetItem* item = list->currentItem();
    return item ? std::optional(chipOfItem(item)) : std::nullopt;
}

// The value that was current stays current where the list still shows it, else the place it had.
void restoreCurrent(QTreeWidget* list, const std::optional<q::FindChip>& chip, int row) {
    if (list->topLevelItemCount() == 0)
        return;
    // The iterator also visits the years under a decade. When the value is gone, the old row is
    // brought into range: row 7 of a list that now has 5 entries becomes 4, and -1 (none was
    // current) becomes 0.
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(list); *it && chip && !found; ++it)
        if (chipOfItem(*it) == *chip)
            found = *it;
    if (!found)
        found = list->topLevelItem(std::clamp(row, 0, list->topLevelItemCount() - 1));
    // Current for the keyboard, but without selecting it: a filter's choice is shown by its check
    // mark, not by a selection.
    list->setCurrentItem(found, 0, QItemSelectionModel::NoUpdate);
}

QTreeWidget* makeList(QWidget* parent, const char* name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setTextElideMode(Qt::ElideRight);
    // The counts take the width they need and the names get the rest, cut with "..." when too
    // long, so no sideways scrolling is needed.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // In a dialog an auto-default button takes Enter for itself; here Enter belongs to the search
    // box, the results and the lists.
    b->setAutoDefault(false);
    return b;
}

// The text with its marks in bold, as rich text; line breaks kept.
QString marked(const QString& text, const QList<QTextLayout::FormatRange>& marks) {
    // Expects the marks in order and apart, as FoundWords::marks() gives them. Each part is
    // escaped after it is cut out, since escaping first would shift the positions: "a<b" with its
    // last letter marked becomes "a&lt;<b>b</b>".
    QString out;
    int at = 0;
    auto plain = [&out](const QString& part) {
        out += part.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    for (const QTextLayout::FormatRange& r : marks) {
        plain(text.mid(at, r.start - at));
        out += QStringLiteral("<b>");
        plain(text.mid(r.start, r.length));
        out += QStringLiteral("</b>");
        at = r.start + r.length;
    }
    plain(text.mid(at));
    return out;
}

// The words to mark for a box matched as text: each word it looks for, wherever a word begins with it.
std::string asPrefixes(std::string_view typed) {
    // Words lathe and tool give "lathe* tool* ", which FoundWords then reads as two prefixes.
    // Excluded words are left out, as no row was found by them.
    std::string out;
    for (const q::WordsPiece& piece : q::wordsPieces(typed)) {
        if (piece.excluded)
            continue;
        for (const std::string& w : piece.words)
            out += w + "* ";
    }
    return out;
}

// Why the word index cannot be made, as the end of «… because …»: the reason without its opening.
QString because(const QString& reason) {
    // "Words cannot be used: The file is locked" becomes "the file is locked." A reason without
    // that opening is kept whole, with its first letter lowered and a full stop added where it has
    // none.
    QString r = reason.trimmed();
    if (r.startsWith(QStringLiteral("Words cannot be used")))
        if (const qsizetype colon = r.indexOf(QStringLiteral(": ")); colon >= 0)
            r = r.mid(colon + 2);
    if (!r.isEmpty())
        r[0] = r[0].toLower();
    if (!r.endsWith(QLatin1Char('.')))
        r += QLatin1Char('.');
    return r;
}

// The row of chips: as high as its chips need at its width. It lays itself out by its width alone,
// so that the window's content, which scrolls only at a font too large for the screen, is not laid
// out as high as every control would like.
class ChipsRow : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override {
        const QLayout* l = layout();
        // Before its first layout, as wide as the area that holds it.
        const int w = width() > 1 ? width() : (parentWidget() ? parentWidget()->width() : l->minimumSize().width());
        // The height is the one the chips need once wrapped at this width, given as a plain size
        // hint because hasHeightForWidth() says no.
        return {l->minimumSize().width(), l->heightForWidth(w)};
    }
    // The least size equals the wanted one, so a tight window cannot squeeze the row until chips
    // are cut off.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The hints depend on the width alone: a new width may wrap the chips otherwise, while a
        // new height would ask for a layout with nothing changed.
        if (event->oldSize().width() != event->size().width())
            updateGeometry();
    }
};

// A label whose text wraps to its width, laid out by that width alone, as the row of chips is.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return {QLabel::sizeHint().width(), heightAt(width())}; }
    // Eight characters are enough as a least width, so a long note wraps to more lines instead of
    // widening the window.
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 8, heightAt(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (event->oldSize().width() != event->size().width())
            updateGeometry();
    }

private:
    int heightAt(int w) const { return w > 0 ? QLabel::heightForWidth(w) : QLabel::sizeHint().height(); }
};

} // namespace

Tfind::Tfind(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("find"), mainWindow) {
    setWindowTitle(QStringLiteral("Find articles"));
    DS_found = new jov::DataSource(&Found, this);
    DS_found->setObjectName(QStringLiteral("DS_found"));
    // The window says itself why Words are matched as text.
    wordIndex_.setTellsInMessageBox(false);
    // The order counts: connectControls() and applyLayout() use the controls that buildControls()
    // makes.
    buildControls();
    connectControls();
    applyLayout();
}

Tfind::~Tfind() {
    // The thread goes first, then the controls before the datasets they watch. What the controls
    // tell while Qt takes them down (a scroll bar moved as the grid goes) reaches no handler of a
    // window that is no more.
    worker_.reset();
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // DS_found is a child object and goes with the base class, after the member Found is gone; it
    // must not point at it by then.
    DS_found->setDataset(nullptr);
}

void Tfind::buildControls() {
    // The controls fill the window through their layouts; only at a font too large for the screen
    // does the whole scroll.
    QWidget* area = content();
    auto* top = new QHBoxLayout;
    E_find = new QLineEdit(area);
    E_find->setObjectName(QStringLiteral("E_find"));
    E_find->setClearButtonEnabled(true);
    E_find->setPlaceholderText(QString::fromUtf8(findHint));
    E_find->setToolTip(QString::fromUtf8(findHint));
    // QLineEdit otherwise cuts a text at 32,767 characters, and a search put back in the box has
    // to come back whole.
    E_find->setMaxLength(std::numeric_limits<int>::max());
    L_find = makeLabel(area, "L_find", QStringLiteral("&Find:"), E_find);
    SB_searches = new QToolButton(area);
    SB_searches->setObjectName(QStringLiteral("SB_searches"));
    SB_searches->setText(QStringLiteral("Searc&hes"));
    SB_searches->setToolTip(QStringLiteral("The saved searches and the last ones run, to run again"));
    SB_searches->setPopupMode(QToolButton::InstantPopup);
    SB_searches->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PM_searches = new QMenu(SB_searches);
    PM_searches->setObjectName(QStringLiteral("PM_searches"));
    SB_searches->setMenu(PM_searches);
    Btn_SaveSearch = makeButton(area, "Btn_SaveSearch", QStringLiteral("Sa&ve search\u2026"),
                                QStringLiteral("Keep the words and the filters under a name, in the index file"));
    top->addWidget(L_find);
    top->addWidget(E_find, 1);
    top->addWidget(SB_searches);
    top->addWidget(Btn_SaveSearch);

    W_chips = new ChipsRow(area);
    W_chips->setObjectName(QStringLiteral("W_chips"));
    new jov::FlowLayout(W_chips);
    // Hidden until showChips() finds a chip, so that it takes no height from the results.
    W_chips->hide();

    auto* countRow = new QHBoxLayout;
    L_count = new QLabel(area);
    L_count->setObjectName(QStringLiteral("L_count"));
    L_note = new WrappedLabel(area);
    L_note->setObjectName(QStringLiteral("L_note"));
    L_note->setWordWrap(true);
    L_note->setTextFormat(Qt::AutoText);
    // offerOtherWords() puts a link in this note. linkActivated is sent only with the link flags
    // set, and the text can also be selected to copy it.
    L_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                    Qt::LinksAccessibleByKeyboard);
    L_note->hide();
    Btn_Export = makeButton(area, "Btn_Export", QStringLiteral("E&xport\u2026"),
                            QStringLiteral("Write the articles found to an Excel workbook or a CSV file (Ctrl+E)"));
    Btn_Print = makeButton(area, "Btn_Print", QStringLiteral("&Print\u2026"),
                           QStringLiteral("Print the articles found (Ctrl+P)"));
    countRow->addWidget(L_count);
    countRow->addWidget(L_note, 1);
    countRow->addStretch(0);
    for (QPushButton* b : {Btn_Export, Btn_Print})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    countRow->addWidget(Btn_Export);
    countRow->addWidget(Btn_Print);

    // The results, or an issue's contents in their place.
    W_views = new QStackedWidget(area);
    W_views->setObjectName(QStringLiteral("W_views"));
    DBG_found = new jov::DBGrid(W_views);
    DBG_found->setObjectName(QStringLiteral("DBG_found"));
    DBG_found->setAccessibleName(QStringLiteral("Articles found"));
    DBG_found->setDataSource(DS_found);
    DBG_found->setReadOnly(true);
    DBG_found->setSortable(true);
    DBG_found->setMultiRowSelection(true);
    // Field, title and width. Notes are not among the columns: showRecord() shows them under the
    // results and Btn_ExportClick() adds them to the file.
    DBG_found->setColumns({{"line", "Line", 45},
                           {"issue", "Issue", 45},
                           {"year", "Year", 45},
                           {"month", "Month", 70},
                           {"page", "Page", 40},
                           {"author_name", "Author", 130},
                           {"subject", "Subject", 130},
                           {"article_title", "Title", 260},
                           {"key_word", "Key words", 200}});
    // The four text columns get a delegate that marks the found words. It keeps a reference to
    // foundWords_, so onSearched() assigns that member anew and the delegates stay.
    const auto& columns = DBG_found->columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (std::set<QString>{"author_name", "subject", "article_title", "key_word"}.count(columns[i].fieldName))
            DBG_found->setItemDelegateForColumn(
                int(i), new q::FoundWordsDelegate(foundWords_, columns[i].fieldName.toStdString(), DBG_found));
    W_views->addWidget(DBG_found);

    W_contents = new QWidget(W_views);
    W_contents->setObjectName(QStringLiteral("W_contents"));
    auto* contents = new QVBoxLayout(W_contents);
    contents->setContentsMargins(0, 0, 0, 0);
    auto* contentsTop = new QHBoxLayout;
    L_contents = new WrappedLabel(W_contents);
    L_contents->setObjectName(QStringLiteral("L_contents"));
    L_contents->setWordWrap(true);
    Btn_Back = makeButton(W_contents, "Btn_Back", QStringLiteral("Bac&k to the results"),
                          QStringLiteral("The articles found, as they were (Esc)"));
    contentsTop->addWidget(L_contents, 1);
    contentsTop->addWidget(Btn_Back);
    TV_contents = new QTreeWidget(W_contents);
    TV_contents->setObjectName(QStringLiteral("TV_contents"));
    TV_contents->setAccessibleName(QStringLiteral("Contents of the issue"));
    TV_contents->setColumnCount(4);
    TV_contents->setHeaderLabels(
        {QStringLiteral("Page"), QStringLiteral("Span"), QStringLiteral("Author"), QStringLiteral("Title")});
    TV_contents->setRootIsDecorated(false);
    TV_contents->setUniformRowHeights(true);
    TV_contents->setAllColumnsShowFocus(true);
    TV_contents->header()->setStretchLastSection(true);
    contents->addLayout(contentsTop);
    contents->addWidget(TV_contents, 1);
    W_views->addWidget(W_contents);

    // The filters: a column beside the results, its lists one under another, or on tabs of their
    // own where the screen is too short for them all (arrangeFilters).
    W_filters = new QWidget(area);
    W_filters->setObjectName(QStringLiteral("W_filters"));
    auto* column = new QVBoxLayout(W_filters);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* filters = W_filters;
    TV_years = makeList(filters, "TV_years");
    // Years are a tree of decades, so this list shows the arrows that the flat lists of authors
    // and subjects go without.
    TV_years->setRootIsDecorated(true);
    TV_years->setAccessibleName(QStringLiteral("Years"));
    L_years = makeLabel(filters, "L_years", QStringLiteral("&Years"), TV_years);
    LV_authors = makeList(filters, "LV_authors");
    LV_authors->setAccessibleName(QStringLiteral("Authors"));
    L_authors = makeLabel(filters, "L_authors", QStringLiteral("&Authors"), LV_authors);
    E_authors = new QLineEdit(filters);
    E_authors->setObjectName(QStringLiteral("E_authors"));
    E_authors->setClearButtonEnabled(true);
    E_authors->setPlaceholderText(QStringLiteral("name or part of one"));
    L_author_line = makeLabel(filters, "L_author_line", QStringLiteral("Any a&uthor:"), E_authors);
    LV_subjects = makeList(filters, "LV_subjects");
    LV_subjects->setAccessibleName(QStringLiteral("Subjects"));
    L_subjects = makeLabel(filters, "L_subjects", QStringLiteral("&Subjects"), LV_subjects);
    E_subjects = new QLineEdit(filters);
    E_subjects->setObjectName(QStringLiteral("E_subjects"));
    E_subjects->setClearButtonEnabled(true);
    E_subjects->setPlaceholderText(QStringLiteral("subject or part of one"));
    L_subject_line = makeLabel(filters, "L_subject_line", QStringLiteral("Any sub&ject:"), E_subjects);
    // Nine digits at most keep an issue number below 999,999,999 + 1, well inside 32 bits. No
    // digit at all is accepted too, as runSearch() empties the box of a bound that is not set.
    auto* issueDigits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this);
    E_issue_from = new QLineEdit(filters);
    E_issue_from->setObjectName(QStringLiteral("E_issue_from"));
    E_issue_from->setValidator(issueDigits);
    E_issue_to = new QLineEdit(filters);
    E_issue_to->setObjectName(QStringLiteral("E_issue_to"));
    E_issue_to->setValidator(issueDigits);
    L_issues = makeLabel(filters, "L_issues", QStringLiteral("&Issues from"), E_issue_from);
    L_issue_to = makeLabel(filters, "L_issue_to", QStringLiteral("t&o"), E_issue_to);
    // Each list with its label and, for the names, the line that finds any other.
    auto group = [filters](const char* name, QLabel* label, QTreeWidget* list, QLabel* lineLabel, QLineEdit* line) {
        auto* g = new QWidget(filters);
        g->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(g);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(label);
        l->addWidget(list, 1);
        // Years come without a line of their own, so they pass null for both the line and its
        // label.
        if (line) {
            auto* row = new QHBoxLayout;
            row->addWidget(lineLabel);
            row->addWidget(line, 1);
            l->addLayout(row);
        }
        return g;
    };
    // Years, authors, subjects: the labels and captions in arrangeFilters() and the array in the
    // tab handler below count on this same order.
    filterGroups_ = {group("G_years", L_years, TV_years, nullptr, nullptr),
                     group("G_authors", L_authors, LV_authors, L_author_line, E_authors),
                     group("G_subjects", L_subjects, LV_subjects, L_subject_line, E_subjects)};
    TW_filters = new QTabWidget(filters);
    TW_filters->setObjectName(QStringLiteral("TW_filters"));
    // Starts hidden because the lists start one under another; arrangeFilters() takes this flag as
    // the present arrangement.
    TW_filters->hide();
    for (QWidget* g : filterGroups_)
        column->addWidget(g, 1);
    column->addWidget(TW_filters, 1);
    auto* issues = new QHBoxLayout;
    issues->addWidget(L_issues);
    issues->addWidget(E_issue_from, 1);
    issues->addWidget(L_issue_to);
    issues->addWidget(E_issue_to, 1);
    column->addLayout(issues);
    // Past the tabs' own keys, the focus goes on into the list of the tab chosen.
    connect(TW_filters, &QTabWidget::currentChanged, this, [this](int tab) {
        // The signal also comes while arrangeFilters() adds or removes tabs, with -1 once none is
        // left. Asking for the tab bar's focus keeps those changes from moving the focus.
        if (TW_filters->tabBar()->hasFocus() && tab >= 0)
            std::array<QWidget*, 3>{TV_years, LV_authors, LV_subjects}[static_cast<std::size_t>(tab)]->setFocus();
    });

    auto* upper = new QSplitter(Qt::Horizontal, area);
    upper->setObjectName(QStringLiteral("S_results"));
    upper->setChildrenCollapsible(false);
    upper->addWidget(W_views);
    upper->addWidget(W_filters);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 1);

    // The record, with what can be done with its article beside it.
    auto* record = new QWidget(area);
    record->setObjectName(QStringLiteral("W_record"));
    auto* recordRow = new QHBoxLayout(record);
    recordRow->setContentsMargins(0, 0, 0, 0);
    M_record = new QTextBrowser(record);
    M_record->setObjectName(QStringLiteral("M_record"));
    M_record->setAccessibleName(QStringLiteral("Record of the article"));
    // A link clicked in a QTextBrowser would otherwise replace the record with the link's target.
    M_record->setOpenLinks(false);
    auto* actions = new QVBoxLayout;
    Btn_Edit = makeButton(record, "Btn_Edit", QStringLiteral("&Edit\u2026"),
                          QStringLiteral("Open this line in the index entry window (Enter in the results)"));
    Btn_MoreByAuthor = makeButton(record, "Btn_MoreByAuthor", QStringLiteral("More by this au&thor"),
                                  QStringLiteral("Add this article's author as a filter"));
    Btn_MoreOnSubject = makeButton(record, "Btn_MoreOnSubject", QStringLiteral("More on this su&bject"),
                                   QStringLiteral("Add this article's subject as a filter"));
    Btn_Contents = makeButton(record, "Btn_Contents", QStringLiteral("Issue co&ntents"),
                              QStringLiteral("Every article of this issue, in page order"));
    for (QPushButton* b : {Btn_Edit, Btn_MoreByAuthor, Btn_MoreOnSubject, Btn_Contents})
        actions->addWidget(b);
    actions->addStretch(1);
    recordRow->addWidget(M_record, 1);
    recordRow->addLayout(actions);

    auto* whole = new QSplitter(Qt::Vertical, area);
    whole->setObjectName(QStringLiteral("S_record"));
    whole->setChildrenCollapsible(false);
    whole->addWidget(upper);
    whole->addWidget(record);
    whole->setStretchFactor(0, 3);
    whole->setStretchFactor(1, 2);

    auto* bottom = new QHBoxLayout;
    Btn_Close =
        makeButton(area, "Btn_Close", QString::fromLatin1(jov::closeCaption), QString::fromLatin1(jov::closeHint));
    bottom->addStretch(1);
    bottom->addWidget(Btn_Close);

    auto* main = new QVBoxLayout(area);
    main->addLayout(top);
    main->addWidget(W_chips);
    main->addLayout(countRow);
    main->addWidget(whole, 1);
    main->addLayout(bottom);

    // Each key starts the pause again, so a word typed quickly is sent once, when typingPause has
    // passed since its last letter.
    typing_ = new QTimer(this);
    typing_->setObjectName(QStringLiteral("typing"));
    typing_->setSingleShot(true);
    typing_->setInterval(typingPause);

    // An action of the window and not of a button, so that the shortcut works with the focus in
    // the box, the grid or a list.
    auto* exportKey = new QAction(this);
    exportKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    addAction(exportKey);
    connect(exportKey, &QAction::triggered, this, jov::guarded([this] { Btn_ExportClick(); }));
    auto* printKey = new QAction(this);
    printKey->setShortcut(QKeySequence::Print);
    addAction(printKey);
    connect(printKey, &QAction::triggered, this, jov::guarded([this] { Btn_PrintClick(); }));

    setTabOrder(E_find, SB_searches);
    setTabOrder(SB_searches, Btn_SaveSearch);
    setTabOrder(Btn_SaveSearch, DBG_found);
    // These controls use keys such as Enter, Escape or the arrows themselves, so eventFilter()
    // sees them first. From the others, an unused key travels up to keyPressEvent().
    for (QWidget* w :
         {static_cast<QWidget*>(E_find), static_cast<QWidget*>(DBG_found), static_cast<QWidget*>(TV_years),
          static_cast<QWidget*>(LV_authors), static_cast<QWidget*>(LV_subjects), static_cast<QWidget*>(TV_contents)})
        w->installEventFilter(this);
    // With nothing found yet, this turns off the buttons that need an article or an answer.
    showRecord();
}

void Tfind::connectControls() {
    using jov::guarded;
    // textEdited comes from the user's own typing and not from setText(), so a search put in the
    // box by runSearch() does not start the pause.
    connect(E_find, &QLineEdit::textEdited, this, [this] { typing_->start(); });
    // The clear button empties the box without an edit of its own.
    connect(E_find, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Deleting the last letter sends both signals, and the pause then runs already; this one
        // is for the box emptied in one go.
        if (t.isEmpty() && !typing_->isActive())
            typing_->start();
    });
    // textChanged also answers to setText(), which is why runSearch() blocks these boxes while it
    // fills them.
    for (QLineEdit* e : {E_issue_from, E_issue_to})
        connect(e, &QLineEdit::textChanged, this, [this] { typing_->start(); });
    connect(typing_, &QTimer::timeout, this, guarded([this] { send(typedSearch(), false); }));
    connect(E_find, &QLineEdit::returnPressed, this, guarded([this] { runNow(); }));
    // "Did you mean": a click runs the search with the words offered.
    connect(L_note, &QLabel::linkActivated, this, guarded([this] {
                if (offered_.isEmpty())
                    return;
                // Only the words are replaced: the chips and the issue bounds stay as they are.
                q::FindSearch s = typedSearch();
                s.text = offered_.toStdString();
                runSearch(s);
            }));
    // Gives a name line a pause of its own. What is typed there fills one list again for the
    // answer on view and leaves the articles found alone; without an answer yet nothing is asked,
    // since send() passes both lines along with the search.
    auto listLine = [this](QLineEdit* line, q::FindList list) {
        auto* pause = new QTimer(this);
        pause->setSingleShot(true);
        pause->setInterval(typingPause);
        connect(line, &QLineEdit::textChanged, pause, qOverload<>(&QTimer::start));
        connect(pause, &QTimer::timeout, this, guarded([this, line, list] {
                    if (worker_ && shownRequest_)
                        worker_->list(shownRequest_, list, line->text().toStdString());
                }));
    };
    listLine(E_authors, q::FindList::Authors);
    listLine(E_subjects, q::FindList::Subjects);
    // The years under a decade are made when it opens, whether by a click or by setExpanded() in
    // showYears().
    connect(TV_years, &QTreeWidget::itemExpanded, this, guarded([this](QTreeWidgetItem* item) { showYearsOf(item); }));
    for (QTreeWidget* list : {TV_years, LV_authors, LV_subjects})
        connect(list, &QTreeWidget::itemClicked, this,
                guarded([this](QTreeWidgetItem* item, int) { toggleItem(item); }));

    connect(DS_found, &jov::DataSource::datasetChanged, this, guarded([this](jov::DatasetEvent event, int) {
                // The events let through, such as Opened, Scrolled and RowsAdded, can mean another
                // current row or more rows.
                if (event == jov::DatasetEvent::ValueChanged || event == jov::DatasetEvent::StateChanged)
                    return;
                if (!showingContents())
                    showRecord();
                // Reaching the last row held asks for the rest: with 200 rows that is row 199.
                // readMore() itself sees to it that a complete answer asks for nothing.
                if (Found.active() && Found.recNo() >= Found.recordCount() - 1)
                    readMore();
            }));
    QScrollBar* bar = DBG_found->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, guarded([this, bar](int value) {
                // Asks one page before the end, so that rows may arrive before the user gets
                // there: with a maximum of 480 and a page of 20, from 460 on.
                if (value >= bar->maximum() - bar->pageStep())
                    readMore();
            }));
    DBG_found->setSortGate([this](int column, Qt::SortOrder order) {
        // Sorting part of an answer would put the wrong rows on top. The click is refused for now
        // and the same sort is run once the last rows are in.
        if (complete_)
            return true;
        whenAllRows([this, column, order] { DBG_found->sortRowsBy(column, order); });
        return false;
    });
    connect(DBG_found, &QAbstractItemView::doubleClicked, this, guarded([this] { Btn_EditClick(); }));
    connect(TV_contents, &QTreeWidget::currentItemChanged, this,
            guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                const int at = item ? TV_contents->indexOfTopLevelItem(item) : -1;
                // The tree's lines and contentsLines_ run side by side, line for line. A gap line
                // stands for no article, so on it the cursor of Contents stays on the last article
                // chosen.
                if (at >= 0 && at < static_cast<int>(contentsLines_.size()) &&
                    contentsLines_[static_cast<std::size_t>(at)].kind == q::ContentsLine::Kind::Article)
                    Contents.setRecNo(contentsLines_[static_cast<std::size_t>(at)].row);
                showRecord();
            }));
    connect(TV_contents, &QTreeWidget::itemDoubleClicked, this, guarded([this] { Btn_EditClick(); }));

    connect(PM_searches, &QMenu::aboutToShow, this, guarded([this] { fillSearchesMenu(); }));
    connect(Btn_SaveSearch, &QPushButton::clicked, this, guarded([this] { Btn_SaveSearchClick(); }));
    connect(Btn_Export, &QPushButton::clicked, this, guarded([this] { Btn_ExportClick(); }));
    connect(Btn_Print, &QPushButton::clicked, this, guarded([this] { Btn_PrintClick(); }));
    connect(Btn_Edit, &QPushButton::clicked, this, guarded([this] { Btn_EditClick(); }));
    connect(Btn_MoreByAuthor, &QPushButton::clicked, this, guarded([this] { Btn_MoreByAuthorClick(); }));
    connect(Btn_MoreOnSubject, &QPushButton::clicked, this, guarded([this] { Btn_MoreOnSubjectClick(); }));
    connect(Btn_Contents, &QPushButton::clicked, this, guarded([this] { Btn_ContentsClick(); }));
    connect(Btn_Back, &QPushButton::clicked, this, guarded([this] { Btn_BackClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, guarded([this] { Btn_CloseClick(); }));
}

void Tfind::FormCreate() {
    // The file's place is taken now, as every window takes it at start-up; nothing is opened until
    // the window is first shown.
    file_ = jov::databasePath();
}

void Tfind::FormShow() {
    // An error here is held until the end, so that the window is still placed, connected and given
    // its first search before the error is told.
    const std::exception_ptr fontError = loadDefaultValuesFirst();
    placeWindow();
    // The worker, its connections and the first search are made once. Later showings find the
    // answer as it was left.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (file_.empty())
            file_ = jov::databasePath();
        worker_ = std::make_unique<q::FindWorker>(file_);
        connect(worker_.get(), &q::FindWorker::searched, this,
                jov::guarded([this](int request, const std::shared_ptr<q::FindResult>& r) { onSearched(request, r); }));
        connect(worker_.get(), &q::FindWorker::failed, this,
                jov::guarded([this](int request, bool ofSearch, const std::exception_ptr& error) {
                    onFailed(request, ofSearch, error);
                }));
        connect(
            worker_.get(), &q::FindWorker::moreRead, this,
            jov::guarded([this](int of, const std::shared_ptr<q::FoundRows::Batch>& rows) { onMoreRead(of, rows); }));
        connect(worker_.get(), &q::FindWorker::listed, this,
                jov::guarded([this](int of, q::FindList list, const std::shared_ptr<std::vector<q::FindCount>>& c) {
                    onListed(of, list, *c);
                }));
        connect(worker_.get(), &q::FindWorker::contentsRead, this,
                jov::guarded([this](int request, std::int64_t issue, const std::shared_ptr<q::FoundRows::Batch>& rows) {
                    onContentsRead(request, issue, rows);
                }));
        // Comes before the first send(), which asks wordIndex_ to prepare the same file as soon as
        // there are words to look for.
        wordIndex_.checkAtStart(file_);
        // The box is usually empty now, yet a search goes out, so that the lists and the grid have
        // an answer to show.
        send(typedSearch(), false);
    } else
        // A file that could not have its word index made is looked at again.
        asText_.reset();
    E_find->setFocus();
    if (fontError)
        std::rethrow_exception(fontError);
}

void Tfind::placeWindow() {
    // First the size, then the place, which is worked out from the width.
    fitToScreen();
    const QRect main = jov::mainWindowBounds();
    const jov::Scale scale = jov::Scale::of(*this);
    placeAt(jov::half(main.width()) - jov::half(width()) + scale(50), main.y() + scale(20));
}

void Tfind::fitToScreen() {
    // As large as the design asks at the font in use, never less than the controls need, and never
    // larger than the screen's area: the layouts give the room to the results and the record.
    const jov::Scale scale = jov::Scale::of(*this);
    const QRect available = jov::Desktop::current().availableGeometry();
    // The screen is applied last and so wins: a design height of 680, controls that need 720 and
    // room for 700 give 700. An empty screen area sets no bound.
    QSize wanted = scale(QSize(1000, 680)).expandedTo(minimumSizeHint());
    if (!available.isEmpty())
        wanted = wanted.boundedTo(fittedClientSize(available.size()));
    resize(wanted);
}

void Tfind::arrangeFilters() {
    // The lists one under another while the window then fits the screen; else each on a tab.
    auto place = [this](bool tabbed) {
        auto* column = static_cast<QVBoxLayout*>(W_filters->layout());
        QLabel* const labels[] = {L_years, L_authors, L_subjects};
        const char* captions[] = {"&Years", "&Authors", "&Subjects"};
        // isHidden() tells what was set on the tabs themselves. isVisible() would be false for
        // both arrangements until the window is on screen.
        if (tabbed == !TW_filters->isHidden())
            return;
        for (std::size_t i = 0; i < filterGroups_.size(); ++i) {
            QWidget* g = filterGroups_[i];
            if (tabbed) {
                column->removeWidget(g);
                TW_filters->addTab(g, QString::fromLatin1(captions[i]));
            } else {
                TW_filters->removeTab(TW_filters->indexOf(g));
                g->setParent(W_filters);
                // Back at its own index, above the tab widget and the issue boxes, which stay in
                // the column throughout.
                column->insertWidget(static_cast<int>(i), g, 1);
            }
            // A tab carries the caption itself, with the same shortcut letter, so the label would
            // say it twice.
            labels[i]->setVisible(!tabbed);
            // Qt hides a widget when it is given another parent, so the group has to be shown
            // again.
            g->show();
        }
        TW_filters->setVisible(tabbed);
    };
    // The control that has the focus keeps it, on its tab.
    QWidget* focused = QApplication::focusWidget();
    // Moving a group to another parent takes the focus from the control inside it, so that control
    // is noted before the move and gets the focus back after it.
    const auto keepFocus = [&] {
        for (QWidget* g : filterGroups_)
            if (focused && g->isAncestorOf(focused)) {
                if (!TW_filters->isHidden())
                    TW_filters->setCurrentWidget(g);
                focused->setFocus();
            }
    };
    // Measured afresh: at a change of font the nested layouts still hold the sizes of the old one,
    // and each widget that holds the lists keeps the size they asked for as they stood before until
    // it is told that it changed.
    const auto remeasure = [this] {
        for (QLayout* l : content()->findChildren<QLayout*>())
            l->invalidate();
        for (QWidget* w = W_filters; w && w != content(); w = w->parentWidget())
            w->updateGeometry();
        content()->layout()->invalidate();
        // Laid out at once, since the least height is read right after this.
        content()->layout()->activate();
    };
    // Starts from the stacked lists each time, because only their height tells whether they fit;
    // measured on the tabs, the window would not find its way back once there is room.
    place(false);
    const QRect available = jov::Desktop::current().availableGeometry();
    // Without a known screen there is nothing to fit, and the lists stay stacked.
    if (available.isEmpty())
        return keepFocus();
    remeasure();
    // The window's own height, once it is on screen, may be less than the screen's room.
    int room = fittedClientSize(available.size()).height();
    if (isVisible())
        room = std::min(room, height());
    // When the stacked lists need more than the room, they go on tabs, where one list's height
    // does for all three.
    if (content()->layout()->minimumSize().height() > room) {
        place(true);
        remeasure();
    }
    keepFocus();
}

void Tfind::resizeEvent(QResizeEvent* event) {
    jov::TaskWindow::resizeEvent(event);
    // The arrangement depends on the height alone. Before the window is on screen, applyLayout()
    // and showChips() see to it.
    if (isVisible() && event->oldSize().height() != event->size().height())
        arrangeFilters();
}

void Tfind::applyLayout() {
    // Each list shows a few of its values at any font; the column scrolls to show them all.
    // Each list shows a few of its values at any font, and scrolls to show the rest. Every view's
    // least height is set, not left to the view, whose own grows by its scroll bar once its rows
    // are more than it shows: the window is laid out for the screen before the first answer.
    for (QTreeWidget* list : {TV_years, LV_authors, LV_subjects})
        list->setMinimumHeight(list->fontMetrics().height() * 2 + 2 * list->frameWidth());
    for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{DBG_found, TV_contents, M_record})
        view->setMinimumHeight(
            std::max(view->fontMetrics().height() * 3, view->verticalScrollBar()->minimumSizeHint().height()) +
            2 * view->frameWidth());
    for (QLineEdit* e : {E_issue_from, E_issue_to})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    // About 24 characters wide, or as wide as its rows need to show their labels whole.
    W_filters->setMinimumWidth(0);
    W_filters->layout()->invalidate();
    W_filters->setMinimumWidth(
        std::max(fontMetrics().averageCharWidth() * 24, W_filters->layout()->minimumSize().width()));
    arrangeFilters();
    // Room for the largest number from the start, so that an answer never shows it cut for a moment.
    L_count->setMinimumWidth(L_count->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999 articles")) + 4);
    // A new font while the window is open changes the size it needs; before that, FormShow() sizes
    // it through placeWindow().
    if (isVisible())
        fitToScreen();
}

void Tfind::focusBox() {
    showWindow();
    E_find->setFocus(Qt::ShortcutFocusReason);
    // All of the text is selected, so that typing starts a new search at once.
    E_find->selectAll();
}

// The words and the issue bounds come from their boxes, the chips from search_, which is the one
// place that keeps them. Code that changes chips therefore changes search_ first and calls this
// afterwards.
q::FindSearch Tfind::typedSearch() const {
    q::FindSearch s;
    s.text = E_find->text().toStdString();
    s.chips = search_.chips;
    // A box that does not hold a whole number leaves its end open: 100 and nothing searches from
    // issue 100 on.
    for (auto [edit, end] : {std::pair{E_issue_from, &s.issueFrom}, std::pair{E_issue_to, &s.issueTo}})
        if (const jov::WholeNumber n = jov::parseWholeNumber(edit->text().toStdString()); n.ok())
            *end = n.value;
    return s;
}

// Enter does not wait for the pause, and stops it so that the same search is not sent a second
// time. The true lets wordsFor() offer a cancelled word index again.
void Tfind::runNow() {
    typing_->stop();
    send(typedSearch(), true);
}

// Puts a saved, recent or offered search into the controls and sends it from there, so that the
// window shows what it runs.
void Tfind::runSearch(const q::FindSearch& search) {
    typing_->stop();
    E_find->setText(QString::fromStdString(search.text));
    // Set before typedSearch() is called below, which reads the chips from here.
    search_.chips = search.chips;
    for (auto [edit, end] : {std::pair{E_issue_from, search.issueFrom}, std::pair{E_issue_to, search.issueTo}}) {
        // The change of text would start the pause and send the search again.
        const QSignalBlocker quiet(edit);
        edit->setText(end ? QString::number(*end) : QString());
    }
    // Emptying the box above starts the pause through textChanged, so it is stopped a second time.
    typing_->stop();
    showChips();
    send(typedSearch(), true);
}

q::FindWords Tfind::wordsFor(const std::string& text, bool askAgain) {
    // Without words to look for, no index is needed, and none is made for chips or issue bounds
    // alone.
    if (q::wordsMatch(text).expression.empty())
        return {};
    // Where the index could not be made, the words are matched as text until the window is next
    // shown, without asking the file again at every pause in the typing (a locked file would keep
    // the typing waiting); after a cancel, Enter offers the index again.
    if (asText_ && !(askAgain && declined_))
        return {q::FindWords::Mode::Text};
    // Reached with no reason noted, or by Enter after a cancel: the index is tried anew, so the
    // earlier refusal no longer counts.
    declined_ = false;
    try {
        switch (wordIndex_.prepare(file_, this)) {
        case q::WordIndexUse::Outcome::Ready:
            asText_.reset();
            return {q::FindWords::Mode::Index, wordIndex_.lookup()};
        case q::WordIndexUse::Outcome::Unavailable:
            // declined_ stays false here, so Enter does not try again either; the reason holds
            // until FormShow() clears it.
            asText_ = because(wordIndex_.reason());
            break;
        case q::WordIndexUse::Outcome::Stopped:
            asText_ = QStringLiteral("its making was cancelled; Enter in the box offers it again.");
            // Typing goes on with the words as text, while Enter passes the test above and brings
            // the offer back.
            declined_ = true;
            break;
        }
    } catch (const std::exception& e) {
        // An error while preparing does not stop the search: it runs on the text, with the error
        // as its reason in the note.
        asText_ = because(QString::fromUtf8(e.what()));
    }
    return {q::FindWords::Mode::Text};
}

// The one way out for a new search. askAgain is true where the user asked outright, by Enter or by
// choosing a search, and false for typing and chips.
void Tfind::send(const q::FindSearch& search, bool askAgain) {
    // Kept even without a worker, as the chips are read from here.
    search_ = search;
    if (!worker_)
        return;
    sentWords_ = wordsFor(search.text, askAgain);
    // Noted together with sentWords_ for the request about to go out. onSearched() accepts the
    // last request alone, so these two belong to the answer it takes.
    sentSearch_ = search;
    if (sentWords_.mode == q::FindWords::Mode::Text && asText_)
        setNote(QStringLiteral("Words are matched as text: the word index cannot be made in this file because ") +
                *asText_);
    else
        setNote({});
    // The two name lines go along, so that the lists come back narrowed as they were.
    worker_->search(search, sentWords_, {E_authors->text().toStdString(), E_subjects->text().toStdString()});
}

bool Tfind::answering() const {
    return worker_ && worker_->lastSearch() != shownRequest_;
}

void Tfind::onSearched(int request, const std::shared_ptr<q::FindResult>& result) {
    if (request != worker_->lastSearch())
        return; // a later search is on its way
    // Comes from searchIfChanged() when the file is as it was. The rows stay, but the number is
    // taken over, since readMore() and the name lines ask by the last request.
    if (!result) {
        shownRequest_ = request;
        return;
    }
    // The same search answered again (the file changed): its current article stays current.
    if (shownRequest_ && sentSearch_ == shownSearch_ && !keepKey_)
        keepKey_ = currentValue(keyField(Found));
    // Taken and emptied in one step, so that a key kept for this answer is not looked for in the
    // next.
    const std::optional<jov::Value> keep = std::exchange(keepKey_, std::nullopt);
    shownRequest_ = request;
    shownSearch_ = sentSearch_;
    shownWords_ = sentWords_;
    shownCount_ = result->answer.count;
    // This and the fields around it are set before Found.show(), whose Opened event runs handlers
    // that may call readMore() at once.
    complete_ = result->complete;
    readingMore_ = false;
    // What waited for all rows, a sort or an export, was asked of the answer before and is dropped
    // with it.
    afterAllRows_.clear();
    // Matched as text, a word counts wherever a word begins with it, so it is marked as a prefix;
    // with the index the typed text says itself which words are prefixes. Set before the rows,
    // since showing them already draws the record with these marks.
    foundWords_ =
        q::FoundWords(shownWords_.mode == q::FindWords::Mode::Text ? asPrefixes(shownSearch_.text) : shownSearch_.text);
    Found.show(std::move(result->rows));
    // show() starts on the first row. The kept article is looked up by its key, and when it is no
    // longer in the answer the first row stays current.
    if (keep && Found.recordCount() > 0) {
        const int field = Found.fieldIndex(keyField(Found));
        for (int row = 0; field >= 0 && row < Found.recordCount(); ++row)
            if (Found.value(row, field) == *keep) {
                Found.setRecNo(row);
                break;
            }
    }
    // The marks live in foundWords_ and not in the dataset, so the cells are painted again for
    // them.
    DBG_found->viewport()->update();
    L_count->setText(articles(shownCount_));
    showLists(result->answer);
    remember(shownSearch_);
    showRecord();
    offerOtherWords();
    emit answered();
}

void Tfind::offerOtherWords() {
    // Emptied first, so that a link from an earlier answer has nothing left to run.
    offered_.clear();
    // An offer makes sense only for an indexed search with words that found nothing: the
    // suggestion comes from the index's own words.
    if (shownCount_ != 0 || shownWords_.mode != q::FindWords::Mode::Index ||
        q::wordsMatch(shownSearch_.text).expression.empty())
        return;
    // Words that no line holds: the index's nearest words, offered on the note line.
    const std::optional<q::WordsSuggestion> s = wordIndex_.foundNothing(file_, shownSearch_.text);
    if (!s)
        return;
    offered_ = QString::fromStdString(s->words);
    const QString message = QString::fromStdString(s->message);
    // A message without words to offer is a plain note; a link would have nothing to run.
    if (offered_.isEmpty())
        return setNote(message);
    // The link's target is just a mark: the handler of linkActivated takes the words from
    // offered_. The message is escaped, as typed words may be part of it.
    L_note->setText(QStringLiteral("<a href=\"offer\">%1</a>").arg(message.toHtmlEscaped()));
    L_note->setToolTip(QStringLiteral("Search for: ") + offered_);
    L_note->show();
}

void Tfind::onFailed(int request, bool ofSearch, const std::exception_ptr& error) {
    // The failure of a search that a later one has replaced is not told. Other requests, such as
    // an issue's contents, pass this test.
    if (ofSearch && worker_ && request != worker_->lastSearch())
        return;
    // readMore() does nothing while this is set, so a failed read has to clear it before the rest
    // can be asked for again.
    if (ofSearch)
        readingMore_ = false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // An index that the engine found damaged, or that another program took away, is said so and
        // made again at the next search; the search runs again at once.
        const bool words = ofSearch && sentWords_.mode == q::FindWords::Mode::Index &&
                           !q::wordsMatch(sentSearch_.text).expression.empty();
        if (words && wordIndex_.queryFailed(file_, e)) {
            setNote({});
            // Sends the search that failed, not what is in the box now, which may have been typed
            // on since.
            send(sentSearch_, false);
            return;
        }
        setNote(QString::fromUtf8(e.what()));
    }
}

void Tfind::onMoreRead(int of, const std::shared_ptr<q::FoundRows::Batch>& rows) {
    // These rows continue an answer that is no longer on view; added here they would mix two
    // searches.
    if (of != shownRequest_)
        return;
    Found.append(std::move(*rows));
    // One batch brings all that was left. This is set before the waiting work runs, so that
    // whenAllRows() called from there runs at once.
    complete_ = true;
    readingMore_ = false;
    // The list is emptied before its entries run, so work added meanwhile does not disturb the
    // loop.
    for (auto& f : std::exchange(afterAllRows_, {}))
        f();
}

void Tfind::onListed(int of, q::FindList list, const std::vector<q::FindCount>& counts) {
    if (of != shownRequest_)
        return;
    showList(list == q::FindList::Authors ? LV_authors : LV_subjects, list, counts);
}

// Called freely from cursor and scroll events; the flags make sure that the rest is asked for
// once. The number of rows held tells the worker where to go on: with 200 on view it reads after
// the 200th.
void Tfind::readMore() {
    if (complete_ || readingMore_ || !worker_ || !shownRequest_)
        return;
    readingMore_ = true;
    worker_->more(shownRequest_, Found.recordCount());
}

// Runs f now if the answer is complete, else once its last rows are in. If a new search answers
// first, f is dropped.
void Tfind::whenAllRows(std::function<void()> f) {
    if (complete_)
        return f();
    afterAllRows_.push_back(std::move(f));
    readMore();
}

void Tfind::setNote(const QString& text) {
    // Escaped, since the label would read a message with tags in it as rich text. An empty text
    // hides the note and leaves the row to the count.
    L_note->setText(text.toHtmlEscaped());
    L_note->setToolTip(text);
    L_note->setVisible(!text.isEmpty());
}

void Tfind::remember(const q::FindSearch& search) {
    // A search for nothing, with blanks at most and no chip or bound, would be an empty line in
    // the menu.
    if (search.text.find_first_not_of(' ') == std::string::npos && search.chips.empty() && !search.issueFrom &&
        !search.issueTo)
        return;
    // A search typed letter by letter is one search: it takes the place of the one it grew from.
    if (!recent_.empty()) {
        const q::FindSearch& last = recent_.front();
        // With the same chips and bounds, "lathe" takes the place of "lat", and "lat" that of
        // "lathe" when letters are deleted. Only the latest entry is compared, so an older "lat"
        // stays.
        const bool grew = last.chips == search.chips && last.issueFrom == search.issueFrom &&
                          last.issueTo == search.issueTo &&
                          (search.text.starts_with(last.text) || last.text.starts_with(search.text));
        if (grew)
            recent_.erase(recent_.begin());
    }
    // A search run again moves to the front and is not listed twice; the oldest go beyond ten.
    std::erase(recent_, search);
    recent_.insert(recent_.begin(), search);
    if (recent_.size() > 10)
        recent_.resize(10);
}

// Makes the row anew from search_.chips, so it is called after each change to them.
void Tfind::showChips() {
    auto* flow = static_cast<jov::FlowLayout*>(W_chips->layout());
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Not deleted at once: a click on a chip leads here, and its button is still in the
            // middle of sending that click. Hidden first, so that it is out of sight until then.
            w->deleteLater();
        }
        // takeAt() hands the layout's item over to the caller, who has to delete it.
        delete item;
    }
    for (const q::FindChip& chip : search_.chips) {
        auto* b = new QToolButton(W_chips);
        b->setObjectName(QStringLiteral("SB_chip"));
        const QString caption = QString::fromStdString(q::chipCaption(chip));
        // A long name is cut: a chip never makes the window wider than the screen.
        b->setText(b->fontMetrics().elidedText(caption, Qt::ElideRight, b->fontMetrics().averageCharWidth() * 40) +
                   QStringLiteral("  \u2715"));
        b->setToolTip(QStringLiteral("Remove this filter: ") + caption);
        b->setAccessibleName(QStringLiteral("Remove the filter ") + caption);
        b->setAutoRaise(false);
        // The chip is captured as a copy, since the list it comes from changes while the click is
        // handled.
        connect(b, &QToolButton::clicked, this, jov::guarded([this, chip] { removeChip(chip); }));
        flow->addWidget(b);
    }
    W_chips->setVisible(!search_.chips.empty());
    W_chips->updateGeometry();
    // A row of chips takes height from the lists: they may have to go on tabs.
    arrangeFilters();
}

void Tfind::addChip(const q::FindChip& chip) {
    // A filter is held once at most; choosing it again through the More buttons changes nothing
    // and sends nothing.
    if (search_.has(chip))
        return;
    search_.chips.push_back(chip);
    showChips();
    // Letters still waiting for the pause go along with this search, so their own is not needed.
    typing_->stop();
    send(typedSearch(), false);
}

void Tfind::removeChip(const q::FindChip& chip) {
    // Removed from search_ before typedSearch() copies the chips from there.
    std::erase(search_.chips, chip);
    showChips();
    typing_->stop();
    send(typedSearch(), false);
    // The focus was on the chip that went.
    if (!focusWidget() || focusWidget()->objectName() == QLatin1String("SB_chip"))
        E_find->setFocus();
}

// A click, Enter or Space on a value adds it as a filter or takes it away. Null when a list has no
// current item.
void Tfind::toggleItem(QTreeWidgetItem* item) {
    if (!item)
        return;
    const q::FindChip chip = chipOfItem(item);
    if (search_.has(chip))
        removeChip(chip);
    else
        addChip(chip);
}

void Tfind::showLists(const q::FindAnswer& answer) {
    showYears(answer.years);
    showList(LV_authors, q::FindList::Authors, answer.authors);
    showList(LV_subjects, q::FindList::Subjects, answer.subjects);
}

void Tfind::showList(QTreeWidget* list, q::FindList kind, const std::vector<q::FindCount>& counts) {
    // Read before clear(), which deletes the items and with them the current value and its row.
    const std::optional<q::FindChip> current = currentChip(list);
    const int row = list->currentIndex().row();
    list->clear();
    const QString none = kind == q::FindList::Authors ? QStringLiteral("(no author)") : QStringLiteral("(no subject)");
    for (const q::FindCount& c : counts) {
        auto* item = new QTreeWidgetItem(list, {c.name ? QString::fromStdString(*c.name) : none, counted(c.count)});
        const q::FindChip chip = q::chipOf(kind, c);
        markItem(item, chip, search_.has(chip));
        // The column may cut a long name, so the tip shows it whole, after markItem() has had its
        // say on the text.
        item->setToolTip(0, item->text(0));
    }
    restoreCurrent(list, current, row);
}

void Tfind::showYears(const std::vector<q::FindCount>& years) {
    // The open decades are remembered by their first year, not by their row, as the new answer may
    // have other decades.
    std::set<qlonglong> open;
    for (int i = 0; i < TV_years->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* d = TV_years->topLevelItem(i); d->isExpanded())
            open.insert(d->data(0, numberRole).toLongLong());
    const std::optional<q::FindChip> current = currentChip(TV_years);
    // A current year counts by the row of its decade: with a year under the third decade current,
    // row 2 is what restoreCurrent() falls back on.
    const int row = TV_years->currentIndex().parent().isValid() ? TV_years->currentIndex().parent().row()
                                                                : TV_years->currentIndex().row();
    TV_years->clear();
    // Stored whole before the items are made: opening one below calls showYearsOf(), which looks
    // its years up here by the item's row.
    decades_ = q::decadesOf(years);
    for (const q::FindDecade& decade : decades_) {
        const q::FindChip chip = q::decadeChip(decade);
        auto* item =
            new QTreeWidgetItem(TV_years, {QString::fromStdString(q::chipCaption(chip)), counted(decade.count)});
        markItem(item, chip, search_.has(chip));
        // A decade's years are listed when it opens: a long run of years costs nothing until then.
        if (!decade.years.empty())
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // A decade with a year chosen opens, so that the chosen year is seen.
        const bool yearChosen = std::any_of(decade.years.begin(), decade.years.end(), [&](const q::FindCount& y) {
            return search_.has(q::chipOf(q::FindList::Years, y));
        });
        // Opening fills in the years at once, so that restoreCurrent() can still find a year that
        // was current.
        if (decade.first && (open.count(*decade.first) || yearChosen))
            item->setExpanded(true);
    }
    restoreCurrent(TV_years, current, row);
}

// Adds the years of a decade the first time it opens. One that has children already is left alone,
// or closing and opening it would list its years twice.
void Tfind::showYearsOf(QTreeWidgetItem* decadeItem) {
    const int at = TV_years->indexOfTopLevelItem(decadeItem);
    if (at < 0 || at >= static_cast<int>(decades_.size()) || decadeItem->childCount() > 0)
        return;
    for (const q::FindCount& y : decades_[static_cast<std::size_t>(at)].years) {
        const q::FindChip yearChip = q::chipOf(q::FindList::Years, y);
        auto* child = new QTreeWidgetItem(decadeItem, {QString::number(*y.number), counted(y.count)});
        markItem(child, yearChip, search_.has(yearChip));
    }
}

q::FoundRows& Tfind::currentRows() {
    return showingContents() ? Contents : Found;
}

// Nothing means no current article or no such field in the view; a field that is there but NULL
// comes back as a null value. The More buttons need that difference.
std::optional<jov::Value> Tfind::currentValue(const char* field) {
    q::FoundRows& rows = currentRows();
    if (!rows.active() || rows.recNo() < 0)
        return std::nullopt;
    const int f = rows.fieldIndex(field);
    if (f < 0)
        return std::nullopt;
    return rows.value(rows.recNo(), f);
}

// Shows the current article of the results or of the contents and sets the buttons to match.
// Called whenever the current row, the view or the answer may have changed.
void Tfind::showRecord() {
    q::FoundRows& rows = currentRows();
    const bool article = rows.active() && rows.recNo() >= 0;
    for (QPushButton* b : {Btn_Edit, Btn_MoreByAuthor, Btn_MoreOnSubject})
        b->setEnabled(article);
    const std::optional<std::int64_t> issue = article ? q::wholeNumberOf(*currentValue("issue")) : std::nullopt;
    Btn_Contents->setText(issue ? QStringLiteral("Issue %1 co&ntents").arg(*issue) : QStringLiteral("Issue co&ntents"));
    // Off without an issue number, and while that same issue's contents are on view.
    Btn_Contents->setEnabled(issue && !(showingContents() && contentsIssue_ == issue));
    // Both write the results, so they are off while the contents stand in their place.
    Btn_Export->setEnabled(!showingContents() && Found.active());
    Btn_Print->setEnabled(!showingContents() && Found.active());
    if (!article) {
        M_record->clear();
        return;
    }
    auto field = [&](const char* name) {
        const std::optional<jov::Value> v = currentValue(name);
        return v ? text(*v) : QString();
    };
    auto line = [&](const QString& label, const char* name) {
        const QString t = field(name);
        // A field that is empty or not in the view gets no line, label included.
        if (t.isEmpty())
            return QString();
        // Both places are filled in one arg() call, so a "%2" inside an article's own text stays
        // as it is.
        return QStringLiteral("<p><i>%1</i> %2</p>").arg(label.toHtmlEscaped(), marked(t, foundWords_.marks(t, name)));
    };
    const QString title = field("article_title");
    QString html = QStringLiteral("<p style=\"font-size: large\">%1</p>")
                       .arg(marked(title, foundWords_.marks(title, "article_title")));
    QStringList where;
    if (const QString i = field("issue"); !i.isEmpty())
        where << QStringLiteral("Issue ") + i;
    // Trimmed, so that a missing month leaves "1990" and not a blank before it.
    const QString when = (field("month") + QLatin1Char(' ') + field("year")).trimmed();
    if (!when.isEmpty())
        where << when;
    if (const QString p = field("page"); !p.isEmpty())
        where << QStringLiteral("page ") + p;
    if (const QString l = field("line"); !l.isEmpty())
        where << QStringLiteral("line ") + l;
    html += QStringLiteral("<p>%1</p>").arg(where.join(QStringLiteral(" \u00b7 ")).toHtmlEscaped());
    html += line(QStringLiteral("Author:"), "author_name");
    html += line(QStringLiteral("Subject:"), "subject");
    html += line(QStringLiteral("Key words:"), "key_word");
    html += line(QStringLiteral("Notes:"), "notes");
    M_record->setHtml(html);
}

bool Tfind::showingContents() const {
    return W_views->currentWidget() == W_contents;
}

void Tfind::showContents(std::int64_t issue) {
    if (!worker_)
        return;
    // The view changes when the rows arrive, in onContentsRead(); the number kept here lets it
    // drop the answer to an earlier request.
    contentsRequest_ = worker_->contents(issue);
}

void Tfind::onContentsRead(int request, std::int64_t issue, const std::shared_ptr<q::FoundRows::Batch>& rows) {
    if (request != contentsRequest_)
        return;
    // The article the contents were opened from, or the one current before they were read again.
    const std::optional<jov::Value> keep =
        showingContents() && contentsIssue_ == issue ? currentValue(keyField(Contents)) : contentsKeep_;
    contentsKeep_.reset();
    contentsIssue_ = issue;
    Contents.show(std::move(*rows));
    std::vector<jov::Value> pages;
    const int page = Contents.fieldIndex("page");
    // One entry for each row, null where the view has no page field, so that the row numbers in
    // the lines made from them fit Contents.
    for (int row = 0; row < Contents.recordCount(); ++row)
        pages.push_back(page >= 0 ? Contents.value(row, page) : jov::Value{});
    contentsLines_ = q::issueContents(pages);
    TV_contents->clear();
    // Reads by row and leaves the cursor of Contents where it is.
    auto value = [this](int row, const char* name) {
        const int f = Contents.fieldIndex(name);
        return f >= 0 ? text(Contents.value(row, f)) : QString();
    };
    QTreeWidgetItem* current = nullptr;
    for (const q::ContentsLine& l : contentsLines_) {
        auto* item = new QTreeWidgetItem(TV_contents);
        if (l.kind == q::ContentsLine::Kind::Gap) {
            item->setText(0, QString::fromStdString(q::gapText(l)));
            item->setFirstColumnSpanned(true);
            QFont f = item->font(0);
            f.setItalic(true);
            item->setFont(0, f);
            // Enabled but not selectable: a gap is a remark between two articles and nothing to
            // act on.
            item->setFlags(Qt::ItemIsEnabled);
            continue;
        }
        item->setText(0, QString::fromStdString(l.page));
        item->setText(1, QString::fromStdString(l.span));
        item->setText(2, value(l.row, "author_name"));
        item->setText(3, value(l.row, "article_title"));
        item->setToolTip(3, item->text(3));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        const int key = Contents.fieldIndex(keyField(Contents));
        // The first article is taken to begin with, then replaced by the kept one when the loop
        // meets it; without a match the first stays.
        if (!current || (keep && key >= 0 && Contents.value(l.row, key) == *keep))
            current = item;
    }
    // Page, span and author fit their texts; the title, as the last section, stretches over the
    // rest.
    for (int c = 0; c < 3; ++c)
        TV_contents->resizeColumnToContents(c);
    QString when;
    if (Contents.recordCount() > 0)
        when = (value(0, "month") + QLatin1Char(' ') + value(0, "year")).trimmed();
    // Gives "Issue 12 · March 1990 · 8 articles", with the date taken from the first row, or "no
    // article indexed" for an issue without rows.
    L_contents->setText(QStringLiteral("Issue %1%2 \u00b7 %3")
                            .arg(issue)
                            .arg(when.isEmpty() ? QString() : QStringLiteral(" \u00b7 ") + when)
                            .arg(articles(Contents.recordCount())
                                     .replace(QStringLiteral("No article"), QStringLiteral("no article indexed"))));
    // Switched before the current item is set, because the handler that follows shows the record
    // of currentRows(), which goes by the page on view.
    W_views->setCurrentWidget(W_contents);
    // The filters narrow the results and have no bearing on an issue's contents.
    W_filters->hide();
    if (current)
        TV_contents->setCurrentItem(current);
    TV_contents->setFocus();
    // Needed for an issue without articles, where no item becomes current and the old record would
    // stay.
    showRecord();
    emit contentsShown();
}

void Tfind::showResults() {
    // Switched first, so that currentRows() gives Found by the time Contents is closed.
    W_views->setCurrentWidget(DBG_found);
    W_filters->show();
    // With no issue noted, a change of the file no longer has the contents read again.
    contentsIssue_.reset();
    Contents.close();
    TV_contents->clear();
    contentsLines_.clear();
    DBG_found->setFocus();
    showRecord();
}

void Tfind::Btn_EditClick() {
    q::FoundRows& rows = currentRows();
    if (!rows.active() || rows.recNo() < 0)
        return;
    using By = jov::RowsToShow::By;
    // The key comes first, as it names the row itself. Where the view lacks it or it holds no
    // whole number, the line number below is tried.
    if (const std::optional<jov::Value> key = currentValue("pk_jov_idx"))
        if (const std::optional<std::int64_t> k = q::wholeNumberOf(*key))
            return jov::showRows({By::LineKey, *k});
    // A view without the key: the index entry window finds the line by its number.
    if (const std::optional<jov::Value> line = currentValue("line"))
        if (const std::optional<std::int64_t> l = q::wholeNumberOf(*line))
            return jov::showRows({By::LineNumber, *l});
    setNote(QStringLiteral("This article has no line number, and the file's view shows no key: the index entry window "
                           "cannot find it. Look for it there by its other fields."));
}

// Takes the author before going back to the results, because showResults() closes the dataset that
// the value would be read from.
void Tfind::Btn_MoreByAuthorClick() {
    const std::optional<jov::Value> v = currentValue("author_name");
    if (!v)
        return;
    if (showingContents())
        showResults();
    // An article without an author filters on "(no author)", which is a chip without a name, not
    // one with an empty name.
    addChip(q::FindChip::author(jov::isNull(*v) ? std::nullopt : std::optional(jov::displayText(*v))));
}

void Tfind::Btn_MoreOnSubjectClick() {
    const std::optional<jov::Value> v = currentValue("subject");
    if (!v)
        return;
    // As for the author: the subject is read already when this closes the contents.
    if (showingContents())
        showResults();
    addChip(q::FindChip::subject(jov::isNull(*v) ? std::nullopt : std::optional(jov::displayText(*v))));
}

void Tfind::Btn_ContentsClick() {
    const std::optional<jov::Value> v = currentValue("issue");
    // The article to stay current in the contents. It is noted now, since the rows come later and
    // the cursor may have moved by then.
    contentsKeep_ = currentValue(keyField(currentRows()));
    // An issue that is no whole number, or none at all, opens nothing.
    if (const std::optional<std::int64_t> issue = v ? q::wholeNumberOf(*v) : std::nullopt)
        showContents(*issue);
}

void Tfind::Btn_BackClick() {
    showResults();
}

void Tfind::Btn_CloseClick() {
    // Hidden, not closed: the answer, the chips and the worker are there when the window is shown
    // again.
    hide();
}

// What export and print share. The columns are left empty here, and Btn_ExportClick() fills them
// in. The rows are passed by pointer, straight from Found.
jov::RowsOutput Tfind::foundOutput() {
    jov::RowsOutput output;
    output.parent = this;
    output.rows = &Found;
    output.title = windowTitle();
    output.fileName = QStringLiteral("JOV_found.xlsx");
    output.docName = QStringLiteral("JOV found articles");
    output.heading = heading();
    output.one = "article";
    output.many = "articles";
    return output;
}

void Tfind::tellDone(const std::optional<jov::OutputDone>& done) {
    // Nothing to tell leaves the note as it was.
    if (done)
        setNote(done->what + done->where);
}

std::string Tfind::heading() const {
    // Describes the search whose rows are on view, which may differ from what is in the box by
    // now.
    return "Find: " + q::searchSummary(shownSearch_);
}

void Tfind::Btn_ExportClick() {
    if (showingContents() || !Found.active())
        return;
    // The file is to hold the whole answer, so the export waits until the last rows are read.
    whenAllRows([this] {
        jov::RowsOutput output = foundOutput();
        const auto& grid = DBG_found->columns();
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // Widths as the user set them; a column with a width of 0 falls back on its designed
            // one.
            const int shown = DBG_found->columnWidth(static_cast<int>(i));
            output.columns.push_back(
                {grid[i].fieldName.toStdString(), grid[i].title.toStdString(), shown > 0 ? shown : grid[i].width});
        }
        output.columns.push_back({"notes", "Notes", 200});
        tellDone(q::exportWithDialog(output));
    });
}

void Tfind::Btn_PrintClick() {
    if (showingContents() || !Found.active())
        return;
    // Paper gets the whole answer too, not just the rows read so far.
    whenAllRows([this] {
        // The printed columns are those of a query's result.
        tellDone(q::printWithDialog(foundOutput()));
    });
}

std::vector<q::SavedSearch> Tfind::savedSearches() const {
    // Read from the file at each call, so that what was saved or deleted a moment ago shows.
    return q::readSavedSearches(file_);
}

void Tfind::Btn_SaveSearchClick() {
    // Saves what the controls hold now, even if the pause has not sent it yet.
    const q::FindSearch search = typedSearch();
    const QString proposal = QString::fromStdString(q::searchSummary(search));
    const std::optional<QString> name = jov::Desktop::current().askText(
        this, QStringLiteral("Save search"), QStringLiteral("Name of the search:"), proposal);
    if (!name)
        return;
    const std::string chosen = name->trimmed().toStdString();
    if (chosen.empty()) {
        jov::Desktop::current().message(QStringLiteral("The search was not saved: it needs a name."));
        return;
    }
    try {
        // Names that differ only in case count as the same, so "Clocks" asks before it takes the
        // place of "clocks". A no ends here with nothing written.
        for (const q::SavedSearch& s : savedSearches())
            if (QString::fromStdString(s.name).compare(QString::fromStdString(chosen), Qt::CaseInsensitive) == 0 &&
                !jov::Desktop::current().confirm(QStringLiteral("A search is saved as \"%1\" already. Replace it?")
                                                     .arg(QString::fromStdString(s.name))))
                return;
        q::saveSearch(file_, chosen, search);
    } catch (const std::exception& e) {
        jov::Desktop::current().error(QStringLiteral("The search was not saved: ") + QString::fromUtf8(e.what()));
    }
}

// Looks the name up at the moment of the click; a search that is no longer there runs nothing.
void Tfind::runSaved(const std::string& name) {
    for (const q::SavedSearch& s : savedSearches())
        if (s.name == name)
            return runSearch(s.search);
}

void Tfind::renameSaved(const std::string& name) {
    const std::optional<QString> to = jov::Desktop::current().askText(
        this, QStringLiteral("Rename the saved search"), QStringLiteral("New name:"), QString::fromStdString(name));
    // Cancelled, or the same name once blanks at its ends are gone: the file is not touched.
    if (!to || to->trimmed().toStdString() == name)
        return;
    try {
        q::renameSavedSearch(file_, name, to->trimmed().toStdString());
    } catch (const std::exception& e) {
        jov::Desktop::current().error(QStringLiteral("The search was not renamed: ") + QString::fromUtf8(e.what()));
    }
}

void Tfind::deleteSaved(const std::string& name) {
    // Asked first, because the deletion goes straight to the file.
    if (!jov::Desktop::current().confirm(
            QStringLiteral("Delete the saved search \"%1\"?").arg(QString::fromStdString(name))))
        return;
    try {
        q::deleteSavedSearch(file_, name);
    } catch (const std::exception& e) {
        jov::Desktop::current().error(QStringLiteral("The search was not deleted: ") + QString::fromUtf8(e.what()));
    }
}

// Filled anew each time it opens, so that it shows the searches saved and run by then.
void Tfind::fillSearchesMenu() {
    PM_searches->clear();
    std::vector<q::SavedSearch> saved;
    QString unreadable;
    try {
        saved = savedSearches();
    } catch (const std::exception& e) {
        // Becomes a greyed line of the menu, and the searches run lately can still be chosen.
        unreadable = QString::fromUtf8(e.what());
    }
    auto caption = [](const std::string& s) {
        QString t = QString::fromStdString(s);
        // A single "&" in a menu would mark a shortcut letter and vanish: "Tools & dies" is passed
        // as "Tools && dies".
        t.replace(QLatin1Char('&'), QStringLiteral("&&"));
        return t;
    };
    PM_searches->addSection(QStringLiteral("Saved searches"));
    if (!unreadable.isEmpty())
        PM_searches->addAction(QStringLiteral("The saved searches cannot be read: ") + unreadable)->setEnabled(false);
    else if (saved.empty())
        PM_searches->addAction(QStringLiteral("None saved yet: \"Save search\u2026\" keeps one"))->setEnabled(false);
    for (const q::SavedSearch& s : saved) {
        QAction* a = PM_searches->addAction(caption(s.name));
        a->setToolTip(QString::fromStdString(q::searchSummary(s.search)));
        // The name is copied into the handler, as the list it comes from is gone once this method
        // returns.
        connect(a, &QAction::triggered, this, jov::guarded([this, name = s.name] { runSaved(name); }));
    }
    if (!saved.empty()) {
        QMenu* rename = PM_searches->addMenu(QStringLiteral("&Rename a saved search"));
        QMenu* remove = PM_searches->addMenu(QStringLiteral("&Delete a saved search"));
        for (const q::SavedSearch& s : saved) {
            connect(rename->addAction(caption(s.name)), &QAction::triggered, this,
                    jov::guarded([this, name = s.name] { renameSaved(name); }));
            connect(remove->addAction(caption(s.name)), &QAction::triggered, this,
                    jov::guarded([this, name = s.name] { deleteSaved(name); }));
        }
    }
    PM_searches->addSection(QStringLiteral("Run lately"));
    if (recent_.empty())
        PM_searches->addAction(QStringLiteral("None yet"))->setEnabled(false);
    // Each handler has its own copy of the search: running one changes recent_ through remember().
    for (const q::FindSearch& s : recent_)
        connect(PM_searches->addAction(caption(q::searchSummary(s))), &QAction::triggered, this,
                jov::guarded([this, s] { runSearch(s); }));
}

void Tfind::reopenDatasets() {
    // The same search, answered afresh, keeps its current article.
    if (!worker_)
        return;
    if (shownRequest_ && Found.recNo() >= 0)
        keepKey_ = currentValue(keyField(Found));
    send(typedSearch(), false);
    // Contents on view are read again too; onContentsRead() keeps their current article, as the
    // issue is the same.
    if (contentsIssue_)
        showContents(*contentsIssue_);
}

void Tfind::closeDatasets() {
    // The worker goes first, which waits for its thread to end; then the rows are let go. With
    // worker_ null, send(), readMore() and showContents() ask for nothing.
    worker_.reset();
    Found.close();
    Contents.close();
}

void Tfind::changeEvent(QEvent* event) {
    jov::TaskWindow::changeEvent(event);
    // Back from another window (the index entry window after an edit): what the file holds now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && worker_ && shownRequest_ && !answering() &&
        !typing_->isActive()) {
        if (Found.recNo() >= 0)
            keepKey_ = currentValue(keyField(Found));
        // onSearched() takes the sent search over as the shown one, so both are set back to what
        // is on view before that search is asked again. Words typed but not yet sent are no
        // concern here, as a running pause skips this whole step.
        sentSearch_ = shownSearch_;
        sentWords_ = shownWords_;
        worker_->searchIfChanged(shownSearch_, shownWords_,
                                 {E_authors->text().toStdString(), E_subjects->text().toStdString()});
        // Contents are read again on each return, without a test for a change.
        if (contentsIssue_)
            showContents(*contentsIssue_);
    }
}

bool Tfind::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return jov::TaskWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // Keys of the number pad carry a modifier of their own, and its Enter and arrows should work
    // like the others.
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (watched == E_find && plain) {
        if (k == Qt::Key_Down) {
            // Down goes from the box into the results. The key is used up even when nothing was
            // found, and the focus then stays.
            if (Found.recordCount() > 0) {
                if (Found.recNo() < 0)
                    Found.first();
                DBG_found->setFocus();
            }
            return true;
        }
        if (k == Qt::Key_Escape) {
            if (!E_find->text().isEmpty()) {
                E_find->clear();
                // Searches at once with the empty box, and stops the pause that clear() has just
                // started.
                runNow();
            }
            return true;
        }
    }
    if (watched == DBG_found && plain) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            jov::guarded([this] { Btn_EditClick(); })();
            return true;
        }
        // Up on the first row, or with no row at all, leads back to the box, the counterpart of
        // Down there.
        if (k == Qt::Key_Up && Found.recNo() <= 0) {
            E_find->setFocus();
            return true;
        }
    }
    if (watched == TV_contents && plain) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            jov::guarded([this] { Btn_EditClick(); })();
            return true;
        }
        // Both keys lead back to the results, as Btn_Back does.
        if (k == Qt::Key_Escape || k == Qt::Key_Backspace) {
            showResults();
            return true;
        }
    }
    if ((watched == TV_years || watched == LV_authors || watched == LV_subjects) && plain &&
        (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        // One of the three lists, as tested above. Enter and Space do what a click on the current
        // value does.
        auto* list = static_cast<QTreeWidget*>(watched);
        jov::guarded([this, list] { toggleItem(list->currentItem()); })();
        return true;
    }
    // For the grid and the filter lists: Escape steps back, from the contents to the results or
    // else to the box. The box handles its own Escape above.
    if (plain && k == Qt::Key_Escape && watched != E_find) {
        if (showingContents())
            showResults();
        else
            E_find->setFocus();
        return true;
    }
    return jov::TaskWindow::eventFilter(watched, event);
}

// Does the same for controls without the event filter, such as the buttons, whose unused Escape
// comes up to the window.
void Tfind::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (showingContents())
            showResults();
        else
            E_find->setFocus();
        event->accept();
        return;
    }
    jov::TaskWindow::keyPressEvent(event);
}
