/*
 * Shows groups of author or subject names that may be one, and lets the user merge spellings, mark
 * them apart, or take either back. readList reads groups, marks and the last merge for kind_ from
 * the file, then selects a group; showGroup turns that group into spellings_, with evidence_ read
 * as needed. The three table models keep no rows of their own: they read the finder's groups and
 * this window's members, so a change to those must be followed by a reset or rowChanged. chosen_
 * is the row of the spelling kept, or -1 without a group, and that row is never ticked.
 */
#include "maintain/frm_duplicates.h"

#include "db/db_path.h"
#include "db/visible_text.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"
#include "shell/flow_layout.h"
#include "shell/window_links.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using jov::maintain::DuplicateGroup;
using jov::maintain::Evidence;
using jov::maintain::MarkApart;
using jov::maintain::NameKind;
using jov::maintain::NameRow;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A name of the user's as the window shows it: a control character in it as a visible escape, so that
// it neither breaks a row into lines nor hides (db/visible_text.h).
QString shown(const std::string& name) {
    return QString::fromStdString(jov::visibleText(name));
}

// Tiers run from the surest, 1, to the least sure; whatever is neither 1 nor 2 gets the last text.
// fitColumns measures all three for the width of the first column.
QString tierText(int tier) {
    return tier == 1   ? QStringLiteral("one name")
           : tier == 2 ? QStringLiteral("surely one")
                       : QStringLiteral("perhaps \u2013 less sure");
}

// The key is shown with the name because spellings that look alike on the screen can only be told
// apart by it.
QString keyed(const NameRow& r) {
    return QStringLiteral("\"%1\" (key %2)").arg(shown(r.name)).arg(r.key);
}

QString linesText(std::int64_t n) {
    return n == 1 ? QStringLiteral("1 index line") : QStringLiteral("%1 index lines").arg(n);
}

// Made without a parent: the layout it is added to gives it one, once that layout belongs to a
// widget. The texts are read as UTF-8, so that a caption can hold an ellipsis.
QPushButton* button(const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// A line of the window's own, wrapped at its blanks into the width the window has. It quotes names,
// and a run of letters that no blank breaks (a pasted address) must not widen the window past the
// screen: it is cut at the label's right edge, and the words after it go on below.
QLabel* label(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    // Ignored leaves the text's own width out of the layout's reckoning, so that a long name
    // cannot raise the window's minimum width, which applyLayout takes into account.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// A list of rows, one selected at a time, that keeps to the width it is given: its text columns
// share what the fixed ones leave and wrap, and it never scrolls sideways.
QTableView* list(const char* name) {
    auto* v = new QTableView;
    v->setObjectName(QString::fromLatin1(name));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the bar off, whatever does not fit the width is out of reach, so the columns must be
    // made to add up to the viewport.
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab leaves the list for the next control instead of going from cell to cell, as the window's
    // tab order expects.
    v->setTabKeyNavigation(false);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setHighlightSections(false);
    return v;
}

} // namespace

// The groups where the finder keeps them: a thousand groups cost no item each.
class Tduplicates::GroupsModel : public QAbstractTableModel {
public:
    // The view is kept only for its font, which is asked for at each drawing and so follows a
    // change of font.
    GroupsModel(QObject* parent, const QWidget& view) : QAbstractTableModel(parent), view_(view) {}
    // The list's rows change only inside this, so that the view never reads a group that is gone.
    template <class F> void reset(const std::vector<DuplicateGroup>* groups, F&& change) {
        // Runs change() with no groups on show and puts the new ones in place only when it has
        // succeeded. If it throws, the model stays empty, the reset is still closed, as Qt needs
        // each begin to have its end, and the exception goes on to readList.
        beginResetModel();
        groups_ = nullptr;
        try {
            change();
        } catch (...) {
            endResetModel();
            throw;
        }
        groups_ = groups;
        endResetModel();
    }
    const std::vector<DuplicateGroup>& groups() const {
        // A lasting empty list, so that a reference can be returned even while there are no
        // groups.
        static const std::vector<DuplicateGroup> none;
        return groups_ ? *groups_ : none;
    }
    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: a valid parent is a cell, and cells have no rows below them. The
        // other models answer in the same way.
        return parent.isValid() ? 0 : static_cast<int>(groups().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"Match", "Spellings", "Lines", "Names"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 4)
            return {};
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // A view may ask with an index from before a reset, so the row is checked against the
        // groups of now.
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const DuplicateGroup& g = groups()[static_cast<std::size_t>(index.row())];
        // The two columns of numbers stand at the right, so that their digits line up.
        if (role == Qt::TextAlignmentRole)
            return index.column() == 1 || index.column() == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role == Qt::FontRole && g.tier == 3) {
            // The groups that are only perhaps one person stand apart from the surer ones.
            QFont italic = view_.font();
            italic.setItalic(true);
            return italic;
        }
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0:
            return tierText(g.tier);
        case 1:
            return QString::number(g.spellings.size());
        case 2:
            return QString::number(g.lines());
        // The names of the group come first, and those that could belong to it but are not counted
        // among its spellings follow: "A, B; could be: C". The tooltip gives the same text in full
        // when the column cuts it.
        default: {
            QStringList names;
            for (const NameRow& r : g.spellings)
                names << shown(r.name);
            QString text = names.join(QStringLiteral(", "));
            if (!g.couldBe.empty()) {
                QStringList could;
                for (const NameRow& r : g.couldBe)
                    could << shown(r.name);
                text += QStringLiteral("; could be: ") + could.join(QStringLiteral(", "));
            }
            return text;
        }
        }
    }

