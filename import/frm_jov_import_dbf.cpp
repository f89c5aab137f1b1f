#include "import/frm_jov_import_dbf.h"

#include "db/db_path.h"
#include "db/instr.h"
#include "dbui/data_source.h"
#include "dbui/db_edit.h"
#include "dbui/db_grid.h"
#include "dbui/db_navigator.h"
#include "import/import_run.h"
#include "import/import_statements.h"
#include "import/xls/excel2csv.h"
#include "import/xls/number_format.h"
#include "shell/desktop.h"
#include "shell/paths.h"
#include "shell/pending_writes.h"
#include "shell/timestamp.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {
// The preview grid and its navigator as the form lays them out; the lower controls are placed
// from them on every showing.
constexpr int gridLeft = 20;
constexpr int gridTop = 50;
constexpr int navigatorWidth = 305;
constexpr int navigatorHeight = 33;
constexpr int editHeight = 28;

const char* const intermediateFile = "fromExcel_JOV2CSV.csv";
const char* const importLog = "ins_xls_JOV_idx.log";

constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
} // namespace

bool Tjov_import_dbf::OpenDialog::execute(QWidget* parent) {
    fileName = jov::Desktop::current().openFileName(parent, QString(), initialFileName, QString());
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

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    L_jov_last_issue = named(new QLabel(QStringLiteral("Last registered issue:"), this), "L_jov_last_issue");
    L_jov_last_issue->move(20, 12);
    L_jov_last_issue->adjustSize();
    E_jov_last_issue = named(new QLineEdit(QStringLiteral("E_jov_last_issue"), this), "E_jov_last_issue");
    E_jov_last_issue->setGeometry(175, 9, 80, editHeight);
    DBE_jov_last_issue = named(new jov::DBEdit(this), "DBE_jov_last_issue");
    DBE_jov_last_issue->setDataSource(DS_jov_last_issue);
    DBE_jov_last_issue->hide();
    L_cvs_index_rows = named(new QLabel(QStringLiteral("Rows in the CSV file:"), this), "L_cvs_index_rows");
    L_cvs_index_rows->move(380, 12);
    L_cvs_index_rows->adjustSize();
    E_cvs_index_rows = named(new QLineEdit(QStringLiteral("E_cvs_index_rows"), this), "E_cvs_index_rows");
    E_cvs_index_rows->setGeometry(535, 9, 80, editHeight);

    DBG_jov_idx_import = named(new jov::DBGrid(this), "DBG_jov_idx_import");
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
    DBG_jov_idx_import->setGeometry(gridLeft, gridTop, 600, 400);

    DBN_jov_idx_import = named(new jov::DBNavigator(this), "DBN_jov_idx_import");
    DBN_jov_idx_import->setDataSource(DS_import);
    DBN_jov_idx_import->setGeometry(gridLeft, gridTop + 420, navigatorWidth, navigatorHeight);

    Btn_analyze = named(new QPushButton(QStringLiteral("Start &Import"), this), "Btn_analyze");
    Btn_analyze->resize(110, 33);
    connect(Btn_analyze, &QPushButton::clicked, this, jov::guarded([this] { Btn_analyzeClick(); }));

    Btn_Close = makeCloseButton(71, 33, [this] { Btn_CloseClick(); });
    setPreviewed(false);

    QWidget* order[] = {E_jov_last_issue,   E_cvs_index_rows, DBG_jov_idx_import,
                        DBN_jov_idx_import, Btn_analyze,      Btn_Close};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    fitControlsToFont();
}

Tjov_import_dbf::~Tjov_import_dbf() {
    // The controls go before the datasets they watch.
    DS_import->setDataset(nullptr);
    DS_jov_last_issue->setDataset(nullptr);
    DS_csv_index->setDataset(nullptr);
}

void Tjov_import_dbf::changeEvent(QEvent* event) {
    jov::TaskWindow::changeEvent(event);
    // The main window's font reaches this window while it is being built, before its controls are.
    if (event->type() == QEvent::FontChange && Btn_Close)
        fitControlsToFont();
    // The title bar offers no maximise, but a window system may still maximise on a double click:
    // the window goes back to the size its showing set.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        resize(minimumSize());
    }
}

