#include "app/startup.h"

#include "app/first_start.h"
#include "app/frm_jov_about.h"
#include "app/frm_jov_menu.h"
#include "app/import_name_rules.h"
#include "app/jov_application.h"
#include "app/test_run.h"
#include "db/db_path.h"
#include "import/frm_jov_import_dbf.h"
#include "import/import_run.h"
#include "maintain/duplicates.h"
#include "maintain/frm_authors.h"
#include "maintain/frm_check.h"
#include "maintain/frm_duplicates.h"
#include "maintain/frm_jov_idx.h"
#include "maintain/frm_subjects.h"
#include "query/frm_find.h"
#include "query/frm_v_jov_idx_query_g.h"
#include "query/result_output.h"
#include "shell/desktop.h"
#include "shell/file_change.h"
#include "shell/paths.h"
#include "shell/pending_writes.h"
#include "shell/rows_output.h"
#include "shell/window_links.h"

#include <QIcon>

#include <filesystem>
#include <functional>
#include <optional>

namespace jov {

template <class W, class... Args>
W* Windows::createWith(const std::function<void(W&)>& beforeCreation, Args&&... args) {
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    W* w = window.get();
    windows_.push_back(std::move(window));
    if (beforeCreation)
        beforeCreation(*w);
    guarded([w] { w->FormCreate(); })();
    return w;
}

template <class W, class... Args> W* Windows::create(Args&&... args) {
    return createWith<W>({}, std::forward<Args>(args)...);
}

Windows::Windows() {
    // The two large readings of the windows' creation, the index entry window's lines and the query
    // window's whole view, begin now, each on a thread and a connection of its own. Each window takes
    // its rows at its turn, when it opens its dataset in its creation step, so that the order of the
    // windows, of their opens and of their messages stays as it is; a reading that failed, or whose
    // rows the file no longer holds, leaves the open to read the file itself. The view's rows are
    // also the number that the index entry window's count starts with.
    const std::filesystem::path db = databasePath();
    auto lines =
        std::make_shared<TableDataset::ReadAhead>(db, TableDataset::tableStatement("jov_idx"), "Sqlite3DS_jov_idx");
    auto view =
        std::make_shared<TableDataset::ReadAhead>(db, Tv_jov_idx_query_g::wholeViewStatement, "Sqlite3DS_v_jov_idx");

    JOV_menu = create<TJOV_menu>();
    setMainWindow(JOV_menu);
    authors = create<Tauthors>(JOV_menu);
    subjects = create<Tsubjects>(JOV_menu);
    jov_idx = createWith<Tjov_idx>(
        [&](Tjov_idx& w) {
            w.Sqlite3DS_jov_idx.useReadAhead(lines);
            w.wholeView = view;
        },
        JOV_menu);
    jov_about = create<Tjov_about>();
    jov_import_dbf = create<Tjov_import_dbf>(JOV_menu);
    // The import marks each new author or subject that the rules of duplicates join with a name of
    // the file.
    jov_import_dbf->setNameMatcher(importNameRules());
    v_jov_idx_query_g = createWith<Tv_jov_idx_query_g>(
        [&](Tv_jov_idx_query_g& w) { w.Sqlite3DS_v_jov_idx.useReadAhead(view); }, JOV_menu);
    duplicates = create<Tduplicates>(JOV_menu);
    // Rows that a creation step did not take (it stopped before its open) go now, not at a later open.
    jov_idx->Sqlite3DS_jov_idx.useReadAhead(nullptr);
    jov_idx->wholeView.reset();
    v_jov_idx_query_g->Sqlite3DS_v_jov_idx.useReadAhead(nullptr);
    authors->duplicates = duplicates;
    subjects->duplicates = duplicates;
    find = create<Tfind>(JOV_menu);
    check = create<Tcheck>(JOV_menu);
    setShowRows([this](const RowsToShow& rows) {
        using By = RowsToShow::By;
        switch (rows.by) {
        case By::AuthorKey:
            return authors->showRow(rows.value);
        case By::SubjectKey:
            return subjects->showRow(rows.value);
        case By::LineKey:
            return jov_idx->showLines("pk_jov_idx", rows.value);
        case By::LineNumber:
            return jov_idx->showLines("line", rows.value);
        case By::Author:
            return jov_idx->showLines("cod_author", rows.value);
        case By::Subject:
            return jov_idx->showLines("cod_subject", rows.value);
        }
    });

    JOV_menu->authors = authors;
    JOV_menu->subjects = subjects;
    JOV_menu->jov_idx = jov_idx;
    JOV_menu->jov_about = jov_about;
    JOV_menu->jov_import_dbf = jov_import_dbf;
    JOV_menu->v_jov_idx_query_g = v_jov_idx_query_g;
    JOV_menu->find = find;
    JOV_menu->check = check;
    // The check window exports and prints its findings as the query window does its result.
    setRowsOutput(query::exportWithDialog, query::printWithDialog);
    JOV_menu->onClosing = [this] { return endProgram(); };
}

Windows::~Windows() {
    JOV_menu->onClosing = nullptr;
    setShowRows(nullptr);
    setRowsOutput(nullptr, nullptr);
    while (!windows_.empty())
        windows_.pop_back();
}

bool Windows::endProgram() {
    if (datasetsClosed_)
        return true;
    const PendingAnswer answer = writePendingFirst(
        "The program ends once they are written. Retry the writes, cancel the end and go back to the program with "
        "every window as it was, or end the program and lose them?",
        true);
    if (answer == PendingAnswer::Cancelled)
        return false;
    if (answer == PendingAnswer::Lost)
        dropAllPendingChanges();
    closeDatasets();
    return true;
}

void Windows::closeDatasets() {
    if (datasetsClosed_)
        return;
    datasetsClosed_ = true;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        TaskWindow* w = it->get();
        guarded([w] { w->closeDatasets(); })();
        // From now on the windows really close, so that the program can end.
        w->allowClose();
    }
}

