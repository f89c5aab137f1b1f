#include "import/frm_jov_import_dbf.h"

#include "db/db_path.h"
#include "db/instr.h"
#include "db/log_writer.h"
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
#include "shell/colour_pairs.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/timestamp.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
constexpr int belowGrid = 150; // the window's height less the grid's
constexpr int navigatorGap = 20;
constexpr QSize navigatorSize(305, 33);
constexpr int analyzeOffset = 140;
constexpr QSize analyzeSize(110, 33);
constexpr int closeOffset = 300;
constexpr QSize closeSize(71, 33);
constexpr int undoOffset = 40; // from the Close button's right edge
constexpr QSize undoSize(130, 33);
constexpr int summaryGap = 6;     // below the navigator
constexpr int summaryHeight = 36; // two lines
constexpr int windowHeight = 650;
// The window's size before a showing has read the main window's.
constexpr QSize unshownClient(640, 550);

const char* const intermediateFile = "fromExcel_JOV2CSV.csv";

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
        {"DBG_jov_idx_import", ControlKind::DBGrid, {}, "", "", 2},
        {"DBN_jov_idx_import", ControlKind::DBNavigator, {}, "", "", 3},
        {"Btn_analyze", ControlKind::Button, {}, "Start &Import", "", 4},
        {"Btn_undo_import",
         ControlKind::Button,
         {},
         "&Undo last import",
         "Remove the index lines, authors and subjects that the last import added",
         5},
        {"DBE_jov_last_issue", ControlKind::DBEdit, {}},
        {"L_run_summary", ControlKind::Label, {}},
    };
    return table;
}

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
    OD_import_XLS.filter = QString::fromUtf8("Excel 97–2003 workbooks (*.xls);;All files (*)");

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
    Btn_undo_import->setEnabled(false);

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
        if (!previewed_ || row >= static_cast<int>(prediction_.rows.size()))
            return mark;
        // Each mark's colour is readable against the grid's background, light or dark.
        const QPalette& palette = DBG_jov_idx_import->palette();
        switch (prediction_.rows[static_cast<std::size_t>(row)]) {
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
        mark.hint = QString::fromStdString(jov::import::rowHint(prediction_, row));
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
    L_run_summary->setGeometry(grid.x(), nav.y() + nav.height() + scale(summaryGap), grid.width(),
                               scale(summaryHeight));
    // A caption that still does not fit grows, the controls to its right move along, and the window
    // widens to hold them.
    client = jov::fitToText(*content(), client);
    // The user cannot resize the window, so that the controls keep the places computed for its size.
    setClientSize(client, true);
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
        prediction_ = {};
        L_run_summary->clear();
        DBG_jov_idx_import->gridModel()->marksChanged();
    }
    Btn_analyze->setEnabled(previewed);
    Btn_analyze->setToolTip(previewed ? QStringLiteral("Start the import action")
                                      : QString::fromStdString(notPreviewedReason()));
}

std::string Tjov_import_dbf::notPreviewedReason() const {
    if (!indexFailure_.empty())
        return "The window could not open the index when it was shown, so no import can start: " + indexFailure_ +
               "\nClose the window and show it again once the cause is mended.";
    return importNotReadyHint;
}

void Tjov_import_dbf::FormShow() {
    indexFailure_.clear();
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

    // 5. and 6. The workbook, converted; a cancelled dialog passes an empty path on, which the
    // conversion refuses after emptying the intermediate file, which then holds no rows to count.
    E_cvs_index_rows->clear();
    FILE2IMPORT = OD_import_XLS.execute(this) ? OD_import_XLS.fileName : QString();
    Excel2CSV(FILE2IMPORT);

    // 7. The preview holds the rows just converted.
    SdfDS_import.close();
    SdfDS_import.setFileName(dir / intermediateFile);
    SdfDS_import.open();

    // The preview holds the workbook's rows as converted, without edits: a showing of the same
    // workbook over an unchanged file predicts nothing anew.
    previewRevision_ = 0;

    // 8. The lines of the file, its title line included.
    E_cvs_index_rows->setText(QString::number(SdfDS_import.recordCount() + 1));
    setPreviewed(true);
    refreshSummary();

    // 9. A font of the settings file lays the window out again, at a size of its own.
    const QSize before = size();
    LoadDefaultValues();
    if (size() != before)
        placeFromMainWindow();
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
        // The conversion empties the intermediate file and refuses the empty name with the
        // reader's own terse error; the user is told why nothing was previewed.
        try {
            jov::excelToCsv(std::string(), out);
        } catch (const jov::WorkbookError&) {
            throw std::runtime_error("No workbook was chosen: " + out.string() +
                                     " is left empty and the preview keeps the rows it showed before, which "
                                     "cannot be imported until a workbook is chosen and read.");
        }
        return;
    }
    jov::excelToCsv(jov::dialogPath(path, std::filesystem::current_path()).string(), out);
}

int Tjov_import_dbf::InStr(std::string_view ISTR, std::string_view ISUBSTR, int OCURR) {
    return jov::InStr(ISTR, ISUBSTR, OCURR);
}

void Tjov_import_dbf::Btn_analyzeClick() {
    if (!previewed_)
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
    try {
        jov::import::runImport(database, SdfDS_import, settings);
    } catch (const jov::import::ImportStopped& e) {
        // The preview shows the row the run stopped at.
        if (e.row() >= 0 && SdfDS_import.active() && e.row() < SdfDS_import.recordCount()) {
            try {
                SdfDS_import.setRecNo(e.row());
            } catch (const std::exception&) {
            }
        }
        throw;
    }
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
    if (!previewed_) {
        L_run_summary->clear();
        return;
    }
    const std::string state = predictionState();
    if (state != predictedState_) {
        try {
            ++predictionRuns_;
            predicted_ = jov::import::predictImport(Sqlite3DS_csv_index.fileName(), SdfDS_import,
                                                    E_jov_last_issue->text().toStdString(),
                                                    std::string(jov::xls::localeDecimalPoint()));
            predictedState_ = state;
            predictedSummary_ = jov::import::summaryText(predicted_, SdfDS_import);
        } catch (const std::exception& e) {
            predicted_ = {};
            predictedState_.clear();
            predictedSummary_ = std::string("What the run will add cannot be told: ") + e.what();
        }
    }
    prediction_ = predicted_;
    L_run_summary->setText(QString::fromStdString(predictedSummary_));
    DBG_jov_idx_import->gridModel()->marksChanged();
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
    jov::import::undoImport(database, *record, std::filesystem::current_path() / jov::import::importLogName);
}

void Tjov_import_dbf::Btn_CloseClick() {
    hide();
}

void Tjov_import_dbf::closeDatasets() {
    SdfDS_import.close();
    Sqlite3DS_jov_last_issue.close();
    Sqlite3DS_csv_index.close();
}
