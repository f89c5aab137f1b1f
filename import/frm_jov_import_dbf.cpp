#include "import/frm_jov_import_dbf.h"

#include "db/db_path.h"
#include "db/instr.h"
#include "db/log_writer.h"
#include "db/visible_text.h"
#include "dbui/control_builder.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"
#include "import/import_record.h"
#include "import/import_run.h"
#include "import/import_statements.h"
#include "import/xls/excel2csv.h"
#include "import/xls/number_format.h"
#include "import/xls/workbook_kind.h"
#include "shell/colour_pairs.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/timestamp.h"

#include <QAbstractTableModel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace {
// The design of the lower controls, which a showing places from the window's size: the grid's
// margins, the navigator's size, and the buttons' distances from the navigator's left.
constexpr int margin = 20;
constexpr int gridTop = 50;
constexpr int navigatorGap = 20;
constexpr QSize navigatorSize(305, 33);
constexpr int analyzeOffset = 140;
constexpr QSize analyzeSize(110, 33);
constexpr int closeOffset = 300;
constexpr QSize closeSize(71, 33);
constexpr int undoOffset = 40; // from the Close button's right edge
constexpr QSize undoSize(130, 33);
// Below the navigator, one under another: the message line, the summary of two lines, and the list
// of the new names with its button to its right; then the window's bottom edge.
constexpr int messageGap = 6;
constexpr int messageHeight = 20;
constexpr int summaryGap = 2;
constexpr int summaryHeight = 36;
constexpr int namesGap = 4;
constexpr int namesHeight = 102;
constexpr int bottomMargin = 8;
constexpr QSize useNameSize(170, 33);
constexpr int useNameGap = 10;
constexpr int windowHeight = 650;
// The window's height less the grid's.
constexpr int belowGrid = gridTop + navigatorGap + navigatorSize.height() + messageGap + messageHeight + summaryGap +
                          summaryHeight + namesGap + namesHeight + bottomMargin;
// The window's size before a showing has read the main window's.
constexpr QSize unshownClient(640, 550);

const char* const intermediateFile = "fromExcel_JOV2CSV.csv";
const char* const noWorkbookMessage = "No workbook chosen";

constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

using jov::ControlKind;
} // namespace

const jov::ControlTable& Tjov_import_dbf::controlTable() {
    // The labels' places leave room for their captions beyond the design font's own widths.
    static const jov::ControlTable table = {
        {"L_jov_last_issue", ControlKind::Label, {20, 12, 150, 17}, "Last registered issue:"},
        {"E_jov_last_issue", ControlKind::Edit, {175, 9, 80, 28}, "E_jov_last_issue", "", 0},
        {"L_cvs_index_rows", ControlKind::Label, {380, 12, 150, 17}, "Rows in the CSV file:"},
        {"E_cvs_index_rows", ControlKind::Edit, {535, 9, 80, 28}, "E_cvs_index_rows", "", 1},
        {"Btn_choose_workbook",
         ControlKind::Button,
         {640, 7, 160, 33},
         "Choose &workbook\xE2\x80\xA6",
         "Choose another workbook to preview; a workbook file dropped onto this window is chosen too",
         2},
        {"DBG_jov_idx_import", ControlKind::DBGrid, {}, "", "", 3},
        {"DBN_jov_idx_import", ControlKind::DBNavigator, {}, "", "", 4},
        {"Btn_analyze", ControlKind::Button, {}, "Start &Import", "", 5},
        {"Btn_undo_import",
         ControlKind::Button,
         {},
         "&Undo last import",
         "Remove the index lines, authors and subjects that the last import added",
         6},
        {"LV_new_names", ControlKind::List, {}, "", "The authors and subjects that the run will add", 7},
        {"Btn_use_existing_name",
         ControlKind::Button,
         {},
         "Use the &existing name",
         "Put the name of the file that the chosen new name looks like in its rows of the preview, so that the "
         "run adds no second spelling",
         8},
        {"DBE_jov_last_issue", ControlKind::DBEdit, {}},
        {"L_message", ControlKind::Label, {}},
        {"L_run_summary", ControlKind::Label, {}},
    };
    return table;
}

