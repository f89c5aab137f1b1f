#include "shell/control_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace jov {

QFont designFont() {
    return QApplication::font();
}

Scale Scale::forFont(const QFont& font) {
    const double design = QFontMetricsF(designFont()).height();
    const double height = QFontMetricsF(font).height();
    return Scale(design > 0 && height > design ? height / design : 1.0);
}

Scale Scale::of(const QWidget& widget) {
    return forFont(widget.font());
}

int Scale::operator()(int design) const {
    return factor_ == 1.0 ? design : static_cast<int>(std::lround(design * factor_));
}

QSize Scale::operator()(QSize design) const {
    return {(*this)(design.width()), (*this)(design.height())};
}

QRect Scale::operator()(const QRect& design) const {
    if (factor_ == 1.0)
        return design;
    // Scaling the edges rather than the sizes keeps controls that touch in the design touching.
    const int left = (*this)(design.left());
    const int top = (*this)(design.top());
    return {left, top, (*this)(design.left() + design.width()) - left, (*this)(design.top() + design.height()) - top};
}

namespace {

// A memo placed for one line: shorter than two lines of its font.
bool placedForOneLine(const QPlainTextEdit& memo) {
    return memo.height() < 2 * QFontMetrics(memo.font()).lineSpacing() + 2 * memo.frameWidth();
}

// The document margin of a memo placed for one line. The default of 4 pixels leaves a 25-pixel memo
// at the design font no pixel to spare before its scroll arrows show.
constexpr qreal oneLineMargin = 2;

// The width a label's or button's caption needs at its font, or 0 for a control that is not fitted.
int textWidth(const QWidget& w) {
    if (auto* label = qobject_cast<const QLabel*>(&w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return 0;
        return label->sizeHint().width();
    }
    if (auto* button = qobject_cast<const QPushButton*>(&w)) {
        if (button->text().isEmpty())
            return 0;
        // The style's own least width for a push button is left out: a button narrower than it in
        // the design keeps its width when its text fits.
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        const QStyle* style = button->style();
        return QFontMetrics(button->font()).horizontalAdvance(text) + style->pixelMetric(QStyle::PM_ButtonMargin) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(&w))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    return 0;
}

bool sharesRows(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

int oneLineHeight(const QWidget& control) {
    if (qobject_cast<const QLineEdit*>(&control))
        return control.minimumSizeHint().height();
    if (auto* box = qobject_cast<const QComboBox*>(&control)) {
        // The box's own hint measures the text of every entry for its width, which a lookup of
        // 20,000 names makes slow; the height is a line of the font and the style's frame, as the
        // box computes it for entries without icons (the program's have none).
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.subControls = QStyle::SC_All;
        option.iconSize = box->iconSize();
        const QFontMetrics metrics = box->fontMetrics();
        const QSize text(7 * metrics.horizontalAdvance(QLatin1Char('x')),
                         std::max(static_cast<int>(std::ceil(QFontMetricsF(metrics).height())), 14) + 2);
        return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).height();
    }
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(&control)) {
        // The editor lays a line out at its whole-pixel height, leading included, and shows its
        // vertical scroll bar once the whole number of pixels of the line and the margin above it
        // no longer fits above the margin below and one pixel more.
        QTextLayout layout(QStringLiteral("Ag"), memo->font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLeadingIncluded(true);
        layout.endLayout();
        const qreal margin = memo->document()->documentMargin();
        const QMargins m = memo->contentsMargins();
        return static_cast<int>(std::ceil(static_cast<int>(line.height() + margin) + margin + 1)) + m.top() +
               m.bottom();
    }
    return 0;
}

QSize fitToText(QWidget& content, QSize clientSize) {
    std::vector<QWidget*> shown;
    for (QWidget* w : content.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow())
            shown.push_back(w);
    std::stable_sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });

    // Each control's right and bottom margin as placed, kept when controls grow.
    struct Margins {
        QWidget* w;
        int right;
        int bottom;
    };
    std::vector<Margins> margins;
    for (QWidget* w : shown)
        margins.push_back(
            {w, clientSize.width() - (w->x() + w->width()), clientSize.height() - (w->y() + w->height())});

    for (std::size_t i = 0; i < shown.size(); ++i) {
        QWidget* w = shown[i];
        const int need = textWidth(*w);
        if (need > w->width()) {
            const QRect before = w->geometry();
            const int grow = need - before.width();
            w->resize(need, before.height());
            for (std::size_t j = 0; j < shown.size(); ++j) {
                QWidget* r = shown[j];
                if (r != w && r->x() >= before.x() + before.width() && sharesRows(before, r->geometry()))
                    r->move(r->x() + grow, r->y());
            }
        }
        auto* memo = qobject_cast<QPlainTextEdit*>(w);
        const bool oneLine = !memo || placedForOneLine(*memo);
        if (memo && oneLine)
            memo->document()->setDocumentMargin(oneLineMargin);
        const int line = oneLineHeight(*w);
        if (oneLine && line > w->height())
            w->resize(w->width(), line);
    }

    QSize size = clientSize;
    for (const Margins& m : margins) {
        if (m.right >= 0)
            size.setWidth(std::max(size.width(), m.w->x() + m.w->width() + m.right));
        if (m.bottom >= 0)
            size.setHeight(std::max(size.height(), m.w->y() + m.w->height() + m.bottom));
    }
    return size;
}

void placeControls(QWidget& content, const ControlTable& table) {
    const Scale scale = Scale::of(content);
    for (const ControlSpec& c : table) {
        if (c.place.isNull())
            continue;
        if (auto* w = content.findChild<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly))
            w->setGeometry(scale(c.place));
    }
}

QSize layOut(QWidget& content, const ControlTable& table, QSize designClient) {
    placeControls(content, table);
    return fitToText(content, Scale::of(content)(designClient));
}

} // namespace jov
