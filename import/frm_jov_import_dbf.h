#pragma once
// The import window: brings the new articles of the index compiler's workbook into the index.
// It opens nothing when created; everything is read each time it is shown.

#include "shell/task_window.h"

class QPushButton;

class Tjov_import_dbf : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tjov_import_dbf(QWidget* mainWindow);
    ~Tjov_import_dbf() override;

    void FormCreate() override;
    void FormShow() override;

    void Btn_CloseClick();

    QPushButton* Btn_Close = nullptr;
};