private:
    const QWidget& view_;
    const std::vector<DuplicateGroup>* groups_ = nullptr;
};

// The spellings of the group on view, with their evidence: the window owns both, the model reads them.
class Tduplicates::SpellingsModel : public QAbstractTableModel {
public:
    explicit SpellingsModel(Tduplicates& w) : QAbstractTableModel(&w), w_(w) {}
    // The window has already changed its members when it calls this: the pair makes the view drop
    // its indexes and read everything again. The current row is lost with them, so showGroup sets
    // it anew.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // The whole row, as a new choice changes its boxes, its "kept" and its bold type at once. It
    // saves a reset, which would lose the current row.
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(w_.spellings_.size());
    }
    // The columns: each spelling on two or three lines, its key and match below its name, its years
    // below its count, so that the texts keep the width a large font leaves.
    enum Column { Merge, Keep, Name, Lines, Used, Titles, Columns };
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Columns; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::ToolTipRole)
            return tip(section);
        if (role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Merge:
            return QStringLiteral("Merge");
        case Keep:
            return QStringLiteral("Keep");
        case Name:
            return QStringLiteral("Spelling");
        case Lines:
            return QStringLiteral("Lines");
        case Used:
            // The evidence for an author is the subjects written on, and for a subject its
            // authors, so the title depends on kind_. It is read at each drawing, and showFor
            // changes the kind.
            return w_.kind_ == NameKind::Authors ? QStringLiteral("Subjects") : QStringLiteral("Authors");
        case Titles:
            return QStringLiteral("Latest titles");
        default:
            return {};
        }
    }
    QString tip(int section) const {
        switch (section) {
        case Merge:
            return QStringLiteral("Ticked: merged into the spelling kept, or marked apart by \u201cNot the same\u201d");
        case Keep:
            return QStringLiteral("The spelling that the ticked ones are merged into");
        case Name:
            return QStringLiteral("The name, its key, and how sure its match with the first spelling is");
        case Lines:
            return QStringLiteral("Its index lines, and the years of the first and the last of them");
        case Used:
            return w_.kind_ == NameKind::Authors ? QStringLiteral("The two subjects of most of its index lines")
                                                 : QStringLiteral("The two authors of most of its index lines");
        case Titles:
            return QStringLiteral("The titles of its three latest articles");
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Merge can be ticked on any row but the kept one, which cannot be merged into itself;
        // Keep can be clicked on every row.
        if (index.isValid() && ((index.column() == Merge && index.row() != w_.chosen_) || index.column() == Keep))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        // Changes go through the window's methods, which keep the rule that the kept spelling is
        // not ticked and tell the view by rowChanged. Taking the tick off Keep is refused: one
        // spelling is always kept, so the choice moves only by ticking another row, as with radio
        // buttons.
        const bool on = value.toInt() == Qt::Checked;
        if (index.column() == Merge)
            w_.setTicked(index.row(), on);
        else if (index.column() == Keep && on)
            w_.chooseSpelling(index.row());
        else
            return false;
        return true;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const Spelling& s = w_.spellings_[static_cast<std::size_t>(index.row())];
        const bool chosen = index.row() == w_.chosen_;
        // Null while nothing has been read for this key; the cells that need it then show less or
        // stay empty.
        const Evidence* e = w_.evidenceOf(s.row.key);
        // An empty answer draws no box at all, and a false one would draw an empty box. So the
        // kept row has no box under Merge, where the text "kept" stands instead.
        if (role == Qt::CheckStateRole) {
            if (index.column() == Merge && !chosen)
                return s.ticked ? Qt::Checked : Qt::Unchecked;
            if (index.column() == Keep)
                return chosen ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::FontRole && chosen) {
            QFont bold = w_.LV_spellings->font();
            bold.setBold(true);
            return bold;
        }
        // At the top, since a row is as high as its tallest cell, and name, count and first title
        // should stand on one line.
        if (role == Qt::TextAlignmentRole)
            return index.column() == Lines ? QVariant(Qt::AlignRight | Qt::AlignTop)
                                           : QVariant(Qt::AlignLeft | Qt::AlignTop);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case Merge:
            return chosen && role == Qt::DisplayRole ? QStringLiteral("kept") : QVariant();
        case Name: {
            QString text = shown(s.row.name) + QStringLiteral("\nkey %1").arg(s.row.key);
            // The first spelling has tier 0 and gets no remark, as the others are compared with
            // it. A name that only could belong to the group has tier 0 too, so couldBe is asked
            // first.
            if (s.couldBe)
                text += QStringLiteral(", could be one of");
            else if (s.tier > 0)
                text += QStringLiteral(", ") + tierText(s.tier);
            return text;
        }
        case Lines: {
            QString text = QString::number(s.row.lines);
            // The last year is read whenever there is a first one, so the two must be set
            // together. One year is shown once: 1998 and 1998 give "1998", 1998 and 2004 give
            // "1998–2004".
            if (e && e->firstYear)
                text += QLatin1Char('\n') + (*e->firstYear == *e->lastYear
                                                 ? QString::number(*e->firstYear)
                                                 : QStringLiteral("%1\u2013%2").arg(*e->firstYear).arg(*e->lastYear));
            return text;
        }
        case Used: {
            if (!e)
                return {};
            QStringList used;
            // One name to a line with its number of lines; a dash stands for an empty name, so
            // that the number is not left alone.
            for (const jov::maintain::UsedName& u : e->mostUsed)
                used << QStringLiteral("%1 (%2)")
                            .arg(u.name.empty() ? QStringLiteral("\u2014") : shown(u.name))
                            .arg(u.lines);
            return used.join(QLatin1Char('\n'));
        }
        case Titles: {
            if (!e)
                return {};
            QStringList titles;
            for (const std::string& t : e->recentTitles)
                titles << QStringLiteral("\u2022 ") + shown(t);
            return titles.join(QLatin1Char('\n'));
        }
        default:
            return {};
        }
    }