namespace jov::import {

// The new names of a prediction, a row each: its kind, its rows and its name, or the mark of the
// name of the file it looks like. Authors before subjects, the marked ones of each first, the others
// in the order of their first rows. Nothing is copied: every cell is read from the prediction.
class NewNamesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct Entry {
        bool subject;
        std::size_t index;
    };

    void setPrediction(std::shared_ptr<const Prediction> p) {
        beginResetModel();
        prediction_ = std::move(p);
        entries_.clear();
        if (prediction_) {
            entries_.reserve(prediction_->newAuthors.size() + prediction_->newSubjects.size());
            for (bool subject : {false, true}) {
                const std::vector<NewName>& names = of(subject);
                for (bool marked : {true, false})
                    for (std::size_t i = 0; i < names.size(); ++i)
                        if ((names[i].tier > 0) == marked)
                            entries_.push_back({subject, i});
            }
        }
        endResetModel();
    }

    // The name of a row, and whether it is a subject; null for none.
    const NewName* name(int row, bool* subject = nullptr) const {
        if (!prediction_ || row < 0 || row >= static_cast<int>(entries_.size()))
            return nullptr;
        const Entry& e = entries_[static_cast<std::size_t>(row)];
        if (subject)
            *subject = e.subject;
        return &of(e.subject)[e.index];
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override {
        bool subject = false;
        const NewName* n = name(index.row(), &subject);
        if (!n)
            return {};
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return subject ? QStringLiteral("Subject") : QStringLiteral("Author");
            case 1:
                return n->rows;
            default:
                return QString::fromStdString(n->tier > 0 ? likenessText(*n) : visibleText(n->name));
            }
        }
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::FontRole && n->tier > 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::ToolTipRole && n->tier > 0) {
            const std::string kind = subject ? "subject" : "author";
            const std::string sure = n->tier == 1   ? "the same name as"
                                     : n->tier == 2 ? "surely the same " + kind + " as"
                                                    : "perhaps the same " + kind + " as";
            return QString::fromStdString("By the rules of the duplicates window, " + sure + " \"" +
                                          visibleText(n->existing) +
                                          "\" of the file. \"Use the existing name\" puts that name in its rows "
                                          "of the preview, so that the run adds no second spelling.");
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char* const titles[] = {"New", "Rows", "Name, and the name of the file it looks like"};
        return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
    }

private:
    const std::vector<NewName>& of(bool subject) const {
        return subject ? prediction_->newSubjects : prediction_->newAuthors;
    }

    std::shared_ptr<const Prediction> prediction_;
    std::vector<Entry> entries_;
};

} // namespace jov::import

bool Tjov_import_dbf::OpenDialog::execute(QWidget* parent) {
    fileName = jov::Desktop::current().openFileName(parent, QString(), initialFileName, filter);
    return !fileName.isEmpty();
}

