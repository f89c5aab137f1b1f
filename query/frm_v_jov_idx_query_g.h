#pragma once
// The query window: searches the article index by example.

#include "db/ui/task_window.h"

class QPushButton;

class Tv_jov_idx_query_g : public jov::TaskWindow {
    Q_OBJECT
public:
    explicit Tv_jov_idx_query_g(QWidget* mainWindow);
    ~Tv_jov_idx_query_g() override;

    void Btn_CloseClick();

    QPushButton* Btn_Close = nullptr;
};
