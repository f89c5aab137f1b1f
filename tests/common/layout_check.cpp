/*
 * Measures the widgets of a window and describes in plain strings what is cut off, overlaps, has
 * no room for its text or lies off the screen; an empty result means no problem was found.
 * layoutProblems() hands the window to a Checker, which walks the widget tree recursively, judges
 * siblings against each other and each control against its own caption, and gathers its findings
 * in one list. fitProblems() looks instead at what a shown window displays without scrolling,
 * using shownPart() to clip each button by its ancestors. differsFromScaledPlace() compares a
 * single control with its scaled design rectangle.
 */
#include "tests/common/layout_check.h"

#include "shell/control_layout.h"
#include "shell/desktop.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace jov::test {
namespace {

// Falls back to the class name, so that a widget without an object name can still be recognised in
// a message.
std::string nameOf(const QWidget& w) {
    const QString name = w.objectName();
    return (name.isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : name).toStdString();
}

// Position, then size: a rectangle at x 10, y 20, 80 wide and 24 high becomes "10,20 80x24".
std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// A widget that only holds other controls: searched into, not judged as a control.
bool isContainer(const QWidget& w) {
    // Compares the exact meta-object rather than casting, because a QLabel is also a QFrame and
    // would otherwise pass as a container. A subclass declared without Q_OBJECT shares its base's
    // meta-object and so counts as that base.
    const QMetaObject* m = w.metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || m == &QGroupBox::staticMetaObject;
}

// A caption as drawn: "&&" shows one ampersand, a single one marks the mnemonic and is not drawn.
QString shownCaption(QString caption) {
    // The doubled ampersands are parked under a control character first; removing single ones
    // straight away would take both halves of a pair. "Save && &Close" ends as "Save & Close".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

// Width of the widest line in the widget's own font, since a caption with line breaks needs only
// as much room as its longest line.
int textAdvance(const QWidget& w, const QString& s) {
    const QFontMetrics fm(w.font());
    int widest = 0;
    for (const QString& line : s.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Walks the tree by mutual recursion: container() passes each child to visit(), which goes back
// into container() for nested containers and scrolled content, or ends in control(). Problems
// therefore come in tree order.
class Checker {
public:
    Checker(const std::vector<std::pair<QString, QString>>& allowed, int tolerance)
        : allowed_(allowed), tolerance_(tolerance) {}

    std::vector<std::string> problems;

    // Both `reachable` and the children's geometry are in the parent's coordinates. A child that
    // is reported here is still visited, so one misplaced container doesn't hide the problems
    // inside it.
    void container(const QWidget& parent, const QRect& reachable) {
        std::vector<const QWidget*> shown;
        // isHidden() is true only for widgets hidden themselves, whereas isVisible() would also be
        // false for every child of a window not yet shown. Child dialogs are windows with screen
        // positions and can't be compared with siblings.
        for (QWidget* w : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden() && !w->isWindow())
                shown.push_back(w);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QWidget& w = *shown[i];
            if (!reachable.contains(w.geometry()))
                add(nameOf(w) + " at " + text(w.geometry()) + " reaches outside what " + nameOf(parent) + " shows, " +
                    text(reachable));
            // Starting at i + 1 compares each pair once, so an overlap is reported a single time,
            // under the earlier child.
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (overlaps(w.geometry(), shown[j]->geometry()) && !allowedPair(w, *shown[j]))
                    add(nameOf(w) + " at " + text(w.geometry()) + " overlaps " + nameOf(*shown[j]) + " at " +
                        text(shown[j]->geometry()));
            visit(w);
        }
    }

private:
    void add(std::string problem) { problems.push_back(std::move(problem)); }

    // The shared area must exceed the tolerance in both directions. With a tolerance of 2, a strip
    // of 50x2 passes and one of 50x3 counts.
    bool overlaps(const QRect& a, const QRect& b) const {
        const QRect both = a.intersected(b);
        return !both.isEmpty() && both.width() > tolerance_ && both.height() > tolerance_;
    }

    // The two object names may be listed in either order, but must match exactly.
    bool allowedPair(const QWidget& a, const QWidget& b) const {
        return std::any_of(allowed_.begin(), allowed_.end(), [&](const auto& p) {
            return (p.first == a.objectName() && p.second == b.objectName()) ||
                   (p.first == b.objectName() && p.second == a.objectName());
        });
    }

    // A scroll area without a widget falls through and is judged as a plain control. Children of
    // other controls are left alone as their internals, except the direct tool buttons of a
    // navigator, which are checked for their fit but not for overlaps.
    void visit(const QWidget& w) {
        if (isContainer(w)) {
            container(w, w.rect());
            return;
        }
        if (auto* scroll = qobject_cast<const QScrollArea*>(&w); scroll && scroll->widget()) {
            scrolled(*scroll);
            return;
        }
        control(w);
        if (w.inherits("jov::DBNavigator"))
            for (QToolButton* b : w.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
                if (!b->isHidden())
                    control(*b);
    }

    // A scroll area's widget is reachable as far as the scroll bars reach.
    void scrolled(const QScrollArea& scroll) {
        const QWidget& inner = *scroll.widget();
        const QSize view = scroll.viewport()->size();
        // A scroll bar turned off keeps its range, but the user has nothing to scroll with.
        auto range = [](Qt::ScrollBarPolicy policy, const QScrollBar* bar) {
            return policy == Qt::ScrollBarAlwaysOff ? 0 : bar->maximum();
        };
        // A viewport 300 wide whose bar goes up to 100 reaches 400, so content 420 wide is
        // reported.
        const QSize reach(view.width() + range(scroll.horizontalScrollBarPolicy(), scroll.horizontalScrollBar()),
                          view.height() + range(scroll.verticalScrollBarPolicy(), scroll.verticalScrollBar()));
        if (inner.width() > reach.width() || inner.height() > reach.height())
            add(nameOf(inner) + " of " + std::to_string(inner.width()) + "x" + std::to_string(inner.height()) +
                " scrolls only over " + std::to_string(reach.width()) + "x" + std::to_string(reach.height()));
        // The children are held against the whole inner widget, not against the reach, so content
        // that is too large gives one message here instead of one for each child beyond the reach.
        container(inner, inner.rect());
    }

    void control(const QWidget& w) {
        textFits(w);
        const int line = oneLineHeight(w);
        bool oneLine = qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QComboBox*>(&w);
        // A memo counts as one line while two lines and its frames don't fit: with a line spacing
        // of 16 and a frame of 1, that is below 34 px.
        if (auto* memo = qobject_cast<const QPlainTextEdit*>(&w))
            oneLine = w.height() < 2 * QFontMetrics(w.font()).lineSpacing() + 2 * memo->frameWidth();
        if (oneLine && w.height() < line)
            add(nameOf(w) + " is " + std::to_string(w.height()) + " px high, one line of its font " +
                std::to_string(line));
        if (auto* memo = qobject_cast<const QPlainTextEdit*>(&w); memo && oneLine)
            oneLineMemoShowsItsLine(*memo);
    }

    // What the user sees of a one-line memo: no scroll bar, and its first line whole.
    void oneLineMemoShowsItsLine(const QPlainTextEdit& memo) {
        const QScrollBar* bar = memo.verticalScrollBar();
        if (memo.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && (bar->isVisible() || bar->maximum() > 0))
            add(nameOf(memo) + " shows a vertical scroll bar at " + std::to_string(memo.height()) + " px high");
        // The editor lays its blocks out when they are first drawn or measured.
        const QTextBlock block = memo.document()->firstBlock();
        memo.document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return;
        const QTextLine first = layout->lineAt(0);
        // The line's position is relative to its block, so the document margin above the first
        // block is added: margin 4, y 0 and height 16 give 20, too much for a viewport of 19.
        const qreal bottom = memo.document()->documentMargin() + first.y() + first.height();
        if (bottom > memo.viewport()->height())
            add(nameOf(memo) + ": its first line reaches " + std::to_string(bottom) + " px, it shows " +
                std::to_string(memo.viewport()->height()));
    }

    // Each branch either sets the caption and the room for it, for the comparison at the end, or
    // settles the matter itself and returns. Kinds of widget not named here are not judged.
    void textFits(const QWidget& w) {
        QString shown;
        int room = 0;
        const QStyle* style = w.style();
        if (auto* label = qobject_cast<const QLabel*>(&w)) {
            if (label->text().isEmpty() || label->wordWrap())
                return;
            // An empty string marks rich text for the next step: its tags would be measured as if
            // they were drawn.
            shown =
                label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ? QString() : label->text();
            if (shown.isEmpty()) {
                // A rich text: as wide as the label lays it out.
                const int need = label->sizeHint().width() - 2 * label->margin();
                room = label->contentsRect().width() - 2 * label->margin();
                if (need > room)
                    add(nameOf(w) + ": its text needs " + std::to_string(need) + " px, its content area " +
                        std::to_string(room));
                return;
            }
            // QLabel treats an ampersand as a mnemonic only when it has a buddy; otherwise it
            // draws it, and its width counts.
            if (label->buddy())
                shown = shownCaption(shown);
            // An indent of -1 is Qt's automatic setting; without the clamp it would add a pixel to
            // the room.
            room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
        } else if (auto* button = qobject_cast<const QPushButton*>(&w)) {
            shown = shownCaption(button->text());
            // With a content width of 100, a button margin of 6 and a frame of 2, 90 px remain; a
            // 16 px icon then leaves 70.
            room = button->contentsRect().width() - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &w) -
                   2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
            if (!button->icon().isNull())
                room -= button->iconSize().width() + 4;
        } else if (auto* other = qobject_cast<const QAbstractButton*>(&w)) {
            // A check box, radio or tool button needs its indicator or icon beside the text: the
            // style's size for both.
            if (other->text().isEmpty() && other->icon().isNull())
                return;
            const QSize need = other->sizeHint();
            if (need.width() > w.width() || need.height() > w.height())
                add(nameOf(w) + " is " + std::to_string(w.width()) + "x" + std::to_string(w.height()) +
                    ", its caption and icon need " + std::to_string(need.width()) + "x" +
                    std::to_string(need.height()));
            return;
        } else if (auto* edit = qobject_cast<const QLineEdit*>(&w)) {
            // Text that isn't echoed as typed is not measured, as its drawn width differs from
            // that of the characters.
            shown = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
            const QMargins text = edit->textMargins();
            const int frame = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w) : 0;
            // QLineEdit keeps two pixels free on each side of its text.
            room = edit->contentsRect().width() - 2 * frame - text.left() - text.right() - 2 * 2;
        } else {
            return;
        }
        const int need = textAdvance(w, shown);
        if (need > room)
            add(nameOf(w) + ": \"" + shown.toStdString() + "\" is " + std::to_string(need) +
                " px wide, its content area " + std::to_string(room));
    }

    // Held by reference, so the caller's list must outlive the checker.
    const std::vector<std::pair<QString, QString>>& allowed_;
    const int tolerance_;
};

} // namespace

// The part of the widget left after clipping by every ancestor up to its window, in the widget's
// own coordinates; it is empty when nothing shows.
QRect shownPart(const QWidget& w) {
    QRect part = w.rect();
    QPoint offset(0, 0);
    for (const QWidget* p = &w; p && !p->isWindow(); p = p->parentWidget()) {
        offset += p->pos();
        const QWidget* parent = p->parentWidget();
        if (!parent)
            break;
        // The offset is the widget's position in this parent, so shifting back by it brings the
        // parent's rectangle into the widget's coordinates. A widget 50 wide at x 80 in a parent
        // 100 wide keeps its first 20 px.
        part = part.intersected(parent->rect().translated(-offset));
    }
    return part;
}

std::vector<std::string>
layoutProblems(QWidget& window, const std::vector<std::pair<QString, QString>>& allowedOverlaps, int overlapTolerance) {
    Checker checker(allowedOverlaps, overlapTolerance);
    const QRect available = Desktop::current().availableGeometry();
    // Only a top-level window is held against the screen, with its title bar and borders included.
    // The test is skipped when the desktop reports no available area.
    if (window.isWindow() && !available.isEmpty() && !available.contains(window.frameGeometry()))
        checker.problems.push_back("the frame of " + nameOf(window) + " at " + text(window.frameGeometry()) +
                                   " is not within the available area " + text(available));
    checker.container(window, window.rect());
    return checker.problems;
}

// Relies on isVisible() and on scroll bar ranges, so the window must be shown and laid out before
// the call; widgets of an unshown window are passed over.
std::vector<std::string> fitProblems(QWidget& window) {
    std::vector<std::string> problems;
    const QRect available = Desktop::current().availableGeometry();
    for (QScrollArea* scroll : window.findChildren<QScrollArea*>()) {
        if (!scroll->isVisible() || !scroll->widget())
            continue;
        if (scroll->horizontalScrollBar()->maximum() > 0)
            problems.push_back(nameOf(*scroll) + " scrolls sideways by " +
                               std::to_string(scroll->horizontalScrollBar()->maximum()) + " px");
        if (scroll->verticalScrollBar()->maximum() > 0)
            for (QAbstractItemView* grid : scroll->widget()->findChildren<QAbstractItemView*>())
                if (grid->isVisible())
                    problems.push_back(nameOf(*grid) + " scrolls inside " + nameOf(*scroll) + ", which scrolls by " +
                                       std::to_string(scroll->verticalScrollBar()->maximum()) + " px");
    }
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        // Buttons that are direct children of a scroll area or scroll bar belong to its own
        // furniture. Those in the scrolled content have the viewport or the inner widget as parent
        // and are still checked.
        if (!b->isVisible() || b->parentWidget()->inherits("QAbstractScrollArea") ||
            b->parentWidget()->inherits("QScrollBar"))
            continue;
        // A button scrolled out of view has a smaller or empty part, so it is reported even though
        // scrolling could reach it.
        const QRect part = shownPart(*b);
        if (part != b->rect())
            problems.push_back(nameOf(*b) + " (" + b->text().toStdString() + ") shows only " + text(part) + " of " +
                               text(b->rect()) + " without scrolling");
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!available.isEmpty() && !available.contains(global))
            problems.push_back(nameOf(*b) + " at " + text(global) + " is outside the available area " +
                               text(available));
    }
    return problems;
}

// Returns an empty string when the control is in place. Position and width must match exactly;
// only the height may fall short, and only under the conditions below.
std::string differsFromScaledPlace(const QWidget& control, const QRect& design, double factor) {
    const QRect want = Scale(factor)(design);
    const QRect is = control.geometry();
    if (is.topLeft() == want.topLeft() && is.width() == want.width()) {
        if (is.height() == want.height())
            return {};
        // A control may be cut short, though not below one line, to make way for a sibling beneath
        // it. QRect::bottom() is y + height - 1, so bottom() + 2 means a gap of one pixel. For y
        // 10 and a height of 20 instead of 30, the sibling must start at y 31, within the wanted
        // rectangle that ends at 39, and share some of the control's width.
        if (is.height() < want.height() && is.height() >= oneLineHeight(control) && control.parentWidget())
            for (const QWidget* below : control.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (below != &control && !below->isHidden() && below->y() == is.bottom() + 2 &&
                    below->x() <= is.right() && is.x() <= below->geometry().right() && below->y() <= want.bottom())
                    return {};
    }
    return nameOf(control) + " at " + text(is) + ", its scaled place " + text(want);
}

} // namespace jov::test