Tjov_import_dbf::Tjov_import_dbf(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("jov_import_dbf"), mainWindow) {
    setWindowTitle(QStringLiteral("Import new articles from a CSV file (previously downloaded)"));
    // Until the settings are applied the window takes its font from the main window.
    setAttribute(Qt::WA_WindowPropagation);

    std::vector<std::string> fields(jov::import::previewFieldNames.begin(), jov::import::previewFieldNames.end());
    SdfDS_import.setDeclaredFields(std::move(fields));
    DS_import = new jov::DataSource(&SdfDS_import, this);
    DS_import->setObjectName(QStringLiteral("DS_import"));
    DS_jov_last_issue = new jov::DataSource(&Sqlite3DS_jov_last_issue, this);
    DS_jov_last_issue->setObjectName(QStringLiteral("DS_jov_last_issue"));
    DS_csv_index = new jov::DataSource(&Sqlite3DS_csv_index, this);
    DS_csv_index->setObjectName(QStringLiteral("DS_csv_index"));
    Sqlite3DS_jov_last_issue.setTableName("jov_idx");
    Sqlite3DS_csv_index.setTableName("csv_index");
    OD_import_XLS.initialFileName = QStringLiteral("*.xls");
    OD_import_XLS.filter = QString::fromUtf8(jov::workbookDialogFilter.data(), jov::workbookDialogFilter.size());
    // A workbook file dropped anywhere on the window is chosen; the edits take no drops of their own.
    setAcceptDrops(true);

    QWidget& box = *content();
    jov::buildControls(box, controlTable());
    L_jov_last_issue = jov::control<QLabel>(box, "L_jov_last_issue");
    E_jov_last_issue = jov::control<QLineEdit>(box, "E_jov_last_issue");
    DBE_jov_last_issue = jov::control<jov::DBEdit>(box, "DBE_jov_last_issue");
    L_cvs_index_rows = jov::control<QLabel>(box, "L_cvs_index_rows");
    E_cvs_index_rows = jov::control<QLineEdit>(box, "E_cvs_index_rows");
    DBG_jov_idx_import = jov::control<jov::DBGrid>(box, "DBG_jov_idx_import");
    DBN_jov_idx_import = jov::control<jov::DBNavigator>(box, "DBN_jov_idx_import");
    Btn_analyze = jov::control<QPushButton>(box, "Btn_analyze");
    Btn_undo_import = jov::control<QPushButton>(box, "Btn_undo_import");
    L_run_summary = jov::control<QLabel>(box, "L_run_summary");
    L_run_summary->setWordWrap(true);
    L_run_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Btn_choose_workbook = jov::control<QPushButton>(box, "Btn_choose_workbook");
    L_message = jov::control<QLabel>(box, "L_message");
    // The window's message line: a long message takes another line, and in a window fitted into a
    // small screen it stands at the top of the bar, while it has something to say.
    L_message->setWordWrap(true);
    L_message->hide();
    jov::setFitRole(*L_message, jov::FitRole::Message);
    LV_new_names = jov::control<QTableView>(box, "LV_new_names");
    Btn_use_existing_name = jov::control<QPushButton>(box, "Btn_use_existing_name");
    Btn_undo_import->setEnabled(false);
    E_jov_last_issue->setAcceptDrops(false);
    E_cvs_index_rows->setAcceptDrops(false);

    namesModel_ = new jov::import::NewNamesModel(this);
    LV_new_names->setModel(namesModel_);
    LV_new_names->verticalHeader()->hide();
    LV_new_names->setWordWrap(false);
    // Tab goes on to "Use the existing name", not from cell to cell.
    LV_new_names->setTabKeyNavigation(false);
    LV_new_names->horizontalHeader()->setStretchLastSection(true);
    connect(LV_new_names->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { enableUseExistingName(); });
    connect(Btn_choose_workbook, &QPushButton::clicked, this, jov::guarded([this] { Btn_choose_workbookClick(); }));
    connect(Btn_use_existing_name, &QPushButton::clicked, this, jov::guarded([this] { Btn_use_existing_nameClick(); }));
    Btn_use_existing_name->setEnabled(false);

    DBE_jov_last_issue->setDataSource(DS_jov_last_issue);
    DBE_jov_last_issue->hide();
    DBG_jov_idx_import->setDataSource(DS_import);
    auto column = [](const char* field, const char* title, int width, Qt::Alignment a) {
        jov::DBGridColumn c{QString::fromLatin1(field), QString::fromLatin1(title), width, a};
        c.titleAlignment = a;
        return c;
    };
    DBG_jov_idx_import->setColumns({column("Line", "LINE", 80, centred), column("Issue", "ISSUE", 80, centred),
                                    column("Year", "YEAR", 80, centred), column("Month", "MONTH", 200, left),
                                    column("Page", "PAGE", 80, centred), column("Subject", "SUBJECT", 250, left),
                                    column("Author", "AUTHOR", 250, left), column("Key Word", "KEY_WORD", 450, left),
                                    column("Article Title", "ARTICLE_TITLE", 450, left)});
    DBN_jov_idx_import->setDataSource(DS_import);
    connect(Btn_analyze, &QPushButton::clicked, this, jov::guarded([this] { Btn_analyzeClick(); }));
    connect(Btn_undo_import, &QPushButton::clicked, this, jov::guarded([this] { Btn_undo_importClick(); }));

    // The summary follows the preview and the threshold once the typing stops.
    summaryTimer_.setSingleShot(true);
    summaryTimer_.setInterval(summaryDelayMs);
    connect(&summaryTimer_, &QTimer::timeout, this, jov::guarded([this] { refreshSummary(); }));
    connect(E_jov_last_issue, &QLineEdit::textEdited, this, [this] {
        if (previewed_)
            summaryTimer_.start(summaryDelayMs);
    });
    connect(DS_import, &jov::DataSource::datasetChanged, this, [this](jov::DatasetEvent event, int) {
        if (event != jov::DatasetEvent::Scrolled && event != jov::DatasetEvent::StateChanged)
            ++previewRevision_;
        if (previewed_ && (event == jov::DatasetEvent::ValueChanged || event == jov::DatasetEvent::RowsChanged))
            summaryTimer_.start(summaryDelayMs);
    });
    DBG_jov_idx_import->gridModel()->setRowMarks([this](int row) {
        using jov::import::RowOutcome;
        jov::DBGridRowMark mark;
        if (!previewed_ || !prediction_ || row >= static_cast<int>(prediction_->rows.size()))
            return mark;
        const jov::import::Prediction& p = *prediction_;
        // Each mark's colour is readable against the grid's background, light or dark.
        const QPalette& palette = DBG_jov_idx_import->palette();
        switch (p.rows[static_cast<std::size_t>(row)]) {
        case RowOutcome::Skipped:
        case RowOutcome::IssueInIndex:
        case RowOutcome::NotReached:
            mark.color = jov::colourPair(jov::ColourRole::PreviewSkipped, palette).text;
            break;
        case RowOutcome::Stops:
            mark.color = jov::colourPair(jov::ColourRole::PreviewStops, palette).text;
            break;
        case RowOutcome::Issued:
        case RowOutcome::Copyright:
            mark.italic = true;
            break;
        default:
            break;
        }
        // A row that repeats another stands out by its background, under a text dark enough on it; the
        // row the run stops at keeps its own colour alone.
        const RowOutcome outcome = p.rows[static_cast<std::size_t>(row)];
        if (jov::import::repeatsAnother(p, row) && outcome != RowOutcome::Stops) {
            const jov::ColourPair repeat = jov::colourPair(
                mark.color.isValid() ? jov::ColourRole::PreviewRepeatGrey : jov::ColourRole::PreviewRepeat, palette);
            mark.color = repeat.text;
            mark.background = repeat.background;
        }
        mark.hint = QString::fromStdString(jov::import::rowHint(p, row));
        return mark;
    });
    // Made last, it is last in the tab order.
    Btn_Close = makeCloseButton(closeSize.width(), closeSize.height(), [this] { Btn_CloseClick(); });
    setPreviewed(false);
    applyLayout();
}

