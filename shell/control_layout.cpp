#include "shell/control_layout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <utility>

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

    keepRowsApart(content);

    QSize size = clientSize;
    for (const Margins& m : margins) {
        if (m.right >= 0)
            size.setWidth(std::max(size.width(), m.w->x() + m.w->width() + m.right));
        if (m.bottom >= 0)
            size.setHeight(std::max(size.height(), m.w->y() + m.w->height() + m.bottom));
    }
    return size;
}

void keepRowsApart(QWidget& content) {
    // Scaled, the design's overlaps of a pixel grow with the scale: a control that reaches into the
    // one below it ends a pixel above it, where that leaves it a whole line. The message line stands
    // over the Close button on purpose.
    if (Scale::of(content).factor() <= 1.0)
        return;
    std::vector<QWidget*> shown;
    for (QWidget* w : content.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow() && fitRole(*w) != FitRole::Message)
            shown.push_back(w);
    for (QWidget* w : shown)
        for (QWidget* below : shown) {
            const QRect a = w->geometry();
            const QRect b = below->geometry();
            if (below == w || b.top() <= a.top() || b.top() > a.bottom() || b.left() > a.right() ||
                a.left() > b.right())
                continue;
            const int room = b.top() - a.top() - 1;
            if (room >= std::max(oneLineHeight(*w), 1))
                w->resize(a.width(), room);
        }
}

void placeControls(QWidget& content, const ControlTable& table) {
    // A window fitted into a small screen has its buttons in the bar: every layout places them
    // among the fields first, and fits them again at its end.
    if (ScreenFit* fit = ScreenFit::of(content))
        fit->takeBack();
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

// ---- fitting a window into a screen too small for it

namespace {

const char* const fitRoleProperty = "jovFitRole";

// A control as the window laid it out, and where the fitting puts it.
struct Item {
    QWidget* w;
    QRect from;
    FitRole role;
    QRect to;
};

bool isCaption(const QWidget& w) {
    auto* label = qobject_cast<const QLabel*>(&w);
    return label && !label->wordWrap() && !label->text().isEmpty();
}

// A control whose content is one line of its font: an edit, a drop-down, a memo placed for one
// line, a label of one line.
bool showsOneLine(const QWidget& w) {
    if (qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QComboBox*>(&w))
        return true;
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(&w))
        return placedForOneLine(*memo);
    if (auto* label = qobject_cast<const QLabel*>(&w))
        return !label->wordWrap() && label->pixmap().isNull();
    return false;
}

// The height at which a control of one line shows it whole, no taller than it was laid out.
int compactHeight(const QWidget& w, int laidOut) {
    int need = 0;
    if (qobject_cast<const QPlainTextEdit*>(&w))
        need = oneLineHeight(w);
    else if (qobject_cast<const QLabel*>(&w))
        need = w.sizeHint().height();
    else
        need = std::max(oneLineHeight(w), w.sizeHint().height());
    return std::min(laidOut, std::max(need, 1));
}

// Rows of controls side by side: a control joins the row whose first control its middle lies
// beside, or whose first control's middle lies beside it (a memo taller than its label). Rows in
// order from the top, each from the left.
std::vector<std::vector<Item*>> rowsOf(std::vector<Item>& items) {
    std::vector<Item*> order;
    for (Item& i : items)
        order.push_back(&i);
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) {
        return a->from.top() != b->from.top() ? a->from.top() < b->from.top() : a->from.left() < b->from.left();
    });
    std::vector<std::vector<Item*>> rows;
    for (Item* i : order) {
        if (!rows.empty()) {
            const QRect first = rows.back().front()->from;
            const int middle = i->from.center().y();
            if ((middle >= first.top() && middle <= first.bottom()) ||
                (first.center().y() >= i->from.top() && first.center().y() <= i->from.bottom())) {
                rows.back().push_back(i);
                continue;
            }
        }
        rows.push_back({i});
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(),
                         [](const Item* a, const Item* b) { return a->from.x() < b->from.x(); });
    return rows;
}

// Whether a shown label of parent that wraps its text needs more lines than it has.
bool wrapsShort(const QWidget& parent) {
    for (const QLabel* label : parent.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->isHidden() && label->wordWrap() && label->hasHeightForWidth() &&
            label->heightForWidth(label->width()) > label->height())
            return true;
    return false;
}

