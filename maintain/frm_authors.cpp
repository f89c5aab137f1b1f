#include "maintain/frm_authors.h"

#include "db/db_path.h"
#include "shell/desktop.h"

#include <QPushButton>

Tauthors::Tauthors(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("authors"), mainWindow) {
    setWindowTitle(QStringLiteral("Authors  (maintenance)"));
    setFixedSize(815, 315);

    Sqlite3DS_authors.setTableName("authors");
    Sqlite3DS_authors.setKeyField("pk_authors");
    Sqlite3DS_authors.setAutoKey(true);
    Sqlite3DS_authors.setSaveOnClose(true);

    Btn_Close = makeCloseButton(104, 33, [this] { Btn_CloseClick(); });
}

Tauthors::~Tauthors() = default;

void Tauthors::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
    Sqlite3DS_authors.close();
    Sqlite3DS_authors.setFileName(jov::databasePath());
    Sqlite3DS_authors.setTableName("authors");
    Sqlite3DS_authors.open();
}

void Tauthors::FormShow() {
    const QRect main = jov::mainWindowBounds();
    placeAt(jov::half(main.width()) - jov::half(width()) + 50, main.y() + 50);
    setFixedSize(815, 275);
    Btn_Close->move(jov::half(width()) - jov::half(Btn_Close->width()), height() - 50);
    LoadDefaultValues();
}

void Tauthors::closeDatasets() {
    jov::closeDatasetAtEnd(Sqlite3DS_authors);
}

void Tauthors::Btn_CloseClick() {
    hide();
}