Tjov_import_dbf::~Tjov_import_dbf() {
    // The controls go before the datasets they watch.
    DS_import->setDataset(nullptr);
    DS_jov_last_issue->setDataset(nullptr);
    DS_csv_index->setDataset(nullptr);
}

void Tjov_import_dbf::changeEvent(QEvent* event) {
    jov::TaskWindow::changeEvent(event);
    // The title bar offers no maximise, but a window system may still maximise on a double click:
    // the window goes back to the size its showing set.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        resize(minimumSize());
    }
}

void Tjov_import_dbf::applyLayout() {
    // The main window's font reaches this window while it is being built, before its controls are.
    if (!Btn_Close)
        return;
    // The top row at its places first (which also takes the buttons of a fitted window back).
    jov::placeControls(*content(), controlTable());
    const jov::Scale scale = jov::Scale::of(*this);
    // The window is as wide as the main window less the margins, and at least wide enough for the
    // buttons below the grid at their places.
    const int least = scale(margin + navigatorSize.width() + closeOffset + closeSize.width() + undoOffset +
                            undoSize.width() + margin);
    QSize client = mainWidth_ > 0 ? QSize(std::max(mainWidth_ - scale(2 * margin), least), scale(windowHeight))
                                  : scale(unshownClient);
    DBG_jov_idx_import->setGeometry(scale(margin), scale(gridTop), client.width() - scale(2 * margin),
                                    client.height() - scale(belowGrid));
    const QRect grid = DBG_jov_idx_import->geometry();
    const QRect nav(grid.x(), grid.y() + grid.height() + scale(navigatorGap), scale(navigatorSize.width()),
                    scale(navigatorSize.height()));
    DBN_jov_idx_import->setGeometry(nav);
    Btn_analyze->setGeometry(nav.x() + scale(navigatorSize.width() + analyzeOffset), nav.y(),
                             scale(analyzeSize.width()), nav.height());
    Btn_Close->setGeometry(nav.x() + scale(navigatorSize.width() + closeOffset), nav.y(), scale(closeSize.width()),
                           nav.height());
    Btn_undo_import->setGeometry(nav.x() + scale(navigatorSize.width() + closeOffset + closeSize.width() + undoOffset),
                                 nav.y(), scale(undoSize.width()), nav.height());
    L_message->setGeometry(grid.x(), nav.y() + nav.height() + scale(messageGap), grid.width(), scale(messageHeight));
    L_run_summary->setGeometry(grid.x(), L_message->geometry().bottom() + 1 + scale(summaryGap), grid.width(),
                               scale(summaryHeight));
    const QRect names(grid.x(), L_run_summary->geometry().bottom() + 1 + scale(namesGap),
                      grid.width() - scale(useNameGap + useNameSize.width()), scale(namesHeight));
    LV_new_names->setGeometry(names);
    Btn_use_existing_name->setGeometry(names.right() + 1 + scale(useNameGap), names.y(), scale(useNameSize.width()),
                                       scale(useNameSize.height()));
    LV_new_names->verticalHeader()->setDefaultSectionSize(LV_new_names->fontMetrics().height() + scale(6));
    LV_new_names->setColumnWidth(0, scale(70));
    LV_new_names->setColumnWidth(1, scale(50));
    // A caption that still does not fit grows, the controls to its right move along, and the window
    // widens to hold them.
    client = jov::fitToText(*content(), client);
    // The user cannot resize the window, so that the controls keep the places computed for its size.
    setClientSize(client, true);
}

