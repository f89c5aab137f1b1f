/*
 * Runs the checks of the index and lets the user go through what they find, then mark, copy,
 * export or print it. Btn_RunClick waits for a CheckRun while telling its progress, then hands the
 * findings to the Findings dataset, which the grid shows through DS_findings. Editing and marking
 * take their rows from selectedRows, whose numbers are also positions in Findings.findings().
 * ran_, ranAt_ and marked_ describe the run whose findings are listed, so a cancelled run must
 * leave all three as they are. file_ must hold the database's path before a run.
 */
#include "maintain/frm_check.h"

#include "db/db_path.h"
#include "dbui/db_grid.h"
#include "maintain/check_marks.h"
#include "maintain/check_run.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"
#include "shell/flow_layout.h"
#include "shell/paths.h"
#include "shell/timestamp.h"
#include "shell/window_links.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <stdexcept>

using jov::maintain::Finding;
using jov::maintain::Opens;

namespace {

// The client size at the design font; never more than the screen holds.
const QSize designClient(900, 540);

// The list's columns: the dataset's fields, titled as the findings are described.
const std::vector<jov::DBGridColumn> findingColumns = {
    {"check", "Check", 150},   {"line", "Line", 60}, {"issue", "Issue", 60},
    {"values", "Values", 200}, {"why", "Why", 300},
};

// The parent owns the button; the object name repeats the member's name, so that the button can be
// found by it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// Only 1 takes the singular: 0 gives "0 findings", 1 gives "1 finding".
QString count(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

} // namespace

// The order matters: the grid has its columns and its data source before its selection model is
// connected, and the first status and button states are set last, when the label and the buttons
// they write to exist.
Tcheck::Tcheck(QWidget* mainWindow) : TaskWindow(QStringLiteral("check"), mainWindow) {
    setWindowTitle(QStringLiteral("Check the index"));
    // The source points to the dataset, which is a member of this window: findings reach the grid
    // through Findings.show and not by a call to the grid.
    DS_findings = new jov::DataSource(&Findings, this);
    DS_findings->setObjectName(QStringLiteral("DS_findings"));
    DS_findings->setAutoEdit(false);

    Btn_Run = button(this, "Btn_Run", QStringLiteral("Run the checks"),
                     QStringLiteral("Run every check of the index and list what they find (F5)"));
    L_status = new QLabel(this);
    L_status->setObjectName(QStringLiteral("L_status"));
    L_status->setWordWrap(true);
    L_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    L_findings = new QLabel(QStringLiteral("&Findings:"), this);
    L_findings->setObjectName(QStringLiteral("L_findings"));
    DBG_findings = new jov::DBGrid(this);
    DBG_findings->setObjectName(QStringLiteral("DBG_findings"));
    DBG_findings->setReadOnly(true);
    DBG_findings->setMultiRowSelection(true);
    DBG_findings->setColumns(findingColumns);
    DBG_findings->setDataSource(DS_findings);
    // With no sideways scroll bar, a text too wide for its column is cut with an ellipsis, so
    // fitColumns has to share out the width there is.
    DBG_findings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBG_findings->setTextElideMode(Qt::ElideRight);
    // A label takes no keys itself: the buddy makes Alt+F put them in the list.
    L_findings->setBuddy(DBG_findings);
    Btn_Edit = button(this, "Btn_Edit", QStringLiteral("&Edit\u2026"),
                      QStringLiteral("Show the finding's line in the index entry window, or its author or subject in "
                                     "its window (Enter in the list)"));
    Btn_NotAMistake =
        button(this, "Btn_NotAMistake", QStringLiteral("Not a mistake"),
               QStringLiteral("Do not list the selected findings again while their values stay the same"));
    Btn_Copy = button(this, "Btn_Copy", QStringLiteral("Cop&y"),
                      QStringLiteral("Copy the selected findings, with a title line, for a spreadsheet (Ctrl+C in "
                                     "the list; Ctrl+A selects them all)"));
    Btn_Export = button(this, "Btn_Export", QStringLiteral("E&xport\u2026"),
                        QStringLiteral("Write the findings to an Excel workbook or a CSV file (Ctrl+E)"));
    Btn_Print =
        button(this, "Btn_Print", QStringLiteral("&Print\u2026"), QStringLiteral("Print the findings (Ctrl+P)"));
    Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });
    // The layout gives the button its size.
    Btn_Close->setMinimumSize(0, 0);
    // QWIDGETSIZE_MAX is Qt's value for no upper limit, so with the line above no fixed size is
    // left on the button.
    Btn_Close->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    // The buttons wrap onto another row where the window is too narrow for them at its font.
    auto* top = new jov::FlowLayout;
    top->addWidget(Btn_Run);
    auto* bottom = new jov::FlowLayout;
    for (QPushButton* b : {Btn_Edit, Btn_NotAMistake, Btn_Copy, Btn_Export, Btn_Print, Btn_Close})
        bottom->addWidget(b);
    // In the window's scrolling content: at a font so large that the window cannot hold its rows,
    // they scroll up and down, never sideways.
    auto* all = new QVBoxLayout(content());
    all->addLayout(top);
    all->addWidget(L_status);
    all->addWidget(L_findings);
    // The only item with a stretch factor: the spare height goes to the list, and the labels and
    // button rows keep the height they need.
    all->addWidget(DBG_findings, 1);
    all->addLayout(bottom);

    // Each call puts its second widget right after its first, so the chain is built from its start
    // to its end. A new button needs its place both here and in the row above.
    setTabOrder(Btn_Run, DBG_findings);
    setTabOrder(DBG_findings, Btn_Edit);
    setTabOrder(Btn_Edit, Btn_NotAMistake);
    setTabOrder(Btn_NotAMistake, Btn_Copy);
    setTabOrder(Btn_Copy, Btn_Export);
    setTabOrder(Btn_Export, Btn_Print);
    setTabOrder(Btn_Print, Btn_Close);

    // The action belongs to the window and not to a button, so the keys work whichever control has
    // the focus. They also work while the button of the same name is disabled, so a handler must
    // check for itself that there is something to do.
    auto key = [this](const QKeySequence& keys, auto handler) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, jov::guarded(handler));
    };
    key(QKeySequence(Qt::Key_F5), [this] { Btn_RunClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { Btn_ExportClick(); });
    key(QKeySequence::Print, [this] { Btn_PrintClick(); });

    connect(Btn_Run, &QPushButton::clicked, this, jov::guarded([this] { Btn_RunClick(); }));
    connect(Btn_Edit, &QPushButton::clicked, this, jov::guarded([this] { Btn_EditClick(); }));
    connect(Btn_NotAMistake, &QPushButton::clicked, this, jov::guarded([this] { Btn_NotAMistakeClick(); }));
    connect(Btn_Copy, &QPushButton::clicked, this, jov::guarded([this] { Btn_CopyClick(); }));
    connect(Btn_Export, &QPushButton::clicked, this, jov::guarded([this] { Btn_ExportClick(); }));
    connect(Btn_Print, &QPushButton::clicked, this, jov::guarded([this] { Btn_PrintClick(); }));
    connect(DBG_findings, &QAbstractItemView::doubleClicked, this, jov::guarded([this] { Btn_EditClick(); }));
    // Setting a model on a view gives it a new selection model, so this connection must come after
    // setDataSource. It keeps the buttons in step with the selection.
    connect(DBG_findings->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            jov::guarded([this] { enableButtons(); }));
    connect(DBG_findings->gridModel(), &jov::DBGridModel::columnsReset, this, [this] { fitColumns(); });
    // The grid itself gets the key presses and the font changes; the viewport is watched for its
    // own resizing, since its width is the one the columns share.
    DBG_findings->installEventFilter(this);
    DBG_findings->viewport()->installEventFilter(this);

    showStatus(QStringLiteral("Press \"Run the checks\" to look for the slips that hide an article from the queries: "
                              "line numbers, issues, years, months, pages, codes, texts and repeated titles."));
    // Before the first run there is no finding, so this disables all the buttons but Btn_Run and
    // Btn_Close, which enableButtons does not touch.
    enableButtons();
}

