/*
 * Turns a click or Enter on a line edit into accepted() while words are on offer: offer() arms it,
 * the event filter spots the gesture, and take() disarms it and emits.
 */
#include "query/words_offer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace jov::query {

WordsOffer::WordsOffer(QLineEdit* line) : QObject(line), line_(line) {
    line_->installEventFilter(this);
}

void WordsOffer::offer(const QString& words) {
    words_ = words;
    line_->setCursor(words_.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void WordsOffer::take() {
    // Offered once: the query it runs shows its own message.
    const QString words = words_;
    // Cleared before the signal, so that a slot which offers new words does not have them wiped
    // afterwards.
    offer({});
    emit accepted(words);
}

bool WordsOffer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != line_ || words_.isEmpty() || !line_->isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        take();
        // True keeps the event from the line itself.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            take();
            return true;
        }
    }
    return false;
}

} // namespace jov::query