private:
    Tduplicates& w_;
};

// The marks "Not the same" as read into the window's marks_, with the keys and names as they were
// when marked, and whether each mark still counts. It only reads: marks go through
// Btn_TakeBackClick.
class Tduplicates::MarksModel : public QAbstractTableModel {
public:
    explicit MarksModel(Tduplicates& w) : QAbstractTableModel(&w), w_(w) {}
    void reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(w_.marks_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"Key", "Spelling", "Key", "Marked apart from", "Now"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5)
            return {};
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const MarkApart& m = w_.marks_[static_cast<std::size_t>(index.row())];
        if (role == Qt::TextAlignmentRole)
            return index.column() == 0 || index.column() == 2 ? QVariant(Qt::AlignRight | Qt::AlignTop)
                                                              : QVariant(Qt::AlignLeft | Qt::AlignTop);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return QString::number(m.mark.key1);
        case 1:
            return shown(m.mark.name1);
        case 2:
            return QString::number(m.mark.key2);
        case 3:
            return shown(m.mark.name2);
        default:
            // A mark that does not hold has one of two reasons. A missing key is looked for first;
            // when both keys are still there, what remains is a changed name.
            if (m.holds())
                return QStringLiteral("holds");
            if (!m.now1 || !m.now2)
                return QStringLiteral("ignored: a key is gone");
            return QStringLiteral("ignored: renamed since");
        }
    }

private:
    Tduplicates& w_;
};