void Tcheck::FormCreate() {
    file_ = jov::databasePath();
}

void Tcheck::FormShow() {
    // The font first, so that the window is sized and placed at the size it lays out to.
    const std::exception_ptr fontError = loadDefaultValuesFirst();
    // Done even when the loading failed, so that the window still gets a size and a place. It must
    // come before placeAt, whose arguments read the new width.
    applyLayout();
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 50);
    if (fontError)
        std::rethrow_exception(fontError);
}

// expandedTo takes the larger of each dimension: a scaled 900 by 540 with a minimum hint of 700 by
// 600 gives 900 by 600. Only then is the result fitted, so the fitting has the last word over the
// minimum.
void Tcheck::applyLayout() {
    const QSize wanted = jov::Scale::of(*this)(designClient).expandedTo(minimumSizeHint());
    resize(fittedClientSize(wanted));
    fitColumns();
}

bool Tcheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBG_findings->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The filter sees the event before the grid does, so the font's new measures may not be in
    // place yet. A timer of 0 ms puts the fitting off until this event has been handled.
    if (watched == DBG_findings && event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, [this] { fitColumns(); });
    // Return on its own opens the finding, and true keeps the key from the grid. With a modifier
    // held the key goes on to the grid as usual.
    if (watched == DBG_findings && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            jov::guarded([this] { Btn_EditClick(); })();
            return true;
        }
    }
    return TaskWindow::eventFilter(watched, event);
}

