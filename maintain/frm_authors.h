#pragma once
// The authors window: maintains the authors table, one row at a time. Its dataset keeps the
// changes pending and writes them when it closes.

#include "db/table_dataset.h"
#include "shell/task_window.h"

class QPushButton;

class Tauthors : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tauthors(QWidget* mainWindow);
    ~Tauthors() override;

    void FormCreate() override;
    void FormShow() override;
    void closeDatasets() override;

    void Btn_CloseClick();

    jov::TableDataset Sqlite3DS_authors{"Sqlite3DS_authors"};

    QPushButton* Btn_Close = nullptr;
};