void Tjov_import_dbf::setMessage(const QString& text) {
    // Hidden and shown again, the line gives a fitted window the cue to lay it out for its text.
    L_message->hide();
    L_message->setText(text);
    L_message->setVisible(!text.isEmpty());
}

void Tjov_import_dbf::placeFromMainWindow() {
    const QRect main = jov::mainWindowBounds();
    const jov::Scale scale = jov::Scale::of(*this);
    placeAt(main.x() + scale(margin), main.y() + scale(30));
}

void Tjov_import_dbf::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
}

void Tjov_import_dbf::setPreviewed(bool previewed) {
    previewed_ = previewed;
    if (!previewed) {
        summaryTimer_.stop();
        prediction_.reset();
        L_run_summary->clear();
        DBG_jov_idx_import->gridModel()->marksChanged();
        refreshNames();
    }
    // A preview shown while the index could not be opened offers no run.
    const bool ready = previewed && indexFailure_.empty();
    Btn_analyze->setEnabled(ready);
    Btn_analyze->setToolTip(ready ? QStringLiteral("Start the import action")
                                  : QString::fromStdString(notPreviewedReason()));
}

std::string Tjov_import_dbf::notPreviewedReason() const {
    if (!indexFailure_.empty())
        return "The window could not open the index when it was shown, so no import can start: " + indexFailure_ +
               "\nClose the window and show it again once the cause is mended.";
    return SdfDS_import.active() && SdfDS_import.recordCount() > 0 ? importNotReadyHint : noWorkbookHint;
}

const jov::import::Prediction& Tjov_import_dbf::prediction() const {
    static const jov::import::Prediction none;
    return prediction_ ? *prediction_ : none;
}