// Builds the two tabs, then the models, then the connections. The order counts: a header has
// sections to set modes for only once its list has a model, and a selection model is replaced when
// a model is set.
Tduplicates::Tduplicates(QWidget* mainWindow) : TaskWindow(QStringLiteral("duplicates"), mainWindow) {
    setWindowTitle(QStringLiteral("Duplicate authors"));

    TC_duplicates = new QTabWidget;
    TC_duplicates->setObjectName(QStringLiteral("TC_duplicates"));

    // The groups, and the spellings of the one on view below them.
    TS_groups = new QWidget;
    TS_groups->setObjectName(QStringLiteral("TS_groups"));
    L_groups = label("L_groups");
    LV_groups = list("LV_groups");
    L_spellings = label("L_spellings");
    LV_spellings = list("LV_spellings");
    // Each spelling on three lines at most, each cut short where it is too wide; its tooltip holds
    // it whole. Wrapped, a title would make a row of ten lines at a large font.
    LV_spellings->setWordWrap(false);
    LV_spellings->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    L_chosen = label("L_chosen");
    Btn_Merge = button("Btn_Merge", "&Merge into the chosen spelling",
                       "Move the index lines of the ticked spellings to the chosen one, and remove them");
    Btn_NotSame = button("Btn_NotSame", "&Not the same",
                         "Mark the ticked spellings apart from the rest of the group: they are not offered together "
                         "again");
    Btn_ShowArticles = button("Btn_ShowArticles", "Show the &articles\u2026",
                              "Show the index lines of the spelling of the current row in the index entry window");
    {
        auto* top = new QWidget;
        auto* topLayout = new QVBoxLayout(top);
        topLayout->setContentsMargins(0, 0, 0, 0);
        topLayout->addWidget(L_groups);
        topLayout->addWidget(LV_groups, 1);
        auto* bottom = new QWidget;
        auto* bottomLayout = new QVBoxLayout(bottom);
        bottomLayout->setContentsMargins(0, 0, 0, 0);
        bottomLayout->addWidget(L_spellings);
        bottomLayout->addWidget(LV_spellings, 1);
        auto* split = new QSplitter(Qt::Vertical);
        split->setObjectName(QStringLiteral("SP_groups"));
        // Neither list can be dragged shut, as the lower one is of no use without the upper one to
        // choose from.
        split->setChildrenCollapsible(false);
        split->addWidget(top);
        split->addWidget(bottom);
        // Of spare height the spellings get 5 parts to the groups' 2: their rows run to three
        // lines, those of the groups to one.
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 5);
        auto* page = new QVBoxLayout(TS_groups);
        page->addWidget(split, 1);
        page->addWidget(L_chosen);
        auto* buttons = new jov::FlowLayout;
        for (QPushButton* b : {Btn_Merge, Btn_NotSame, Btn_ShowArticles})
            buttons->addWidget(b);
        page->addLayout(buttons);
    }

    // The marks "Not the same".
    TS_marks = new QWidget;
    TS_marks->setObjectName(QStringLiteral("TS_marks"));
    L_marks = label("L_marks");
    L_marks->setText(QStringLiteral("The spellings marked \u201cNot the same\u201d are not offered together. A mark is "
                                    "ignored once either is renamed or removed."));
    LV_marks = list("LV_marks");
    LV_marks->setWordWrap(true);
    // Several marks can be taken back at once, unlike in the other two lists, where one current
    // row decides what is shown.
    LV_marks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_marks->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Btn_TakeBack = button("Btn_TakeBack", "&Take the mark back",
                          "The selected marks go: their spellings may be offered together again");
    {
        auto* page = new QVBoxLayout(TS_marks);
        page->addWidget(L_marks);
        page->addWidget(LV_marks, 1);
        auto* buttons = new jov::FlowLayout;
        buttons->addWidget(Btn_TakeBack);
        page->addLayout(buttons);
    }
    TC_duplicates->addTab(TS_groups, QStringLiteral("&Groups"));
    TC_duplicates->addTab(TS_marks, QStringLiteral("Mar&ked apart"));

    L_status = label("L_status");
    L_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Btn_Undo = button("Btn_Undo", "&Undo last merge",
                      "Give back the spellings that the last merge of this kind removed, with their index lines");
    Btn_Refresh = button("Btn_Refresh", "&Refresh", "Read the names afresh from the file");
    Btn_Close = button("Btn_Close", jov::closeCaption, jov::closeHint);
    // The buttons of the whole window stand beside the tabs, where they cost no line of the lists.
    auto* corner = new QWidget;
    corner->setObjectName(QStringLiteral("PN_buttons"));
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {Btn_Undo, Btn_Refresh, Btn_Close})
        cornerLayout->addWidget(b);
    TC_duplicates->setCornerWidget(corner, Qt::TopRightCorner);
    auto* window = new QVBoxLayout(this);
    window->addWidget(TC_duplicates, 1);
    window->addWidget(L_status);
    // Hidden while it has nothing to say, so that it costs the lists no height; setStatus brings
    // it back.
    L_status->hide();

    // The model takes its font from the list, so the list must be there first.
    groupsModel_ = new GroupsModel(this, *LV_groups);
    LV_groups->setModel(groupsModel_);
    LV_groups->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LV_groups->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    spellingsModel_ = new SpellingsModel(*this);
    LV_spellings->setModel(spellingsModel_);
    using C = SpellingsModel::Column;
    // These three are as wide as their contents, and the titles stretch. Name and Used are
    // Interactive, the mode in which the widths set by fitSpellingColumns hold.
    for (int c : {C::Merge, C::Keep, C::Lines})
        LV_spellings->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    LV_spellings->horizontalHeader()->setSectionResizeMode(C::Name, QHeaderView::Interactive);
    LV_spellings->horizontalHeader()->setSectionResizeMode(C::Used, QHeaderView::Interactive);
    LV_spellings->horizontalHeader()->setSectionResizeMode(C::Titles, QHeaderView::Stretch);
    // The widths depend on the viewport, which also changes when a vertical scroll bar comes or
    // goes, without the window being resized.
    LV_spellings->viewport()->installEventFilter(this);
    // The fixed columns follow their contents; the others follow them.
    connect(LV_spellings->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == C::Merge || column == C::Keep || column == C::Lines)
            fitSpellingColumns();
    });
    marksModel_ = new MarksModel(*this);
    LV_marks->setModel(marksModel_);
    for (int c : {0, 2, 4})
        LV_marks->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    for (int c : {1, 3})
        LV_marks->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    // Space ticks the spelling of the current row, Return chooses it.
    LV_spellings->installEventFilter(this);

    // Each call puts its second widget after its first, so the chain runs in order, through the
    // controls of both tabs and then the buttons of the whole window. Controls of the hidden tab
    // are skipped by Tab.
    setTabOrder(LV_groups, LV_spellings);
    setTabOrder(LV_spellings, Btn_Merge);
    setTabOrder(Btn_Merge, Btn_NotSame);
    setTabOrder(Btn_NotSame, Btn_ShowArticles);
    setTabOrder(Btn_ShowArticles, LV_marks);
    setTabOrder(LV_marks, Btn_TakeBack);
    setTabOrder(Btn_TakeBack, Btn_Undo);
    setTabOrder(Btn_Undo, Btn_Refresh);
    setTabOrder(Btn_Refresh, Btn_Close);

    // An index that is not valid has row -1, which showGroup takes as no group.
    connect(LV_groups->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            jov::guarded([this] { showGroup(LV_groups->currentIndex().row()); }));
    // A tab shown by its key or a click puts the keys in its list, unless they move through the tabs.
    connect(TC_duplicates, &QTabWidget::currentChanged, this, [this] {
        if (!TC_duplicates->tabBar()->hasFocus())
            (TC_duplicates->currentWidget() == TS_marks ? LV_marks : LV_groups)->setFocus();
    });
    connect(LV_marks->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            jov::guarded([this] { enableButtons(); }));
    connect(LV_spellings, &QTableView::doubleClicked, this, jov::guarded([this] { Btn_ShowArticlesClick(); }));
    connect(Btn_Merge, &QPushButton::clicked, this, jov::guarded([this] { Btn_MergeClick(); }));
    connect(Btn_NotSame, &QPushButton::clicked, this, jov::guarded([this] { Btn_NotSameClick(); }));
    connect(Btn_ShowArticles, &QPushButton::clicked, this, jov::guarded([this] { Btn_ShowArticlesClick(); }));
    connect(Btn_TakeBack, &QPushButton::clicked, this, jov::guarded([this] { Btn_TakeBackClick(); }));
    connect(Btn_Undo, &QPushButton::clicked, this, jov::guarded([this] { Btn_UndoClick(); }));
    connect(Btn_Refresh, &QPushButton::clicked, this, jov::guarded([this] { Btn_RefreshClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, jov::guarded([this] { Btn_CloseClick(); }));
    // Sets the first size and widths, and showGroup(-1) then puts the lower list, its texts and
    // the buttons into the state without a group. Nothing is read from the file yet.
    applyLayout();
    showGroup(-1);
}

Tduplicates::~Tduplicates() {
    // The models read the window's members, which go before the views that would read them still.
    LV_groups->setModel(nullptr);
    LV_spellings->setModel(nullptr);
    LV_marks->setModel(nullptr);
}

void Tduplicates::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
    // Every reading and every change goes to this path, so it must be filled before showFor calls
    // readList.
    file_ = jov::databasePath();
}

