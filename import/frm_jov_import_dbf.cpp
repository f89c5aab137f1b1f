#include "import/frm_jov_import_dbf.h"

#include "shell/desktop.h"

#include <QPushButton>

namespace {
// The preview grid and its navigator as the form lays them out; the lower controls are placed
// from them on every showing.
constexpr int gridLeft = 20;
constexpr int gridTop = 50;
constexpr int navigatorWidth = 305;
constexpr int navigatorHeight = 33;
} // namespace

Tjov_import_dbf::Tjov_import_dbf(QWidget* mainWindow) : jov::TaskWindow(QStringLiteral("jov_import_dbf"), mainWindow) {
    setWindowTitle(QStringLiteral("Import new articles from a CSV file (previously downloaded)"));
    // Until the settings are applied the window takes its font from the main window.
    setAttribute(Qt::WA_WindowPropagation);

    Btn_Close = makeCloseButton(71, 33, [this] { Btn_CloseClick(); });
}

Tjov_import_dbf::~Tjov_import_dbf() = default;

void Tjov_import_dbf::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
}

void Tjov_import_dbf::FormShow() {
    const QRect main = jov::mainWindowBounds();
    placeAt(main.x() + 20, main.y() + 30);
    resize(main.width() - 40, 650);

    const int gridHeight = height() - 150;
    const int navigatorTop = gridTop + gridHeight + 20;
    Btn_Close->setGeometry(gridLeft + navigatorWidth + 300, navigatorTop, Btn_Close->width(), navigatorHeight);

    LoadDefaultValues();
}

void Tjov_import_dbf::Btn_CloseClick() {
    hide();
}