void Tjov_import_dbf::FormShow() {
    indexFailure_.clear();
    setMessage({});
    setPreviewed(false);

    // 1. The working directory of this moment names the database and the intermediate file.
    const std::filesystem::path dir = std::filesystem::current_path();
    const std::filesystem::path database = jov::databasePath();
    // A log still under its unfinished name belongs to a run that was killed: it is kept under a name
    // of its own, so that the next run does not overwrite it.
    const std::filesystem::path aside = jov::import::setUnfinishedLogAside(dir / jov::import::importLogName);
    if (!aside.empty() && !unfinishedTold_)
        unfinishedLog_ = aside;

    // 2. The window and its lower controls, for the main window's width of this moment.
    mainWidth_ = jov::mainWindowBounds().width();
    applyLayout();
    placeFromMainWindow();

    try {
        openIndex(database);
    } catch (const std::exception& e) {
        indexFailure_ = e.what();
        setPreviewed(false);
        Btn_undo_import->setEnabled(false);
        throw;
    }
    refreshUndo();
    if (!unfinishedLog_.empty()) {
        unfinishedTold_ = true;
        const std::filesystem::path log = std::exchange(unfinishedLog_, {});
        jov::Desktop::current().message(QString::fromStdString(
            "An import did not finish: the program ended while it ran. Its log is kept as " + log.string() +
            ". The file JOV_idx.db now holds this: " + jov::import::unfinishedImportState(database)));
    }

    // 5. to 8. The workbook, converted and previewed. A cancelled dialog leaves the window shown with
    // an empty preview, for the undo and for a workbook chosen or dropped later: no rows, the
    // intermediate file emptied as the conversion empties it, and the message line saying so.
    E_cvs_index_rows->clear();
    if (OD_import_XLS.execute(this)) {
        chooseWorkbook(OD_import_XLS.fileName);
    } else {
        FILE2IMPORT.clear();
        SdfDS_import.close();
        setPreviewed(false);
        Excel2CSV(FILE2IMPORT);
        setMessage(QString::fromLatin1(noWorkbookMessage));
    }

    // 9. A font of the settings file lays the window out again, at a size of its own.
    const QSize before = size();
    LoadDefaultValues();
    if (size() != before)
        placeFromMainWindow();
}

void Tjov_import_dbf::chooseWorkbook(const QString& path) {
    setPreviewed(false);
    setMessage({});
    E_cvs_index_rows->clear();
    FILE2IMPORT = path;
    Excel2CSV(FILE2IMPORT);

    // 7. The preview holds the rows just converted.
    SdfDS_import.close();
    SdfDS_import.setFileName(std::filesystem::current_path() / intermediateFile);
    SdfDS_import.open();

    // The preview holds the workbook's rows as converted, without edits: a showing of the same
    // workbook over an unchanged file predicts nothing anew.
    previewRevision_ = 0;

    // 8. The lines of the file, its title line included.
    E_cvs_index_rows->setText(QString::number(SdfDS_import.recordCount() + 1));
    setPreviewed(true);
    refreshSummary();
}

void Tjov_import_dbf::Btn_choose_workbookClick() {
    if (OD_import_XLS.execute(this))
        chooseWorkbook(OD_import_XLS.fileName);
}

void Tjov_import_dbf::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Tjov_import_dbf::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    jov::guarded([this, path] { chooseWorkbook(path); })();
}

void Tjov_import_dbf::openIndex(const std::filesystem::path& database) {
    // 3. The last registered issue.
    Sqlite3DS_jov_last_issue.close();
    Sqlite3DS_jov_last_issue.setFileName(database);
    Sqlite3DS_jov_last_issue.setTableName("jov_idx");
    Sqlite3DS_jov_last_issue.setSql(jov::import::lastIssueQuery);
    DBE_jov_last_issue->setDataField(QStringLiteral("last_issue"));
    Sqlite3DS_jov_last_issue.open();
    E_jov_last_issue->setText(DBE_jov_last_issue->text());

    // 4. The staging table must be there before a run of this showing.
    Sqlite3DS_csv_index.close();
    Sqlite3DS_csv_index.setFileName(database);
    Sqlite3DS_csv_index.setTableName("csv_index");
    Sqlite3DS_csv_index.open();
}

void Tjov_import_dbf::Excel2CSV(const QString& path) {
    const std::filesystem::path out = std::filesystem::current_path() / intermediateFile;
    // The conversion truncates and writes the file where it stands: through a link to a device, the
    // device would take the rows.
    if (const std::string reason = jov::notAFileReason(out); !reason.empty())
        throw std::runtime_error("Cannot write the intermediate file \"" + out.string() + "\": it " + reason +
                                 "; remove it or move it away.");
    if (path.isEmpty()) {
        // No workbook: the conversion empties the intermediate file, then refuses the empty name,
        // which is no error here.
        try {
            jov::excelToCsv(std::string(), out);
        } catch (const jov::WorkbookError&) {
        }
        return;
    }
    jov::excelToCsv(jov::dialogPath(path, std::filesystem::current_path()).string(), out);
}

int Tjov_import_dbf::InStr(std::string_view ISTR, std::string_view ISUBSTR, int OCURR) {
    return jov::InStr(ISTR, ISUBSTR, OCURR);
}