int leastWidth(const Item& i) {
    return i.role == FitRole::Wide || i.role == FitRole::Grid ? std::min(i.from.width(), readableWidth(*i.w))
                                                              : i.from.width();
}

} // namespace

FitRole fitRole(const QWidget& control) {
    const QVariant set = control.property(fitRoleProperty);
    if (set.isValid())
        return static_cast<FitRole>(set.toInt());
    if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QRadioButton*>(&control))
        return FitRole::Field;
    if (qobject_cast<const QAbstractButton*>(&control))
        return FitRole::Button;
    if (qobject_cast<const QAbstractItemView*>(&control))
        return FitRole::Grid;
    if (qobject_cast<const QLineEdit*>(&control) || qobject_cast<const QPlainTextEdit*>(&control) ||
        qobject_cast<const QComboBox*>(&control))
        return FitRole::Wide;
    if (auto* label = qobject_cast<const QLabel*>(&control); label && label->wordWrap())
        return FitRole::Wide;
    return FitRole::Field;
}

void setFitRole(QWidget& control, FitRole role) {
    control.setProperty(fitRoleProperty, static_cast<int>(role));
}

int readableWidth(const QWidget& control) {
    const int frame = control.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
    int extra = 2 * frame + 2 * 2;
    if (qobject_cast<const QComboBox*>(&control))
        extra += control.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &control);
    return 30 * QFontMetrics(control.font()).averageCharWidth() + extra;
}

// One way of fitting: the window's width, whether the fields are made one line high and scroll,
// and what it comes to.
struct ScreenFit::Attempt {
    int width = 0;       // the window's client width
    int fieldsWidth = 0; // the fields' area, less a vertical scroll bar
    bool compact = false;
    std::vector<Item> fields;
    std::vector<Item> buttons;
    int barHeight = 0;
    int fieldsHeight = 0;
    int contentWidth = 0;
};

ScreenFit::ScreenFit(QWidget& window, QScrollArea& scroll, std::function<void()> relayout)
    : QObject(&window), window_(window), scroll_(scroll), bar_(new QWidget(&window)), relayout_(std::move(relayout)) {
    setObjectName(QStringLiteral("screenFit"));
    bar_->setObjectName(QStringLiteral("buttonBar"));
    bar_->hide();
}

ScreenFit* ScreenFit::of(const QWidget& content) {
    for (QWidget* w = content.parentWidget(); w; w = w->parentWidget()) {
        if (auto* fit = w->findChild<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly))
            return fit->scroll_.widget() == &content ? fit : nullptr;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void ScreenFit::takeBack() {
    if (inBar_.empty())
        return;
    QWidget* content = scroll_.widget();
    QWidget* focus = window_.focusWidget();
    arranging_ = true;
    for (const auto& [key, held] : inBar_) {
        QWidget* w = held.control;
        if (!w)
            continue;
        const bool hidden = w->isHidden();
        w->setParent(content);
        if (!hidden)
            w->show();
    }
    inBar_.clear();
    arranging_ = false;
    if (focus && focus->isVisible() && !focus->hasFocus() && window_.isActiveWindow())
        focus->setFocus(Qt::OtherFocusReason);
    // A layout that does not end with fit() is fitted just after it.
    if (fitted_)
        postRelayout();
}

void ScreenFit::watch(QWidget* w) {
    w->installEventFilter(this);
}

void ScreenFit::postRelayout() {
    if (pending_)
        return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
}

bool ScreenFit::event(QEvent* event) {
    if (event->type() == QEvent::User) {
        if (std::exchange(pending_, false) && relayout_)
            relayout_();
        return true;
    }
    return QObject::event(event);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (arranging_ || !fitted_)
        return false;
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A control shown or hidden by a change of mode or view: the fields and the bar follow.
        if (watched != scroll_.widget() && watched != bar_)
            postRelayout();
        break;
    case QEvent::LayoutRequest:
        // A label of the fields or the bar whose text changed: one that wraps gets the lines it now
        // needs.
        if ((watched == scroll_.widget() || watched == bar_) && wrapsShort(*static_cast<QWidget*>(watched)))
            postRelayout();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The window's own arithmetic does not move what the bar holds.
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            const auto it = inBar_.find(w);
            if (it != inBar_.end() && w->geometry() != it->second.place) {
                arranging_ = true;
                w->setGeometry(it->second.place);
                arranging_ = false;
            }
        }
        break;
    default:
        break;
    }
    return false;
}

