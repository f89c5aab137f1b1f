#include "shell/message_box.h"

#include "shell/window_font.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QStringList>
#include <QStyle>

#include <algorithm>

namespace jov {

namespace {
const QString ellipsis = QStringLiteral("...");

// A line cut to at most n characters, at the last blank of its final quarter where there is one.
QString cut(const QString& line, int n) {
    if (line.size() <= n)
        return line;
    qsizetype at = line.lastIndexOf(QLatin1Char(' '), n);
    if (at < n - n / 4)
        at = n;
    return line.left(at) + ellipsis;
}
} // namespace

BoxText fitForBox(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList shown;
    int length = 0;
    bool shortened = false;
    for (const QString& line : lines) {
        if (shown.size() == boxMaxLines || length >= boxMaxLength) {
            shortened = true;
            break;
        }
        const int room = std::min(boxMaxLineLength, boxMaxLength - length);
        QString part = cut(line, room);
        shortened = shortened || part.size() != line.size();
        length += static_cast<int>(part.size());
        shown << part;
        if (part.size() != line.size())
            break; // what follows a cut line would read as its continuation
    }
    if (shown.size() < lines.size())
        shortened = true;
    if (!shortened)
        return {text, QString()};
    if (!shown.isEmpty() && !shown.back().endsWith(ellipsis))
        shown << ellipsis;
    shown << QString() << QStringLiteral("(The whole text is in the details.)");
    return {shown.join(QLatin1Char('\n')), text};
}

std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent) {
    const BoxText fitted = fitForBox(text);
    auto box = std::make_unique<QMessageBox>(icon, title, fitted.shown, buttons, parent);
    // Plain text: a statement's "<" is not markup.
    box->setTextFormat(Qt::PlainText);
    box->setFont(dialogFont());
    if (!fitted.details.isEmpty())
        box->setDetailedText(fitted.details);
    return box;
}

void fitButtonsOnScreen(QMessageBox& box, int availableWidth) {
    auto* row = box.findChild<QDialogButtonBox*>();
    if (!row || availableWidth <= 0)
        return;
    const int spacing = box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    const int margins = 2 * box.style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    int width = margins;
    for (QAbstractButton* b : box.buttons())
        width += b->sizeHint().width() + std::max(spacing, 6);
    // The box grows no wider than Qt lets a message box grow: the whole of a small screen, and on a
    // larger one 480 pixels less than the screen, 1,000 at most.
    const int widest = availableWidth <= 1024 ? availableWidth : std::min(availableWidth - 480, 1000);
    if (width > widest)
        row->setOrientation(Qt::Vertical);
}

} // namespace jov