void Tjov_import_dbf::Btn_analyzeClick() {
    if (!previewed_ || !indexFailure_.empty())
        throw std::runtime_error(notPreviewedReason());
    jov::import::ImportRunSettings settings;
    settings.log = std::filesystem::current_path() / jov::import::importLogName;
    settings.threshold = E_jov_last_issue->text().toStdString();
    settings.decimalPoint = std::string(jov::xls::localeDecimalPoint());
    settings.now = [] { return jov::timestampNow().toStdString(); };
    const std::filesystem::path database = Sqlite3DS_csv_index.fileName();
    // The run makes the staging table anew on a connection of its own; this showing's dataset on
    // the old one is closed, and the next showing opens it on the new one.
    Sqlite3DS_csv_index.close();
    setMessage({});
    jov::import::ImportAdded added;
    try {
        if (!jov::import::runImport(database, SdfDS_import, settings, &added)) {
            setMessage(QStringLiteral("The import was not started: nothing was done."));
            return;
        }
    } catch (const jov::import::ImportStopped& e) {
        setMessage(QStringLiteral("Nothing was added to the index."));
        // The preview shows the row the run stopped at.
        if (e.row() >= 0 && SdfDS_import.active() && e.row() < SdfDS_import.recordCount()) {
            try {
                SdfDS_import.setRecNo(e.row());
            } catch (const std::exception&) {
            }
        }
        throw;
    } catch (const std::exception&) {
        setMessage(QStringLiteral("Nothing was added to the index."));
        throw;
    }
    // The file told every window that it changed: "Last registered issue" shows the new last issue.
    setMessage(QString::fromStdString(jov::import::addedText(added)));
}

void Tjov_import_dbf::reopenDatasets() {
    // The last registered issue as the file holds it now, the undo's offer, and the summary once,
    // soon after the change's handler has returned, so that the change's end is not held up.
    const std::filesystem::path database = Sqlite3DS_csv_index.fileName();
    if (!database.empty() && indexFailure_.empty()) {
        Sqlite3DS_jov_last_issue.close();
        Sqlite3DS_jov_last_issue.open();
        E_jov_last_issue->setText(DBE_jov_last_issue->text());
    }
    refreshUndo();
    if (previewed_)
        summaryTimer_.start(0);
}

std::string Tjov_import_dbf::predictionState() const {
    // The prediction reads the preview, the threshold and the three tables of the file: a file that
    // no commit has touched since keeps its size and its time of change.
    const std::filesystem::path database = Sqlite3DS_csv_index.fileName();
    struct stat st {};
    const bool known = !database.empty() && ::stat(database.c_str(), &st) == 0;
    struct stat wb {};
    const bool workbookKnown = !FILE2IMPORT.isEmpty() && ::stat(jov::toPath(FILE2IMPORT).c_str(), &wb) == 0;
    return jov::toPath(FILE2IMPORT).string() + "|" +
           (workbookKnown ? std::to_string(wb.st_size) + "|" + std::to_string(wb.st_mtim.tv_sec) + "." +
                                std::to_string(wb.st_mtim.tv_nsec)
                          : std::string("?")) +
           "|" + std::to_string(previewRevision_) + "|" + E_jov_last_issue->text().toStdString() + "|" +
           std::string(jov::xls::localeDecimalPoint()) + "|" + database.string() + "|" +
           (known ? std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec)
                  : std::string("?"));
}

void Tjov_import_dbf::refreshSummary() {
    summaryTimer_.stop();
    if (!previewed_ || !indexFailure_.empty()) {
        L_run_summary->clear();
        return;
    }
    const std::string state = predictionState();
    if (state != predictedState_) {
        try {
            ++predictionRuns_;
            auto p = std::make_shared<jov::import::Prediction>(jov::import::predictImport(
                Sqlite3DS_csv_index.fileName(), SdfDS_import, E_jov_last_issue->text().toStdString(),
                std::string(jov::xls::localeDecimalPoint()), nameMatcher_));
            predictedSummary_ = jov::import::summaryText(*p, SdfDS_import);
            predicted_ = std::move(p);
            predictedState_ = state;
        } catch (const std::exception& e) {
            predicted_.reset();
            predictedState_.clear();
            predictedSummary_ = std::string("What the run will add cannot be told: ") + e.what();
        }
    }
    prediction_ = predicted_;
    L_run_summary->setText(QString::fromStdString(predictedSummary_));
    DBG_jov_idx_import->gridModel()->marksChanged();
    refreshNames();
}

