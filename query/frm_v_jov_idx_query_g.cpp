#include "query/frm_v_jov_idx_query_g.h"

#include "db/ui/desktop.h"

#include <QPushButton>

Tv_jov_idx_query_g::Tv_jov_idx_query_g(QWidget* mainWindow) : jov::TaskWindow("v_jov_idx_query_g", mainWindow) {
    setWindowTitle("Query the JOV Index");
    resize(880, 520);
    Btn_Close = new QPushButton("&Close", this);
    Btn_Close->setObjectName("Btn_Close");
    Btn_Close->setToolTip("Hide this form");
    Btn_Close->setGeometry(388, 458, 104, 33);
    connect(Btn_Close, &QPushButton::clicked, this, jov::guarded([this] { Btn_CloseClick(); }));
}

Tv_jov_idx_query_g::~Tv_jov_idx_query_g() = default;

void Tv_jov_idx_query_g::Btn_CloseClick() { hide(); }