void Tcheck::fitColumns() {
    QHeaderView* header = DBG_findings->horizontalHeader();
    // The columns are addressed below by their numbers, 0 to 4, so nothing is done until the
    // header has all five.
    if (header->count() != static_cast<int>(findingColumns.size()))
        return;
    const QFontMetrics metrics = DBG_findings->fontMetrics();
    const int pad = metrics.height();
    const int room = DBG_findings->viewport()->width();
    // The check's name as long as the longest, the line and issue as a six-digit number or the title;
    // each at most a fifth of the list, so that values and why keep most of it.
    int checkWidth = metrics.horizontalAdvance(QStringLiteral("Check"));
    for (const jov::maintain::IndexCheck& c : jov::maintain::indexChecks())
        checkWidth = std::max(checkWidth, metrics.horizontalAdvance(QString::fromUtf8(c.name.data(), c.name.size())));
    // Six digits are measured in the list's font but the title in the header's, as the two may
    // differ; the wider one counts.
    const int number = std::max(metrics.horizontalAdvance(QStringLiteral("000000")),
                                header->fontMetrics().horizontalAdvance(QStringLiteral("Issue")));
    // In a viewport 800 wide the check gets at most 200, and line and issue at most 100 each, so
    // at least 400 are left for the two columns that stretch.
    const int widths[] = {std::min(checkWidth + pad, room / 4), std::min(number + pad, room / 8),
                          std::min(number + pad, room / 8)};
    for (int c = 0; c < 3; ++c) {
        // The mode first: a section that stretches does not keep a size set by resizeSection.
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, widths[c]);
    }
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
}

void Tcheck::showStatus(const QString& text) {
    L_status->setText(text);
}

// Exporting and printing take the whole list and need only one finding in it; the other three act
// on rows. As selectedRows falls back to the current row, they can be enabled with nothing
// highlighted.
void Tcheck::enableButtons() {
    const bool any = Findings.active() && Findings.recordCount() > 0;
    const bool chosen = any && !selectedRows().empty();
    Btn_Edit->setEnabled(chosen);
    Btn_NotAMistake->setEnabled(chosen);
    Btn_Copy->setEnabled(chosen);
    Btn_Export->setEnabled(any);
    Btn_Print->setEnabled(any);
}

std::vector<int> Tcheck::selectedRows() const {
    std::vector<int> rows;
    if (!Findings.active())
        return rows;
    // Qt gives the rows in no promised order, hence the sort below, on which Btn_NotAMistakeClick
    // relies for its binary search. Rows past the end of the dataset are dropped, as the numbers
    // are used as positions in the findings.
    for (const QModelIndex& i : DBG_findings->selectionModel()->selectedRows())
        if (i.row() < Findings.recordCount())
            rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    if (rows.empty() && Findings.recNo() >= 0)
        rows.push_back(Findings.recNo());
    return rows;
}