void Tjov_import_dbf::setNameMatcher(jov::import::NameMatcher matcher) {
    nameMatcher_ = std::move(matcher);
    // The marks of the last prediction were found by the rules it had.
    predictedState_.clear();
}

void Tjov_import_dbf::refreshNames() {
    if (!namesModel_)
        return;
    namesModel_->setPrediction(prediction_);
    enableUseExistingName();
}

void Tjov_import_dbf::enableUseExistingName() {
    const jov::import::NewName* n = namesModel_->name(LV_new_names->currentIndex().row());
    Btn_use_existing_name->setEnabled(previewed_ && n && n->tier > 0);
}

void Tjov_import_dbf::Btn_use_existing_nameClick() {
    bool subject = false;
    const jov::import::NewName* chosen = namesModel_->name(LV_new_names->currentIndex().row(), &subject);
    if (!previewed_ || !chosen || chosen->tier <= 0)
        throw std::runtime_error("Choose a new name marked with the name of the file that it looks like first.");
    // The prediction goes with the edits below: what is used is copied first.
    const std::string name = chosen->name, existing = chosen->existing;
    const int field = subject ? jov::import::Subject : jov::import::Author;
    // The edit in progress is settled first, as a move would settle it; then each row of the name
    // takes the name of the file, edited and posted as the navigator edits a row.
    SdfDS_import.settleEdit();
    const int current = SdfDS_import.recNo();
    int changed = 0;
    for (int row = 0; row < SdfDS_import.recordCount(); ++row) {
        if (jov::import::trimmedText(SdfDS_import.text(row, field)) != name)
            continue;
        SdfDS_import.setRecNo(row);
        SdfDS_import.edit();
        SdfDS_import.setText(field, existing);
        SdfDS_import.post();
        ++changed;
    }
    if (current >= 0 && current < SdfDS_import.recordCount())
        SdfDS_import.setRecNo(current);
    setMessage(QString::fromStdString("\"" + jov::visibleText(name) + "\" is now \"" + jov::visibleText(existing) +
                                      "\" in " + jov::import::counted(changed, "row", "rows") + " of the preview."));
    refreshSummary();
}

void Tjov_import_dbf::refreshUndo() {
    const std::filesystem::path database = Sqlite3DS_csv_index.fileName();
    Btn_undo_import->setEnabled(!database.empty() && jov::import::undoableImport(database).has_value());
}

void Tjov_import_dbf::Btn_undo_importClick() {
    const std::filesystem::path database = Sqlite3DS_csv_index.fileName();
    const std::optional<jov::import::ImportRecord> record =
        database.empty() ? std::nullopt : jov::import::undoableImport(database);
    if (!record) {
        refreshUndo();
        throw std::runtime_error("There is no import to undo: the last one was undone already, or the file holds no "
                                 "record of one.");
    }
    if (!jov::Desktop::current().confirm(QString::fromStdString(jov::import::undoQuestion(*record))))
        return;
    // An author edited in the authors window is compared as the file will hold it: the pending
    // changes are written first, by the change's first step.
    setMessage({});
    std::optional<jov::import::ImportRecord> undone;
    try {
        undone =
            jov::import::undoImport(database, *record, std::filesystem::current_path() / jov::import::importLogName);
    } catch (const std::exception&) {
        setMessage(QStringLiteral("Nothing was removed from the index."));
        throw;
    }
    if (undone)
        setMessage(QString::fromStdString("Removed " +
                                          jov::import::counted(undone->lines, "index line", "index lines") + ", " +
                                          jov::import::counted(undone->authors, "author", "authors") + ", " +
                                          jov::import::counted(undone->subjects, "subject", "subjects") +
                                          " of the import of " + jov::import::shownTime(undone->time) + "."));
}

void Tjov_import_dbf::Btn_CloseClick() {
    hide();
}

void Tjov_import_dbf::closeDatasets() {
    SdfDS_import.close();
    Sqlite3DS_jov_last_issue.close();
    Sqlite3DS_csv_index.close();
}
