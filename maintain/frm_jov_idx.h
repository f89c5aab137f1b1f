#pragma once
// The index entry window: maintains the rows of the index table, one article per row, with the
// count of the rows that the last query found.

#include "db/table_dataset.h"
#include "shell/task_window.h"

class QPushButton;

class Tjov_idx : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tjov_idx(QWidget* mainWindow);
    ~Tjov_idx() override;

    void FormCreate() override;
    void FormShow() override;
    void closeDatasets() override;

    void Btn_CloseClick();

    jov::TableDataset Sqlite3DS_jov_idx{"Sqlite3DS_jov_idx"};
    jov::TableDataset Sqlite3DS_jov_idx_count{"Sqlite3DS_jov_idx_count"};
    jov::TableDataset Sqlite3DS_subjects{"Sqlite3DS_subjects"};

    QPushButton* Btn_Close = nullptr;
};
