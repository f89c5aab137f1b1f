#include "maintain/frm_subjects.h"

#include "db/db_path.h"
#include "shell/desktop.h"

#include <QPushButton>

Tsubjects::Tsubjects(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("subjects"), mainWindow) {
    setWindowTitle(QStringLiteral("Subjects  (maintenance)"));
    resize(815, 324);

    Sqlite3DS_subjects.setTableName("subjects");
    Sqlite3DS_subjects.setKeyField("pk_subjects");
    Sqlite3DS_subjects.setAutoKey(true);
    Sqlite3DS_subjects.setSaveOnClose(true);

    Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });
}

Tsubjects::~Tsubjects() = default;

void Tsubjects::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
    Sqlite3DS_subjects.close();
    Sqlite3DS_subjects.setFileName(jov::databasePath());
    Sqlite3DS_subjects.setTableName("subjects");
    Sqlite3DS_subjects.open();
}

void Tsubjects::FormShow() {
    const QRect main = jov::mainWindowBounds();
    // The window is sizeable: each showing gives it its size back. The width is set to 850 before
    // the left is taken from it, so the window stands 17 pixels left of centred.
    resize(850, height());
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 20);
    resize(815, 275);
    Btn_Close->move(jov::half(width()) - jov::half(Btn_Close->width()), height() - 50);
    LoadDefaultValues();
}

void Tsubjects::closeDatasets() {
    jov::closeDatasetAtEnd(Sqlite3DS_subjects);
}

void Tsubjects::Btn_CloseClick() {
    hide();
}
