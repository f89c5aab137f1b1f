/*
 * Swaps each data-bound control for a criteria control laid over it, and back. enter() places,
 * empties and shows the criteria, showCriteria() shows them with texts and places untouched, and
 * leave() brings the data-bound controls back. place() and follow() share criteriaPlace() for the
 * geometry.
 */
#include "dbui/query_by_example.h"

#include "dbui/plain_text.h"
#include "shell/control_layout.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace jov {

QueryByExample::QueryByExample(std::vector<Pair> pairs, int criteriaHeight)
    : pairs_(std::move(pairs)), criteriaHeight_(criteriaHeight) {}

void QueryByExample::add(QWidget* dataBound, QWidget* criteria, bool takesHeight, bool keepsOwnHeight) {
    pairs_.push_back({dataBound, criteria, takesHeight, keepsOwnHeight});
}

QRect QueryByExample::criteriaPlace(const Pair& p) const {
    const QRect g = p.dataBound->geometry();
    // takesHeight wins when both flags are set; only the last case scales criteriaHeight_.
    const int height = p.takesHeight      ? g.height()
                       : p.keepsOwnHeight ? p.criteria->height()
                                          : Scale::of(*p.criteria)(criteriaHeight_);
    return {g.x(), g.y(), g.width(), height};
}

void QueryByExample::place() {
    for (const Pair& p : pairs_)
        p.criteria->setGeometry(criteriaPlace(p));
    keepApart();
}

// The parent of the first pair's criteria control stands for the whole window; with no pairs or no
// parent nothing is done.
void QueryByExample::keepApart() {
    // Scaled, the criteria a pixel taller than their rows' pitch would reach into the next row.
    if (!pairs_.empty() && pairs_.front().criteria->parentWidget())
        keepRowsApart(*pairs_.front().criteria->parentWidget());
}

void QueryByExample::enter() {
    place();
    for (const Pair& p : pairs_) {
        p.dataBound->hide();
        if (auto* e = qobject_cast<QLineEdit*>(p.criteria))
            e->clear();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(p.criteria))
            m->clear();
        p.criteria->show();
    }
    entering_ = true;
    keepApart();
}

void QueryByExample::follow() {
    for (const Pair& p : pairs_) {
        if (p.criteria->isHidden() || !p.dataBound->isHidden()) {
            p.criteria->setGeometry(criteriaPlace(p));
            continue;
        }
        // Only the criteria control is on view, so it leads here. Its height passes over only
        // where the pair shares one; otherwise the data-bound control would lose its own.
        const QRect c = p.criteria->geometry();
        p.dataBound->setGeometry(c.x(), c.y(), c.width(), p.takesHeight ? c.height() : p.dataBound->height());
    }
}

void QueryByExample::showCriteria() {
    for (const Pair& p : pairs_) {
        p.dataBound->hide();
        p.criteria->show();
    }
    entering_ = true;
    keepApart();
}

void QueryByExample::leave() {
    for (const Pair& p : pairs_) {
        p.dataBound->show();
        p.criteria->hide();
    }
    entering_ = false;
}

// A control of neither kind, or a null pointer, gives a null QString.
QString QueryByExample::text(const QWidget* criteria) {
    if (auto* e = qobject_cast<const QLineEdit*>(criteria))
        return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(criteria))
        return plainText(m);
    return {};
}

} // namespace jov