void Tduplicates::FormShow() {
    // The font first, so that the window is placed at the size it lays out to and kept on screen.
    LoadDefaultValues();
    applyLayout();
    // Placed as the authors window places itself.
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 50);
}

void Tduplicates::applyLayout() {
    fitColumns();
    // The size the window has at its font, as far as the screen holds it; never below what its
    // controls need to stand whole.
    const QSize wanted = jov::Scale::of(*this)(designClient()).expandedTo(minimumSizeHint());
    resize(fittedClientSize(wanted));
}

void Tduplicates::fitColumns() {
    // The fixed columns of the groups at the font's widths; the names take the rest.
    const QFontMetrics fm(LV_groups->font());
    const int pad = 3 * fm.averageCharWidth();
    int match = 0;
    for (int tier : {1, 2, 3})
        match = std::max(match, fm.horizontalAdvance(tierText(tier)));
    // The largest number of lines has the most digits, so measuring it alone is enough. Without
    // groups it is 0, and the column's title sets the width.
    std::int64_t most = 0;
    for (const DuplicateGroup& g : groupsModel_->groups())
        most = std::max(most, g.lines());
    LV_groups->setColumnWidth(0, match + pad);
    LV_groups->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("Spellings")) + pad);
    LV_groups->setColumnWidth(
        2, std::max(fm.horizontalAdvance(QStringLiteral("Lines")), fm.horizontalAdvance(QString::number(most))) + pad);
}

const std::vector<DuplicateGroup>& Tduplicates::groups() const {
    return groupsModel_->groups();
}

jov::maintain::DuplicateFinder& Tduplicates::finder() {
    // Each kind has a finder of its own. The choice hangs on kind_ alone, so kind_ must be set
    // before anything is read.
    return kind_ == NameKind::Authors ? authorGroups_ : subjectGroups_;
}

// The way into the window for either kind. The kind is set first, as title, finder and headers
// follow it; the status of earlier work is cleared, and a fresh reading starts at the first group.
void Tduplicates::showFor(NameKind kind) {
    kind_ = kind;
    setWindowTitle(kind == NameKind::Authors ? QStringLiteral("Duplicate authors")
                                             : QStringLiteral("Duplicate subjects"));
    setStatus({});
    TC_duplicates->setCurrentWidget(TS_groups);
    showWindow();
    readList(std::nullopt, 0);
    // The keys move through the groups at once.
    LV_groups->setFocus();
}

void Tduplicates::Btn_RefreshClick() {
    const int row = currentGroup();
    // The group is remembered by the key of its first spelling, as its row may be another after
    // the reading. The row serves if the key is in no group any more.
    readList(row >= 0 ? std::optional(groups()[static_cast<std::size_t>(row)].spellings[0].key) : std::nullopt,
             std::max(row, 0));
}

void Tduplicates::reopenDatasets() {
    const int row = currentGroup();
    std::optional<std::int64_t> key;
    // The key of the spelling kept and not of the first one: a merge removes the ticked spellings
    // but leaves this one, so it can still lead to its group.
    if (chosen_ >= 0)
        key = spellings_[static_cast<std::size_t>(chosen_)].row.key;
    readList(key, std::max(row, 0));
}

// Reads everything for the current kind again and shows the group that holds key, or failing that
// the one at row. Both come by value, so a caller may pass a key out of spellings_, which is
// refilled on the way.
void Tduplicates::readList(std::optional<std::int64_t> key, int row) {
    // Evidence is kept from group to group until the list is read afresh; after a change to the
    // file it could be out of date.
    evidence_.clear();
    jov::maintain::DuplicateFinder& groups = finder();
    // A reading that fails leaves no groups on show: not those of the other kind, nor stale ones.
    try {
        // The address is taken before refresh fills the list, so the finder must keep its groups
        // in the same vector throughout.
        groupsModel_->reset(&groups.groups(), [&] { groups.refresh(file_); });
    } catch (...) {
        // The model is empty by now, but the spellings of the old group are still on view; this
        // clears them before the error goes on.
        showGroup(-1);
        throw;
    }
    marks_ = jov::maintain::readMarksApart(file_, kind_);
    marksModel_->reset();
    lastMerge_ = jov::maintain::lastMerge(file_, kind_);

    const std::vector<DuplicateGroup>& all = this->groups();
    int at = -1;
    // Only the spellings of a group are searched, not the names that could belong to it, as such a
    // name may stand beside several groups. The search ends with the first group that has the key.
    if (key)
        for (std::size_t g = 0; g < all.size() && at < 0; ++g)
            for (const NameRow& r : all[g].spellings)
                if (r.key == *key)
                    at = static_cast<int>(g);
    // Keeps the place in the list when the group has gone: of three groups left, row 1 shows the
    // one that moved up into it, and row 5 becomes 2, the last. With no groups it stays -1.
    if (at < 0 && !all.empty())
        at = std::min(row, static_cast<int>(all.size()) - 1);
    const std::size_t pairs = jov::maintain::pairCount(all);
    const char* what = kind_ == NameKind::Authors ? "authors" : "subjects";
    L_groups->setText(all.empty() ? QStringLiteral("No %1 were found whose names may be one.").arg(QLatin1String(what))
                                  : QStringLiteral("%1 %2 of spellings that may be one name (%3 %4):")
                                        .arg(all.size())
                                        .arg(all.size() == 1 ? QStringLiteral("group") : QStringLiteral("groups"))
                                        .arg(pairs)
                                        .arg(pairs == 1 ? QStringLiteral("pair") : QStringLiteral("pairs")));
    // Before the selection, as the widths depend on the new counts of lines.
    fitColumns();
    selectGroup(at);
}