void Tjov_import_dbf::fitControlsToFont() {
    L_jov_last_issue->adjustSize();
    L_cvs_index_rows->adjustSize();
    const int height = std::max(editHeight, E_jov_last_issue->sizeHint().height());
    E_jov_last_issue->setGeometry(std::max(175, L_jov_last_issue->geometry().right() + 8), 9, 80, height);
    L_cvs_index_rows->move(std::max(380, E_jov_last_issue->geometry().right() + 24), 12);
    E_cvs_index_rows->setGeometry(std::max(535, L_cvs_index_rows->geometry().right() + 8), 9, 80, height);
    // The text's own width with a margin: a push button's size hint has a minimum of its own.
    auto textWidth = [](const QPushButton* b) {
        return b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + 20;
    };
    Btn_analyze->resize(std::max(110, textWidth(Btn_analyze)), Btn_analyze->height());
    Btn_Close->resize(std::max(71, textWidth(Btn_Close)), Btn_Close->height());
    const QRect nav = DBN_jov_idx_import->geometry();
    Btn_analyze->move(nav.x() + nav.width() + 140, Btn_analyze->y());
    Btn_Close->move(std::max(nav.x() + nav.width() + 300, Btn_analyze->geometry().right() + 24), Btn_Close->y());
}

void Tjov_import_dbf::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
}

void Tjov_import_dbf::setPreviewed(bool previewed) {
    previewed_ = previewed;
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
    const std::filesystem::path aside = jov::import::setUnfinishedLogAside(dir / importLog);
    if (!aside.empty() && !unfinishedTold_)
        unfinishedLog_ = aside;

    // 2. The window and its lower controls; the user cannot resize the window, so that the controls
    // keep the places computed for its size.
    const QRect main = jov::mainWindowBounds();
    setFixedSize(main.width() - 40, 650);
    placeAt(main.x() + 20, main.y() + 30);
    DBG_jov_idx_import->setGeometry(gridLeft, gridTop, width() - 40, height() - 150);
    const QRect grid = DBG_jov_idx_import->geometry();
    DBN_jov_idx_import->setGeometry(grid.x(), grid.y() + grid.height() + 20, DBN_jov_idx_import->width(),
                                    DBN_jov_idx_import->height());
    const QRect nav = DBN_jov_idx_import->geometry();
    Btn_analyze->setGeometry(nav.x() + nav.width() + 140, nav.y(), Btn_analyze->width(), nav.height());
    Btn_Close->setGeometry(std::max(nav.x() + nav.width() + 300, Btn_analyze->geometry().right() + 24), nav.y(),
                           Btn_Close->width(), nav.height());

    try {
        openIndex(database);
    } catch (const std::exception& e) {
        indexFailure_ = e.what();
        setPreviewed(false);
        throw;
    }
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

    // 8. The lines of the file, its title line included.
    E_cvs_index_rows->setText(QString::number(SdfDS_import.recordCount() + 1));
    setPreviewed(true);

    // 9.
    LoadDefaultValues();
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
    jov::excelToCsv(jov::toPath(path).string(), out);
}

int Tjov_import_dbf::InStr(std::string_view ISTR, std::string_view ISUBSTR, int OCURR) {
    return jov::InStr(ISTR, ISUBSTR, OCURR);
}

void Tjov_import_dbf::Btn_analyzeClick() {
    if (!previewed_)
        throw std::runtime_error(notPreviewedReason());
    // A new author pending in the authors window already holds its key, which the index window may
    // use; the new authors of the run take keys from the file. So the pending changes go first.
    const std::vector<jov::UnwrittenChanges> left = jov::writeAllPendingChanges();
    if (!left.empty()) {
        std::string text = "The import did not start: the changes pending in other windows must be written first, "
                           "and some could not be.";
        // The whole reason, not only its first line: the import waits until each of these is mended.
        for (const auto& u : left)
            text += "\n" + u.dataset + ": " + jov::changeCount(u.count) + " not written: " + u.reason;
        throw std::runtime_error(text);
    }

    jov::import::ImportRunSettings settings;
    settings.log = std::filesystem::current_path() / importLog;
    settings.threshold = E_jov_last_issue->text().toStdString();
    settings.decimalPoint = std::string(jov::xls::localeDecimalPoint());
    settings.now = [] { return jov::timestampNow().toStdString(); };
    try {
        jov::import::runImport(Sqlite3DS_csv_index, SdfDS_import, settings);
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

void Tjov_import_dbf::Btn_CloseClick() {
    hide();
}

void Tjov_import_dbf::closeDatasets() {
    SdfDS_import.close();
    Sqlite3DS_jov_last_issue.close();
    Sqlite3DS_csv_index.close();
}