bool ScreenFit::tryFit(Attempt& a, int roomHeight) {
    const Scale scale = Scale::of(window_);
    const int fieldsLeft = [&] {
        int left = INT_MAX;
        for (const Item& i : a.fields)
            left = std::min(left, i.from.x());
        return left == INT_MAX ? scale(8) : left;
    }();
    const int margin = std::clamp(fieldsLeft, scale(4), scale(20));

    // The bar: the message line, then the buttons in reading order, line after line, all one height.
    {
        std::vector<Item> order = a.buttons;
        std::vector<Item*> reading;
        for (auto& row : rowsOf(order))
            reading.insert(reading.end(), row.begin(), row.end());
        const int pad = scale(4);
        const int gap = scale(6);
        int buttonHeight = 0;
        for (const Item* i : reading)
            if (i->role == FitRole::Button)
                buttonHeight = std::max(buttonHeight, std::min(i->from.height(), i->w->sizeHint().height()));
        int y = pad;
        for (Item* i : reading)
            if (i->role == FitRole::Message) {
                // A message line that wraps is as tall as its text at the bar's width.
                const int w = std::max(a.width - 2 * margin, 1);
                int h = compactHeight(*i->w, i->from.height());
                if (auto* label = qobject_cast<const QLabel*>(i->w);
                    label && label->wordWrap() && label->hasHeightForWidth())
                    h = std::max(h, label->heightForWidth(w));
                i->to = QRect(margin, y, w, h);
                y += h + gap;
            }
        int x = margin;
        bool any = false;
        for (Item* i : reading) {
            if (i->role != FitRole::Button)
                continue;
            // As wide as its caption or its buttons need, no wider than placed: the bar holds more.
            const int w = std::max(std::min(i->from.width(), i->w->sizeHint().width()), textWidth(*i->w));
            if (any && x + w > a.width - margin) {
                x = margin;
                y += buttonHeight + gap;
            }
            i->to = QRect(x, y, w, buttonHeight);
            x += w + gap;
            any = true;
        }
        a.barHeight = (any ? y + buttonHeight : y - gap) + pad;
        // Back in the order of the window's buttons.
        for (Item& b : a.buttons)
            for (const Item& o : order)
                if (o.w == b.w)
                    b.to = o.to;
    }

    // The fields: row after row, each row's controls side by side as placed where they fit, else from
    // the left edge, a row that does not fit going on in lines below; a wide field gives up width.
    const int right = a.fieldsWidth - margin - 1; // the last column a field may take
    int y = 0;
    int widest = 0;
    auto rows = rowsOf(a.fields);
    int previousBottom = 0;
    int previousBottomFrom = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& row = rows[r];
        int rowTopFrom = INT_MAX;
        int rowBottomFrom = INT_MIN;
        for (const Item* i : row) {
            rowTopFrom = std::min(rowTopFrom, i->from.top());
            rowBottomFrom = std::max(rowBottomFrom, i->from.bottom() + 1);
        }
        if (r == 0)
            y = rowTopFrom;
        else
            y = previousBottom + std::clamp(rowTopFrom - previousBottomFrom, 1, scale(a.compact ? 6 : 12));

        // Units that stay together on a line: a caption with the control after it, and what follows
        // up to the next caption of a control.
        std::vector<std::vector<Item*>> units;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const bool startsUnit =
                k == 0 || (isCaption(*row[k]->w) && k + 1 < row.size() && !isCaption(*row[k + 1]->w));
            if (startsUnit)
                units.emplace_back();
            units.back().push_back(row[k]);
        }
        auto gapInside = [](const Item* before, const Item* after) {
            return std::max(0, after->from.left() - (before->from.right() + 1));
        };
        auto unitLeast = [&](const std::vector<Item*>& u) {
            int w = 0;
            for (std::size_t k = 0; k < u.size(); ++k)
                w += leastWidth(*u[k]) + (k ? gapInside(u[k - 1], u[k]) : 0);
            return w;
        };
        // Lays the units out from start, keeping their gaps or closing them up; a unit that does not
        // fit its line at the least widths goes onto the next. Returns the number of lines.
        std::vector<int> lineOf(row.size());
        auto flow = [&](int start, bool keepGaps, bool wrap) {
            int x = start;
            int line = 0;
            bool lineEmpty = true;
            std::size_t at = 0;
            for (std::size_t u = 0; u < units.size(); ++u) {
                const auto& unit = units[u];
                int gap = 0;
                if (u > 0) {
                    const int apart = unit.front()->from.left() - (units[u - 1].back()->from.right() + 1);
                    gap = keepGaps ? std::max(apart, 0) : std::clamp(apart, scale(6), scale(24));
                }
                if (wrap && !lineEmpty && x + gap + unitLeast(unit) > right + 1) {
                    ++line;
                    x = margin;
                    gap = 0;
                }
                x += gap;
                for (std::size_t k = 0; k < unit.size(); ++k) {
                    Item* i = unit[k];
                    if (k)
                        x += gapInside(unit[k - 1], i);
                    i->to = QRect(x, 0, i->from.width(), i->from.height());
                    x += i->from.width();
                    lineOf[at++] = line;
                }
                lineEmpty = false;
            }
            // Each line's wide fields give up what reaches past the right edge, the rightmost first.
            bool fits = true;
            for (int l = 0; l <= line; ++l) {
                std::vector<Item*> on;
                for (std::size_t k = 0; k < row.size(); ++k)
                    if (lineOf[k] == l)
                        on.push_back(row[k]);
                int over = on.back()->to.right() - right;
                for (auto it = on.rbegin(); it != on.rend() && over > 0; ++it) {
                    Item* i = *it;
                    const int take = std::min(over, i->to.width() - leastWidth(*i));
                    if (take <= 0)
                        continue;
                    i->to.setWidth(i->to.width() - take);
                    for (auto later = on.rbegin(); *later != i; ++later)
                        (*later)->to.translate(-take, 0);
                    over -= take;
                }
                if (over > 0)
                    fits = false;
            }
            return std::pair(line + 1, fits);
        };
        int lines = 0;
        bool fits = false;
        std::tie(lines, fits) = flow(row.front()->from.left(), true, false);
        if (!fits)
            std::tie(lines, fits) = flow(margin, false, true);

        // Heights: as laid out, or one line of the font; a word-wrapping label as tall as its text.
        for (Item* i : row) {
            int h = i->from.height();
            if (auto* label = qobject_cast<const QLabel*>(i->w);
                label && label->wordWrap() && label->hasHeightForWidth())
                h = std::max(h, label->heightForWidth(i->to.width()));
            else if (a.compact && showsOneLine(*i->w))
                h = compactHeight(*i->w, h);
            i->to.setHeight(h);
        }
        for (int l = 0; l < lines; ++l) {
            std::vector<Item*> on;
            for (std::size_t k = 0; k < row.size(); ++k)
                if (lineOf[k] == l)
                    on.push_back(row[k]);
            int bottom = y;
            if (a.compact) {
                // One-line controls centred on a band of the tallest of them; taller ones from its top.
                int band = 0;
                for (const Item* i : on)
                    if (showsOneLine(*i->w))
                        band = std::max(band, i->to.height());
                for (Item* i : on) {
                    const int top = showsOneLine(*i->w) ? y + (band - i->to.height()) / 2 : y;
                    i->to.moveTop(top);
                    bottom = std::max(bottom, i->to.bottom() + 1);
                }
            } else {
                int lineTopFrom = INT_MAX;
                for (const Item* i : on)
                    lineTopFrom = std::min(lineTopFrom, i->from.top());
                for (Item* i : on) {
                    i->to.moveTop(y + i->from.top() - lineTopFrom);
                    bottom = std::max(bottom, i->to.bottom() + 1);
                }
            }
            for (const Item* i : on)
                widest = std::max(widest, i->to.right() + 1);
            y = bottom + (l + 1 < lines ? scale(4) : 0);
        }
        previousBottom = y;
        previousBottomFrom = rowBottomFrom;
    }
    int height = previousBottom + scale(6);

    // The grids take what height the bar and the other fields leave, and the fields below each move:
    // the first grid from the top takes the height left over; the height lacking comes from the
    // tallest grid first, so that grids that give up height end up as tall as each other. Together
    // they keep at least what one grid keeps alone, about four lines, each its share of it.
    const int room = roomHeight - a.barHeight; // the height the screen leaves above the bar
    std::vector<Item*> grids;
    for (Item& g : a.fields)
        if (g.role == FitRole::Grid)
            grids.push_back(&g);
    std::stable_sort(grids.begin(), grids.end(),
                     [](const Item* p, const Item* q) { return p->to.top() < q->to.top(); });
    if (!grids.empty()) {
        std::vector<int> now;
        for (const Item* g : grids)
            now.push_back(g->to.height());
        const int change = room - height;
        if (change >= 0) {
            now.front() += change;
        } else {
            const int count = static_cast<int>(grids.size());
            std::vector<int> least;
            int most = 0;
            for (const Item* g : grids) {
                const int alone = std::max(scale(80), 4 * QFontMetrics(g->w->font()).lineSpacing());
                least.push_back(std::min(g->to.height(), (alone + count - 1) / count));
                most = std::max(most, g->to.height());
            }
            // The highest level at which the grids, cut down to it but no lower than their least, give
            // up the height lacking; or all at their least.
            auto heightAt = [&](int level) {
                long long sum = 0;
                for (std::size_t k = 0; k < grids.size(); ++k)
                    sum += std::max(least[k], std::min(grids[k]->to.height(), level));
                return sum;
            };
            long long total = 0;
            for (const Item* g : grids)
                total += g->to.height();
            const long long wanted = total + change;
            int lo = 0, hi = most;
            while (lo < hi) {
                const int mid = lo + (hi - lo + 1) / 2;
                if (heightAt(mid) <= wanted)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            for (std::size_t k = 0; k < grids.size(); ++k)
                now[k] = std::max(least[k], std::min(grids[k]->to.height(), lo));
        }
        for (std::size_t k = 0; k < grids.size(); ++k) {
            Item& g = *grids[k];
            const int grow = now[k] - g.to.height();
            for (Item& other : a.fields)
                if (&other != &g && other.to.top() > g.to.top())
                    other.to.translate(0, grow);
            g.to.setHeight(now[k]);
            height += grow;
        }
    }
    a.fieldsHeight = height;
    a.contentWidth = std::max(a.fieldsWidth, widest + margin);
    return height <= room;
}