int Tduplicates::currentGroup() const {
    const int row = LV_groups->currentIndex().row();
    // Anything outside the groups becomes -1, so callers have one value to test before they use
    // the row as a position.
    return row >= 0 && row < static_cast<int>(groups().size()) ? row : -1;
}

void Tduplicates::selectGroup(int row) {
    // Clearing the current row sends a signal only if there was one, so showGroup is called here
    // in any case.
    if (row < 0 || row >= static_cast<int>(groups().size())) {
        LV_groups->selectionModel()->clearCurrentIndex();
        LV_groups->clearSelection();
        showGroup(-1);
        return;
    }
    const QModelIndex index = groupsModel_->index(row, 0);
    if (LV_groups->currentIndex() == index)
        showGroup(row); // the same row of a list read afresh: its group may be another
    else
        LV_groups->setCurrentIndex(index);
    // Needed when the row was found by its key, which may lie far below the part of the list on
    // view.
    LV_groups->scrollTo(index);
}

// The spellings on view whose evidence has not been read since the last readList, so that going
// back to a group costs no second reading.
std::vector<std::int64_t> Tduplicates::keysToRead() const {
    std::vector<std::int64_t> keys;
    for (const Spelling& s : spellings_)
        if (!evidence_.contains(s.row.key))
            keys.push_back(s.row.key);
    return keys;
}

// Takes -1 for no group. Any other row fills spellings_, keeps the first spelling and resets the
// lower list; ticks and a choice made in the group shown before are not remembered.
void Tduplicates::showGroup(int row) {
    spellings_.clear();
    chosen_ = -1;
    if (row >= 0 && row < static_cast<int>(groups().size())) {
        const DuplicateGroup& g = groups()[static_cast<std::size_t>(row)];
        // All but the first start ticked, as a group is offered to be merged whole, and each
        // carries its match with the first. Names that only could belong follow unticked: a group
        // A, B, C with a possible D starts with A kept, B and C ticked.
        for (std::size_t i = 0; i < g.spellings.size(); ++i)
            spellings_.push_back({g.spellings[i], i == 0 ? 0 : g.pairTier(0, i), false, i > 0});
        for (const NameRow& r : g.couldBe)
            spellings_.push_back({r, 0, true, false});
        chosen_ = 0;
        const std::vector<std::int64_t> keys = keysToRead();
        // merge adds the new keys and leaves the evidence already there as it is.
        if (!keys.empty())
            evidence_.merge(jov::maintain::readEvidence(file_, kind_, keys));
    }
    spellingsModel_->reset();
    fitSpellingColumns();
    // The reset took the current row away. It is put on the kept spelling, so that Space, Return
    // and "Show the articles" have a row to work on.
    if (chosen_ >= 0)
        LV_spellings->setCurrentIndex(spellingsModel_->index(0, SpellingsModel::Name));
    if (row < 0)
        L_spellings->setText(QStringLiteral("Choose a group above to see its spellings."));
    else if (groups()[static_cast<std::size_t>(row)].tier == 3)
        L_spellings->setText(QStringLiteral("These spellings are only perhaps one name: look at their articles "
                                            "before you merge them. Tick the spellings to merge, and keep one:"));
    else
        L_spellings->setText(QStringLiteral("Tick the spellings to merge, and keep one:"));
    showChosen();
}

// Says what a merge would do now, and sets the buttons to match. Ticked spellings with 12 and 5
// lines give "2 ticked spellings with 17 index lines". It must run after each change of ticks or
// choice.
void Tduplicates::showChosen() {
    if (chosen_ < 0) {
        L_chosen->clear();
    } else {
        int ticked = 0;
        std::int64_t lines = 0;
        for (std::size_t i = 0; i < spellings_.size(); ++i)
            if (spellings_[i].ticked && static_cast<int>(i) != chosen_) {
                ++ticked;
                lines += spellings_[i].row.lines;
            }
        const QString into = keyed(spellings_[static_cast<std::size_t>(chosen_)].row);
        L_chosen->setText(
            ticked == 0 ? QStringLiteral("Nothing is ticked to merge into %1.").arg(into)
                        : QStringLiteral("Into %1: %2 %3 with %4.")
                              .arg(into)
                              .arg(ticked)
                              .arg(ticked == 1 ? QStringLiteral("ticked spelling") : QStringLiteral("ticked spellings"))
                              .arg(linesText(lines)));
    }
    enableButtons();
}

void Tduplicates::chooseSpelling(int row) {
    // Choosing the kept spelling again changes nothing; going on would tick it and untick it for
    // no gain.
    if (row < 0 || row >= static_cast<int>(spellings_.size()) || row == chosen_)
        return;
    const int before = chosen_;
    // The spelling kept before is one to merge now, as the user would expect of a choice between them.
    if (before >= 0)
        spellings_[static_cast<std::size_t>(before)].ticked = true;
    // The new one loses its tick, so that it is not merged into itself. With 0 kept and 1 and 2
    // ticked, choosing 2 leaves 0 and 1 ticked.
    chosen_ = row;
    spellings_[static_cast<std::size_t>(row)].ticked = false;
    if (before >= 0)
        spellingsModel_->rowChanged(before);
    spellingsModel_->rowChanged(row);
    showChosen();
}

