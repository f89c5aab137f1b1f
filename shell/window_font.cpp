#include "shell/window_font.h"
#include "db/visible_text.h"

#include "shell/desktop.h"
#include "shell/font_size.h"
#include "shell/settings.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace jov {

void setWindowFont(QWidget& window, const QFont& font) {
    window.setFont(font);
    for (QWidget* child : window.findChildren<QWidget*>())
        if (child->windowType() == Qt::Popup)
            child->setFont(font);
    // A tooltip is a window of the toolkit's own, at the toolkit's font unless told; it holds the
    // whole text of a cell cut short, which must be as readable as the window.
    QToolTip::setFont(font);
}

bool loadFontSettings(QWidget& window) {
    std::optional<FontSettings> settings;
    try {
        settings = readFontSettings();
    } catch (const std::runtime_error& e) {
        // Nothing of such a file is applied, and the window's show goes on.
        reportError(e);
        return false;
    }
    if (!settings)
        return false;
    const std::string text = settings->fontSize.toStdString();
    const std::string where = " (key FontSize of section Settings in " + settingsFile().string() + ")";
    const FontSize size = parseFontSize(text);
    // A size no one can read would leave no way back to the font dialog: the window keeps the
    // font it has, name and size.
    if (size.status == FontSize::Status::Outside)
        throw std::runtime_error(fontSizeOutsideText("'" + visibleText(text) + "'" + where) +
                                 "; the default font is kept.");
    QFont font = window.font();
    font.setFamily(settings->font);
    setWindowFont(window, font);
    if (size.status == FontSize::Status::NotWhole)
        throw std::runtime_error("'" + visibleText(text) + "' is not a valid integer value" + where);
    font.setPointSize(size.points);
    setWindowFont(window, font);
    return true;
}

QFont dialogFont() {
    QFont font = QApplication::font();
    const std::optional<FontSettings> settings = peekFontSettings();
    if (!settings)
        return font;
    const FontSize size = parseFontSize(settings->fontSize.toStdString());
    if (size.status == FontSize::Status::Outside)
        return font;
    if (!settings->font.isEmpty())
        font.setFamily(settings->font);
    if (size.status == FontSize::Status::Ok)
        font.setPointSize(size.points);
    return font;
}

int pixelsToPoints(int pixels, double dotsPerInch) {
    if (dotsPerInch <= 0)
        dotsPerInch = 96;
    return static_cast<int>(std::lround(pixels * 72.0 / dotsPerInch));
}

int pointSizeOf(const QFont& font) {
    if (font.pointSize() > 0)
        return font.pointSize();
    return pixelsToPoints(font.pixelSize(), Desktop::current().screenDotsPerInch());
}

} // namespace jov
