/*
 * Lays out child items in left-to-right lines that wrap at the available width. One routine,
 * arrange, both measures and places: heightForWidth calls it to learn the height and setGeometry
 * calls it to move the items, so the two agree on where lines break. Items that report themselves
 * empty, such as hidden widgets, take no room in any of the calculations.
 */
#include "shell/flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace jov {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}

FlowLayout::~FlowLayout() {
    // The layout owns its items. takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::spacing() const {
    if (spacing_ >= 0)
        return spacing_;
    // The style's spacing between push buttons, as a box layout of them would have it; a style that
    // leaves it to the layout gives its general spacing.
    const QWidget* w = parentWidget();
    if (!w)
        return 6;
    const int between = w->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    if (between >= 0)
        return between;
    // A style may answer with a negative number here too; the gap is held at 0 or more so that
    // items cannot overlap.
    return std::max(0, w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
}

int FlowLayout::heightForWidth(int width) const {
    // The height of 0 does no harm, since arrange reads only the left, top and right edges of the
    // area.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // The gap is added only between items: widths 80 and 60 with a gap of 6 give 146.
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // The first item of a line stays there even when it is wider than the area, so no blank
        // line comes before it. With a width of 200, a gap of 6 and items 90 wide, the second ends
        // at 186 and stays; the third would end at 282 and wraps.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // y started below the top margin, so the result counts both margins.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace jov
