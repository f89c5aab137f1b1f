#include "maintain/frm_duplicates.h"

#include "db/db_path.h"
#include "dbui/control_builder.h"
#include "shell/desktop.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

using jov::ControlKind;
using jov::maintain::Candidate;
using jov::maintain::NameKind;

// The list reads the pairs where they are: tens of thousands of them cost no item each.
class Tduplicates::PairsModel : public QAbstractTableModel {
public:
    PairsModel(const std::vector<Candidate>& pairs, QObject* parent) : QAbstractTableModel(parent), pairs_(pairs) {}
    // The list's rows change only inside this, so that the view never reads a pair that is gone.
    void replace(std::vector<Candidate>& pairs, std::vector<Candidate> now) {
        beginResetModel();
        pairs = std::move(now);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(pairs_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 7; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"Match", "Key", "First name", "Lines", "Key", "Second name", "Lines"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 7)
            return {};
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const bool number = index.column() != 0 && index.column() != 2 && index.column() != 5;
        if (role == Qt::TextAlignmentRole)
            return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const Candidate& p = pairs_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return p.tier == 1   ? QStringLiteral("one name")
                   : p.tier == 2 ? QStringLiteral("surely one")
                                 : QStringLiteral("perhaps");
        case 1:
            return QString::number(p.first.key);
        case 2:
            return QString::fromStdString(p.first.name);
        case 3:
            return QString::number(p.first.lines);
        case 4:
            return QString::number(p.second.key);
        case 5:
            return QString::fromStdString(p.second.name);
        default:
            return QString::number(p.second.lines);
        }
    }

private:
    const std::vector<Candidate>& pairs_;
};

const jov::ControlTable& Tduplicates::controls() {
    static const jov::ControlTable table{
        {"L_pairs", ControlKind::Label, {8, 8, 400, 21}, "Pairs that may be one name, the most used first:"},
        {"LV_pairs", ControlKind::List, {8, 32, 784, 300}, "", "", 0},
        {"Btn_KeepFirst",
         ControlKind::Button,
         {8, 342, 170, 33},
         "Keep the &first name",
         "Move the index lines of the second name to the first, and remove the second name",
         1},
        {"Btn_KeepSecond",
         ControlKind::Button,
         {186, 342, 170, 33},
         "Keep the &second name",
         "Move the index lines of the first name to the second, and remove the first name",
         2},
        {"Btn_NotSame", ControlKind::Button, {364, 342, 130, 33}, "&Not the same", "Do not offer this pair again", 3},
        {"Btn_Refresh", ControlKind::Button, {502, 342, 100, 33}, "&Refresh", "Read the names afresh from the file", 4},
        {"L_status", ControlKind::Label, {8, 384, 784, 21}},
        // Made by the window, as every window's "&Close".
        {"Btn_Close", ControlKind::Button, {348, 410, 104, 33}},
    };
    return table;
}

Tduplicates::Tduplicates(QWidget* mainWindow) : TaskWindow(QStringLiteral("duplicates"), mainWindow) {
    setWindowTitle(QStringLiteral("Duplicate authors"));
    QWidget* c = content();
    jov::ControlTable made = controls();
    made.pop_back();
    jov::buildControls(*c, made);
    Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });
    L_pairs = jov::control<QLabel>(*c, "L_pairs");
    LV_pairs = jov::control<QTableView>(*c, "LV_pairs");
    Btn_KeepFirst = jov::control<QPushButton>(*c, "Btn_KeepFirst");
    Btn_KeepSecond = jov::control<QPushButton>(*c, "Btn_KeepSecond");
    Btn_NotSame = jov::control<QPushButton>(*c, "Btn_NotSame");
    Btn_Refresh = jov::control<QPushButton>(*c, "Btn_Refresh");
    L_status = jov::control<QLabel>(*c, "L_status");

    model_ = new PairsModel(candidates_, this);
    LV_pairs->setModel(model_);
    LV_pairs->verticalHeader()->hide();
    LV_pairs->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    LV_pairs->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    connect(LV_pairs->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            jov::guarded([this] { enableButtons(); }));
    connect(Btn_KeepFirst, &QPushButton::clicked, this, jov::guarded([this] { Btn_KeepFirstClick(); }));
    connect(Btn_KeepSecond, &QPushButton::clicked, this, jov::guarded([this] { Btn_KeepSecondClick(); }));
    connect(Btn_NotSame, &QPushButton::clicked, this, jov::guarded([this] { Btn_NotSameClick(); }));
    connect(Btn_Refresh, &QPushButton::clicked, this, jov::guarded([this] { Btn_RefreshClick(); }));
    applyLayout();
    enableButtons();
}