void Tduplicates::setTicked(int row, bool ticked) {
    // The kept spelling takes no tick, whether by mouse or by Space: it is what the others are
    // merged into.
    if (row < 0 || row >= static_cast<int>(spellings_.size()) || row == chosen_)
        return;
    spellings_[static_cast<std::size_t>(row)].ticked = ticked;
    spellingsModel_->rowChanged(row);
    showChosen();
}

// The pointer leads into evidence_ and is good until readList clears it, so it is for use at once
// and not for keeping.
const Evidence* Tduplicates::evidenceOf(std::int64_t key) const {
    auto it = evidence_.find(key);
    return it == evidence_.end() ? nullptr : &it->second;
}

// Replaces the selection by whole rows. Rows matter, as Btn_TakeBackClick asks for the rows that
// are selected in all their columns.
void Tduplicates::selectMarks(const std::vector<int>& rows) {
    LV_marks->clearSelection();
    for (int r : rows)
        LV_marks->selectionModel()->select(marksModel_->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    enableButtons();
}

void Tduplicates::enableButtons() {
    int ticked = 0;
    // Counts the ticks as showChosen and Btn_MergeClick do, leaving out the kept row, so that a
    // button is enabled exactly when its handler has something to work on.
    for (std::size_t i = 0; i < spellings_.size(); ++i)
        ticked += spellings_[i].ticked && static_cast<int>(i) != chosen_ ? 1 : 0;
    Btn_Merge->setEnabled(ticked > 0);
    Btn_NotSame->setEnabled(ticked > 0);
    Btn_ShowArticles->setEnabled(!spellings_.empty());
    Btn_TakeBack->setEnabled(LV_marks->selectionModel()->hasSelection());
    // lastMerge_ is what the last reading of the list found for this kind; Btn_UndoClick looks
    // again in the file.
    Btn_Undo->setEnabled(lastMerge_.has_value());
}

void Tduplicates::fitSpellingColumns() {
    // The name and the names most used share what the fixed columns leave with the titles, which
    // take the most.
    using C = SpellingsModel::Column;
    const QHeaderView* h = LV_spellings->horizontalHeader();
    int fixed = 0;
    for (int c : {C::Merge, C::Keep, C::Lines})
        fixed += h->sectionSize(c);
    // Never below 0, which a narrow window at a large font could otherwise give.
    const int rest = std::max(0, LV_spellings->viewport()->width() - fixed);
    // In a viewport 1000 wide with 200 taken by the fixed columns, 800 are left: 240 each for name
    // and used, and the 320 over go to the titles, which stretch. Multiplying first keeps the
    // whole-number division from losing more than a pixel.
    LV_spellings->setColumnWidth(C::Name, rest * 3 / 10);
    LV_spellings->setColumnWidth(C::Used, rest * 3 / 10);
}

void Tduplicates::setStatus(const QString& text) {
    L_status->setText(text);
    L_status->setVisible(!text.isEmpty());
}

bool Tduplicates::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LV_spellings->viewport() && event->type() == QEvent::Resize)
        fitSpellingColumns();
    if (watched == LV_spellings && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = LV_spellings->currentIndex().row();
        // The keys work on the current row whichever of its cells is current, and only without a
        // modifier. Returning true matters for Space: the list would otherwise act on it too, and
        // a box on that cell could be ticked and unticked at one press.
        if (row >= 0 && key->modifiers() == Qt::NoModifier) {
            if (key->key() == Qt::Key_Space) {
                jov::guarded([this, row] { setTicked(row, !spellings_[static_cast<std::size_t>(row)].ticked); })();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                jov::guarded([this, row] { chooseSpelling(row); })();
                return true;
            }
        }
    }
    return TaskWindow::eventFilter(watched, event);
}

void Tduplicates::Btn_MergeClick() {
    if (chosen_ < 0)
        return;
    // Copies, as the question, the merge and the message all speak of the same names, and
    // spellings_ may be refilled before the last of them.
    const NameRow kept = spellings_[static_cast<std::size_t>(chosen_)].row;
    std::vector<NameRow> removed;
    std::vector<std::int64_t> keys;
    for (std::size_t i = 0; i < spellings_.size(); ++i)
        if (spellings_[i].ticked && static_cast<int>(i) != chosen_) {
            removed.push_back(spellings_[i].row);
            keys.push_back(spellings_[i].row.key);
        }
    // The button is disabled in this case, but the handler can be called without it, so the user
    // is told what to do.
    if (removed.empty()) {
        setStatus(QStringLiteral("Tick the spellings to merge into %1 first.").arg(keyed(kept)));
        return;
    }
    if (!jov::Desktop::current().confirm(qs(jov::maintain::mergeQuestion(kept, removed))))
        return;
    // An empty result means that no merge was made; the status line then claims nothing.
    const std::optional<jov::maintain::MergeOutcome> done = mergeSpellings(kept.key, keys);
    if (!done)
        return;
    const QString what = removed.size() == 1 ? QStringLiteral("\"%1\" merged").arg(shown(removed[0].name))
                                             : QStringLiteral("%1 spellings merged").arg(removed.size());
    setStatus(QStringLiteral("%1 into %2: %3 moved. \u201cUndo last merge\u201d takes it back.")
                  .arg(what, keyed(kept), linesText(static_cast<std::int64_t>(done->movedLines()))));
}

