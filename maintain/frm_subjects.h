#pragma once
// The subjects window: the twin of the authors window, over the subjects table. Its dataset keeps
// the changes pending and writes them when it closes.

#include "db/table_dataset.h"
#include "shell/task_window.h"

class QPushButton;

class Tsubjects : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tsubjects(QWidget* mainWindow);
    ~Tsubjects() override;

    void FormCreate() override;
    void FormShow() override;
    void closeDatasets() override;

    void Btn_CloseClick();

    jov::TableDataset Sqlite3DS_subjects{"Sqlite3DS_subjects"};

    QPushButton* Btn_Close = nullptr;
};