void Tcheck::selectRows(const std::vector<int>& rows) {
    QItemSelectionModel* selection = DBG_findings->selectionModel();
    selection->clearSelection();
    // Numbers outside the list are passed over. The first of the rows also becomes the current
    // one; NoUpdate moves it without changing the selection, and Select adds each row to those
    // before it.
    for (int row : rows) {
        if (row < 0 || row >= Findings.recordCount())
            continue;
        const QModelIndex first = DBG_findings->model()->index(row, 0);
        if (row == rows.front())
            selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        selection->select(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Clearing an empty selection sends no signal, so the buttons are set here too; otherwise a
    // new list without findings could leave them as they were.
    enableButtons();
}

void Tcheck::Btn_RunClick() {
    using namespace std::chrono_literals;
    if (file_.empty())
        file_ = jov::databasePath();
    // Declared outside the block, so that the run and its dialog are gone before the list and the
    // status line change.
    jov::maintain::CheckOutcome outcome;
    bool cancelled = false;
    {
        jov::maintain::CheckRun run(file_);
        auto progress = jov::Desktop::current().progress(this, {windowTitle(), false, 300});
        const auto steps = jov::maintain::checkSteps();
        auto tell = [&] {
            // The run's step can reach the number of steps when it ends, so it is held to the
            // last: with 12 steps, 12 becomes 11 and the label says "12 of 12".
            const std::size_t step = std::min(run.step(), steps.size() - 1);
            const QString label = QStringLiteral("Checking the index: %1 (%2 of %3)\u2026")
                                      .arg(QString::fromUtf8(steps[step].name.data(), steps[step].name.size()))
                                      .arg(step + 1)
                                      .arg(steps.size());
            return progress->tell(label, static_cast<std::int64_t>(step), static_cast<std::int64_t>(steps.size()));
        };
        // Told once at the start, so that a Cancel pressed at once is heard however soon the run ends.
        cancelled = !tell();
        if (cancelled)
            run.stop();
        // Each wait lasts 40 ms at most, so a Cancel is noticed soon. After one, nothing more is
        // told, but the loop goes on until the run has really stopped.
        while (!run.wait(40ms))
            if (!cancelled && !tell()) {
                cancelled = true;
                run.stop();
            }
        // The dialog goes before the outcome is asked for, which may throw, so that it does not
        // stand in the way of an error message.
        progress.reset();
        try {
            outcome = run.outcome();
        } catch (const std::exception& e) {
            // A run that fails after a Cancel counts as cancelled. Any other failure goes to the
            // caller with the file's name added, and the list stays as it was.
            if (cancelled)
                outcome.stopped = true;
            else
                throw std::runtime_error("The checks could not read the index " + jov::toQString(file_).toStdString() +
                                         ": " + e.what());
        }
    }
    // A run that ended before the Cancel reached it is cancelled too: the user asked for the list to stay.
    if (outcome.stopped || cancelled) {
        showStatus(ran_ ? QStringLiteral("The checks were cancelled. The findings below are those of the run before.")
                        : QStringLiteral("The checks were cancelled before they had found anything."));
        return;
    }
    // From here the run is complete, and the fields that describe the list change together with
    // it.
    ran_ = true;
    ranAt_ = jov::timestampNow();
    marked_ = outcome.marked;
    // Counted before the move on the next line takes the findings away.
    const std::size_t n = outcome.findings.size();
    Findings.show(std::move(outcome.findings));
    selectRows(n > 0 ? std::vector<int>{0} : std::vector<int>{});
    // Starts with a blank, as it follows a full stop in the status line, and is empty when no
    // finding was held back.
    const QString left = marked_ == 0 ? QString()
                                      : QStringLiteral(" %1 marked \"Not a mistake\" %2 not listed.")
                                            .arg(count(marked_, "finding", "findings"))
                                            .arg(marked_ == 1 ? "is" : "are");
    const auto ms = outcome.took.count();
    // 999 is shown as "999 ms" and 1234 as "1.2 s".
    const QString took = ms < 1000 ? QStringLiteral("%1 ms").arg(ms)
                                   : QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1);
    showStatus(n == 0 ? QStringLiteral("No finding: every check passed, in %1.%2").arg(took, left)
                      : QStringLiteral("%1 in %2, at %3.%4").arg(count(n, "finding", "findings"), took, ranAt_, left));
}

void Tcheck::Btn_EditClick() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // One finding is opened even when several are selected: the current row if it is among them,
    // else the first. With rows 2, 5 and 7 selected, a current row 5 opens 5, and a current row 9
    // opens 2.
    const int row = Findings.recNo() >= 0 && std::find(rows.begin(), rows.end(), Findings.recNo()) != rows.end()
                        ? Findings.recNo()
                        : rows.front();
    const Finding& f = Findings.findings()[static_cast<std::size_t>(row)];
    using By = jov::RowsToShow::By;
    const By by = f.opens == Opens::LineKey      ? By::LineKey
                  : f.opens == Opens::LineNumber ? By::LineNumber
                  : f.opens == Opens::AuthorKey  ? By::AuthorKey
                                                 : By::SubjectKey;
    jov::showRows({by, f.openKey});
}

