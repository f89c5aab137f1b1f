#include "maintain/frm_jov_idx.h"

#include "db/db_path.h"
#include "shell/desktop.h"

#include <QPushButton>

Tjov_idx::Tjov_idx(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("jov_idx"), mainWindow) {
    setWindowTitle(QStringLiteral("JOV index  (maintenance)"));
    setFixedSize(880, 570);

    Sqlite3DS_jov_idx.setTableName("jov_idx");
    Sqlite3DS_jov_idx.setKeyField("pk_jov_idx");
    Sqlite3DS_jov_idx.setAutoKey(true);
    Sqlite3DS_jov_idx_count.setTableName("jov_idx");
    Sqlite3DS_subjects.setTableName("subjects");

    Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });
}

Tjov_idx::~Tjov_idx() = default;

void Tjov_idx::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
    const std::filesystem::path db = jov::databasePath();

    Sqlite3DS_jov_idx.close();
    Sqlite3DS_jov_idx.setFileName(db);
    Sqlite3DS_jov_idx.setTableName("jov_idx");
    Sqlite3DS_jov_idx.open();

    // Until the first query the count is of the view's rows.
    Sqlite3DS_jov_idx_count.close();
    Sqlite3DS_jov_idx_count.setFileName(db);
    Sqlite3DS_jov_idx_count.setSql("Select count(*) as linhas from v_jov_idx");
    Sqlite3DS_jov_idx_count.open();

    Sqlite3DS_subjects.close();
    Sqlite3DS_subjects.setFileName(db);
    Sqlite3DS_subjects.setTableName("subjects");
    Sqlite3DS_subjects.open();
}

void Tjov_idx::FormShow() {
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 20);
    setFixedSize(880, 520);
    Btn_Close->move(jov::half(width()) - jov::half(Btn_Close->width()), height() - 50);
    LoadDefaultValues();
}

void Tjov_idx::closeDatasets() {
    // The index rows are written after every post and delete; closing writes nothing.
    jov::closeDatasetAtEnd(Sqlite3DS_jov_idx);
    jov::closeDatasetAtEnd(Sqlite3DS_jov_idx_count);
    jov::closeDatasetAtEnd(Sqlite3DS_subjects);
}

void Tjov_idx::Btn_CloseClick() {
    hide();
}