void Tduplicates::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
    file_ = jov::databasePath();
}

void Tduplicates::FormShow() {
    // The font first, so that the window is placed at the size it lays out to and kept on screen.
    LoadDefaultValues();
    // Placed as the authors window places itself.
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 50);
}

void Tduplicates::applyLayout() {
    setClientSize(jov::layOut(*content(), controls(), designClient()), true);
}

void Tduplicates::showFor(NameKind kind) {
    kind_ = kind;
    setWindowTitle(kind == NameKind::Authors ? QStringLiteral("Duplicate authors")
                                             : QStringLiteral("Duplicate subjects"));
    L_status->clear();
    showWindow();
    Btn_RefreshClick();
}

void Tduplicates::Btn_RefreshClick() {
    // An empty list while the file is read: a read that fails leaves no pairs of the other kind on show.
    showList({}, -1);
    showList(readPairs(), 0);
}

std::vector<Candidate> Tduplicates::readPairs() {
    jov::maintain::DuplicateFinder& groups = kind_ == NameKind::Authors ? authorGroups_ : subjectGroups_;
    groups.refresh(file_);
    return jov::maintain::candidatesOf(groups.groups());
}

void Tduplicates::showList(std::vector<Candidate> pairs, int row) {
    model_->replace(candidates_, std::move(pairs));
    for (int c : {0, 1, 3, 4, 6})
        LV_pairs->resizeColumnToContents(c);
    selectPair(candidates_.empty() ? -1 : std::min(row, static_cast<int>(candidates_.size()) - 1));
}

const Candidate* Tduplicates::selectedPair() const {
    const QModelIndexList selected = LV_pairs->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.front().row();
    return row >= 0 && row < static_cast<int>(candidates_.size()) ? &candidates_[static_cast<std::size_t>(row)]
                                                                  : nullptr;
}

void Tduplicates::selectPair(int row) {
    if (row < 0)
        LV_pairs->clearSelection();
    else
        LV_pairs->selectRow(row);
    enableButtons();
}

void Tduplicates::enableButtons() {
    const bool any = selectedPair() != nullptr;
    Btn_KeepFirst->setEnabled(any);
    Btn_KeepSecond->setEnabled(any);
    Btn_NotSame->setEnabled(any);
}

void Tduplicates::Btn_NotSameClick() {
    const Candidate* p = selectedPair();
    if (!p)
        return;
    const int row = LV_pairs->currentIndex().row();
    jov::maintain::markNotSame(file_, kind_, *p);
    showList(readPairs(), row);
}

void Tduplicates::merge(bool keepFirst) {
    const Candidate* p = selectedPair();
    if (!p)
        return;
    const Candidate pair = *p;
    const int row = LV_pairs->currentIndex().row();
    const jov::maintain::NameRow& kept = keepFirst ? pair.first : pair.second;
    const jov::maintain::NameRow& removed = keepFirst ? pair.second : pair.first;
    if (!jov::Desktop::current().confirm(QString::fromStdString(jov::maintain::mergeQuestion(kept, removed))))
        return;
    const std::optional<jov::maintain::MergeOutcome> done = mergePair(kept.key, removed.key);
    if (!done)
        return;
    L_status->setText(QStringLiteral("\"%1\" merged into \"%2\": %3 moved.")
                          .arg(QString::fromStdString(removed.name), QString::fromStdString(kept.name),
                               done->movedLines.size() == 1
                                   ? QStringLiteral("1 index line")
                                   : QStringLiteral("%1 index lines").arg(done->movedLines.size())));
    // The list was read again with the other windows; the selection stays at the merged pair's place.
    selectPair(candidates_.empty() ? -1 : std::min(row, static_cast<int>(candidates_.size()) - 1));
}

std::optional<jov::maintain::MergeOutcome> Tduplicates::mergePair(std::int64_t kept, std::int64_t removed) {
    return jov::maintain::mergeNames(file_, kind_, kept, removed,
                                     std::filesystem::current_path() / jov::maintain::mergeLogName);
}

void Tduplicates::reopenDatasets() {
    const int row = LV_pairs->currentIndex().row();
    showList({}, -1);
    showList(readPairs(), std::max(row, 0));
}