int JOV_indexes(int& argc, char** argv) {
    // The name the system shows for the running program, set before the application object. It is
    // the application name rather than the display name: the window system appends a display name
    // to every window's title bar, and the captions are to read exactly as the windows set them.
    QApplication::setApplicationName(QStringLiteral("Jovabench index"));
    // The desktop ties the windows to their launcher, org.jovabench.index.desktop, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.jovabench.index"));
    JovApplication app(argc, argv);
    // The main window's closing ends the program, whatever other window is still on screen.
    app.setQuitOnLastWindowClosed(false);

    // The folder is settled before any window opens its datasets there.
    const std::unique_ptr<TestRun> testRun = TestRun::fromEnvironment();
    const std::optional<std::filesystem::path> folder =
        startFolder(std::vector<std::filesystem::path>(argv + 1, argv + argc));
    if (!folder)
        return 0;
    std::error_code ec;
    std::filesystem::current_path(*folder, ec);
    if (ec) {
        Desktop::current().message(QStringLiteral("The program cannot work in ") + toQString(*folder) +
                                   QStringLiteral(": ") + QString::fromStdString(ec.message()) + QStringLiteral("."));
        return 1;
    }

    Windows windows;
    windows.JOV_menu->showFolder(*folder);
    app.setWindowIcon(windows.JOV_menu->windowIcon());
    QObject::connect(windows.JOV_menu, &TJOV_menu::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Should the session end the program some other way, the datasets are still closed first.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&windows] { windows.closeDatasets(); });

    windows.JOV_menu->showAtStart();
    // A change to the whole file that the last run of the program left without its "done" is told
    // once, and marked in its log as in the file or not.
    const std::filesystem::path here = std::filesystem::current_path();
    if (const std::string unfinished =
            settleUnfinishedChanges(databasePath(), {here / maintain::mergeLogName, here / import::importLogName});
        !unfinished.empty())
        Desktop::current().message(QString::fromStdString(unfinished));
    if (testRun)
        testRun->endWhenIdle(windows.JOV_menu);
    const int result = app.exec();
    return result;
}

} // namespace jov