// The merge without its question, for the kind on view. The log goes to the program's current
// directory, the same place that Btn_UndoClick names.
std::optional<jov::maintain::MergeOutcome> Tduplicates::mergeSpellings(std::int64_t kept,
                                                                       const std::vector<std::int64_t>& removed) {
    return jov::maintain::mergeNames(file_, kind_, kept, removed,
                                     std::filesystem::current_path() / jov::maintain::mergeLogName);
}

void Tduplicates::Btn_NotSameClick() {
    const int row = currentGroup();
    if (row < 0 || chosen_ < 0)
        return;
    std::vector<NameRow> ticked, rest;
    // Parts the group into the ticked spellings and those they are marked apart from. With A kept,
    // B ticked, C unticked and a possible D unticked, ticked gets B, and rest gets A and C. The
    // kept spelling is always in rest, which so is never empty.
    for (std::size_t i = 0; i < spellings_.size(); ++i) {
        const Spelling& s = spellings_[i];
        if (s.ticked && static_cast<int>(i) != chosen_)
            ticked.push_back(s.row);
        else if (!s.couldBe || static_cast<int>(i) == chosen_)
            rest.push_back(s.row); // a name that could be another's is not of the group unless chosen
    }
    if (ticked.empty()) {
        setStatus(QStringLiteral("Tick the spellings that are not the same as the others first."));
        return;
    }
    // Works on the copies in ticked and rest, not on spellings_, so the messages below can still
    // name them.
    jov::maintain::markNotSame(file_, kind_, jov::maintain::pairsApart(ticked, rest));
    const QString marked = ticked.size() == 1 ? keyed(ticked[0]) : QStringLiteral("%1 spellings").arg(ticked.size());
    const QString from = rest.size() == 1 ? keyed(rest[0]) : QStringLiteral("the %1 others").arg(rest.size());
    setStatus(QStringLiteral("%1 marked apart from %2: not offered together again. The tab \u201cMarked "
                             "apart\u201d lists the marks, and takes them back.")
                  .arg(marked, from));
    // The marks change the groups, so they are read again, and the place is kept by the key of the
    // spelling kept, or by the row if it has no group left.
    readList(spellings_[static_cast<std::size_t>(chosen_)].row.key, row);
}

void Tduplicates::Btn_ShowArticlesClick() {
    int row = LV_spellings->currentIndex().row();
    // Without a current row the spelling kept is shown, so that the button has an answer whenever
    // a group is on view.
    if (row < 0)
        row = chosen_;
    if (row < 0 || row >= static_cast<int>(spellings_.size()))
        return;
    jov::showRows({kind_ == NameKind::Authors ? jov::RowsToShow::By::Author : jov::RowsToShow::By::Subject,
                   spellings_[static_cast<std::size_t>(row)].row.key});
}

void Tduplicates::Btn_UndoClick() {
    // Read afresh and not taken from lastMerge_, so that the question names the last merge as the
    // file has it now.
    const std::optional<jov::maintain::MergeRecord> last = jov::maintain::lastMerge(file_, kind_);
    if (!last) {
        // What the list had read is out of date: it is dropped, and the button is disabled with
        // it.
        lastMerge_.reset();
        enableButtons();
        setStatus(kind_ == NameKind::Authors ? QStringLiteral("There is no merge of authors to undo.")
                                             : QStringLiteral("There is no merge of subjects to undo."));
        return;
    }
    if (!jov::Desktop::current().confirm(qs(jov::maintain::undoQuestion(*last))))
        return;
    // The record that the user has just agreed to is the one handed over, so that no other merge
    // is undone in its place. An empty result leaves the status line alone.
    const std::optional<jov::maintain::MergeRecord> done =
        jov::maintain::undoMerge(file_, *last, std::filesystem::current_path() / jov::maintain::mergeLogName);
    if (!done)
        return;
    const char* noun = kind_ == NameKind::Authors ? (done->removed.size() == 1 ? "author" : "authors")
                                                  : (done->removed.size() == 1 ? "subject" : "subjects");
    setStatus(QStringLiteral("The merge into \"%1\" (key %2) was undone: %3 %4 given back, %5 moved back.")
                  .arg(shown(done->kept.name))
                  .arg(done->kept.key)
                  .arg(done->removed.size())
                  .arg(QLatin1String(noun))
                  .arg(linesText(done->lines)));
}

void Tduplicates::Btn_TakeBackClick() {
    // The marks are copied out before the reading below replaces marks_, as the message still
    // quotes their names.
    std::vector<jov::maintain::NotSame> chosen;
    for (const QModelIndex& i : LV_marks->selectionModel()->selectedRows())
        if (i.row() >= 0 && i.row() < static_cast<int>(marks_.size()))
            chosen.push_back(marks_[static_cast<std::size_t>(i.row())].mark);
    if (chosen.empty())
        return;
    jov::maintain::takeBackMarks(file_, kind_, chosen);
    setStatus(chosen.size() == 1
                  ? QStringLiteral("The mark of \"%1\" and \"%2\" was taken back: they may be offered together "
                                   "again.")
                        .arg(shown(chosen[0].name1), shown(chosen[0].name2))
                  : QStringLiteral("%1 marks were taken back: their spellings may be offered together again.")
                        .arg(chosen.size()));
    // Taking a mark back can bring new groups in. No key is passed, so the selection stays at its
    // row, or goes to the first group if none was selected.
    const int row = currentGroup();
    readList(std::nullopt, std::max(row, 0));
}