QSize ScreenFit::fit(QSize needed, QSize room, int scrollBarWidth) {
    takeBack();
    pending_ = false;
    fitted_ = false;
    bar_->hide();
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    QWidget* content = scroll_.widget();
    watch(content);
    watch(bar_);
    Attempt base;
    for (QWidget* w : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        watch(w);
        if (w->isHidden() || w->isWindow())
            continue;
        const FitRole role = fitRole(*w);
        Item item{w, w->geometry(), role, w->geometry()};
        (role == FitRole::Button || role == FitRole::Message ? base.buttons : base.fields).push_back(item);
    }
    if (std::none_of(base.buttons.begin(), base.buttons.end(), [](const Item& i) { return i.role == FitRole::Button; }))
        return {};

    // The fields as placed where the bar alone makes room for them; else one line high, which a grid
    // always takes, since it gains the height the other fields give up.
    const bool grid =
        std::any_of(base.fields.begin(), base.fields.end(), [](const Item& i) { return i.role == FitRole::Grid; });
    Attempt a;
    const std::pair<bool, bool> ways[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& [compact, scrolls] : ways) {
        if (grid && !compact)
            continue;
        a = base;
        a.compact = compact;
        a.width = std::min(needed.width() + (scrolls ? scrollBarWidth : 0), room.width());
        a.fieldsWidth = a.width - (scrolls ? scrollBarWidth : 0);
        const bool fits = tryFit(a, room.height());
        // A bar that takes half the screen leaves too little for the fields: the window scrolls as it is.
        if (a.barHeight * 2 > room.height())
            return {};
        if (fits)
            break;
    }

    QWidget* focus = window_.focusWidget();
    arranging_ = true;
    for (const Item& i : a.fields)
        i.w->setGeometry(i.to);
    for (const Item& i : a.buttons) {
        i.w->setParent(bar_);
        i.w->setGeometry(i.to);
        i.w->show();
        inBar_[i.w] = {i.w, i.to};
        watch(i.w);
    }
    content->setMinimumSize(a.contentWidth, a.fieldsHeight);
    barHeight_ = a.barHeight;
    bar_->show();
    arranging_ = false;
    if (focus && focus->isVisible() && !focus->hasFocus() && window_.isActiveWindow())
        focus->setFocus(Qt::OtherFocusReason);
    fitted_ = true;
    return {a.width, std::min(room.height(), a.fieldsHeight + a.barHeight)};
}

void ScreenFit::placeAreas(QSize window) {
    const int bar = fitted_ ? barHeight_ : 0;
    scroll_.setGeometry(0, 0, window.width(), window.height() - bar);
    bar_->setGeometry(0, window.height() - bar, window.width(), bar);
    bar_->setVisible(fitted_);
}

} // namespace jov