void Tcheck::Btn_NotAMistakeClick() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    std::vector<Finding> marked, kept;
    const std::vector<Finding>& all = Findings.findings();
    // Splits the list by position into copies, so that the dataset can be given a new list below.
    // With five findings and rows 1 and 3 selected, marked gets 1 and 3, and kept gets 0, 2 and 4.
    for (std::size_t i = 0; i < all.size(); ++i)
        (std::binary_search(rows.begin(), rows.end(), static_cast<int>(i)) ? marked : kept).push_back(all[i]);
    try {
        // The file comes first and the list after it, so that a finding leaves the list only once
        // its mark is recorded.
        jov::maintain::markNotMistakes(file_, marked);
    } catch (const std::exception& e) {
        // Nothing was recorded: the findings stay listed, to be marked again.
        jov::Desktop::current().error(
            QStringLiteral("The findings could not be marked \"Not a mistake\", and stay listed: %1")
                .arg(QString::fromStdString(e.what())));
        return;
    }
    marked_ += marked.size();
    // The first marked position is passed along, so that the user can go on from the same place;
    // the row selected next is the one the dataset then reports as current.
    Findings.show(std::move(kept), rows.front());
    selectRows(Findings.recordCount() > 0 ? std::vector<int>{Findings.recNo()} : std::vector<int>{});
    showStatus(QStringLiteral("%1 marked \"Not a mistake\": not listed again while %2 values stay the same. %3 left.")
                   .arg(count(marked.size(), "finding", "findings"))
                   .arg(marked.size() == 1 ? "its" : "their")
                   .arg(count(static_cast<std::size_t>(Findings.recordCount()), "finding", "findings")));
}

void Tcheck::Btn_CopyClick() {
    const QString text = DBG_findings->selectedRowsText();
    // Nothing to copy leaves the clipboard and the status line as they are.
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    const std::size_t n = selectedRows().size();
    showStatus(QStringLiteral("%1 copied.").arg(count(n, "finding", "findings")));
}

// Describes the listed findings for both exporting and printing. It holds pointers to this window
// and its dataset, so it is made afresh for each call and not kept.
jov::RowsOutput Tcheck::findingsOutput() {
    jov::RowsOutput output;
    output.parent = this;
    output.rows = &Findings;
    // One share for each entry of findingColumns, in the same order, adding up to 1: a new column
    // needs a share here as well.
    static const double shares[] = {0.17, 0.07, 0.07, 0.3, 0.39};
    for (std::size_t i = 0; i < findingColumns.size(); ++i) {
        const jov::DBGridColumn& c = findingColumns[i];
        // The width on the screen, which the user sees, or the column's design width while the
        // grid reports none.
        const int shown = DBG_findings->columnWidth(static_cast<int>(i));
        output.columns.push_back(
            {c.fieldName.toStdString(), c.title.toStdString(), shown > 0 ? shown : c.width, shares[i]});
    }
    output.title = windowTitle();
    output.fileName = QStringLiteral("JOV_check.xlsx");
    output.docName = QStringLiteral("JOV check of the index");
    // The time is that of the run and not of the printing, since the findings are as old as the
    // run.
    output.heading = "Check of the index " + jov::toQString(file_).toStdString() + ", run at " + ranAt_.toStdString();
    if (marked_ > 0)
        output.heading +=
            "; " + count(marked_, "finding", "findings").toStdString() + " marked \"Not a mistake\" not listed";
    output.one = "finding";
    output.many = "findings";
    output.what = QStringLiteral("findings");
    return output;
}

void Tcheck::Btn_ExportClick() {
    if (!Findings.active() || Findings.recordCount() == 0)
        return;
    // No result means that nothing was written, and the status line keeps its text; printing below
    // works alike.
    if (const std::optional<jov::OutputDone> done = jov::exportRows(findingsOutput()))
        showStatus(done->what + done->where);
}

void Tcheck::Btn_PrintClick() {
    if (!Findings.active() || Findings.recordCount() == 0)
        return;
    if (const std::optional<jov::OutputDone> done = jov::printRows(findingsOutput()))
        showStatus(done->what + done->where);
}

void Tcheck::reopenDatasets() {
    // Without a run there is no list to renew, and while one rerun waits, further changes need no
    // second.
    if (!ran_ || rerunPending_)
        return;
    // After the change's own work is done and the window is on screen.
    rerunPending_ = true;
    // Cleared before the checks start, so that a change reported during them can ask for another
    // run. With the window as its context, the timer does nothing once the window is gone.
    QTimer::singleShot(0, this, jov::guarded([this] {
                           rerunPending_ = false;
                           if (isVisible())
                               Btn_RunClick();
                       }));
}
