#include "dbui/plain_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

namespace jov {

QString plainText(const QPlainTextEdit* editor) {
    QString text = editor->document()->toRawText();
    // The document ends each of its blocks with a paragraph separator of its own; those are the
    // line feeds of the text that was set or typed.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

namespace {

// The characters that the editor, given them in a text, turns into a break between two of its
// lines (a CR followed by a LF is one break). The frame marks are Qt's own.
bool breaksLine(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
           c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// A soft break may go before stored[at], in a line that began at lineStart: after a blank, or,
// once the line is a soft line long, anywhere but inside a surrogate pair.
bool softBreakFits(const QString& stored, qsizetype lineStart, qsizetype at) {
    if (stored[at].isLowSurrogate())
        return false;
    return stored[at - 1] == QLatin1Char(' ') || at - lineStart >= EditorText::softLineLength;
}

int separators(const QString& text, qsizetype from, qsizetype to) {
    return int(std::count(text.begin() + from, text.begin() + to, QChar(QChar::ParagraphSeparator)));
}

} // namespace

QString EditorText::load(const QString& stored) {
    stored_ = stored;
    raw_.clear();
    raw_.reserve(stored.size() + stored.size() / softLineLength);
    breaks_.clear();
    bool crlf = false, cr = false, lf = false;
    QString shown;
    shown.reserve(raw_.capacity());
    qsizetype lineStart = 0; // where the line being shown began, in stored
    for (qsizetype i = 0; i < stored.size(); ++i) {
        QChar c = stored[i];
        if (!breaksLine(c)) {
            if (i - lineStart >= softLineLength * 3 / 4 && softBreakFits(stored, lineStart, i)) {
                breaks_.emplace_back();
                shown += QLatin1Char('\n');
                raw_ += QChar::ParagraphSeparator;
                lineStart = i;
            }
            shown += c;
            raw_ += c;
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < stored.size() && stored[i + 1] == QLatin1Char('\n')) {
            breaks_.push_back(QStringLiteral("\r\n"));
            crlf = true;
            ++i;
        } else {
            breaks_.push_back(QString(c));
            cr = cr || c == QLatin1Char('\r');
            lf = lf || c == QLatin1Char('\n');
        }
        lineStart = i + 1;
        shown += QLatin1Char('\n');
        raw_ += QChar::ParagraphSeparator;
    }
    added_ = crlf ? QStringLiteral("\r\n") : cr && !lf ? QStringLiteral("\r") : QStringLiteral("\n");
    return shown;
}

const QString& EditorText::update(const QString& raw, int cursor) {
    // The change is what lies between the longest common beginning and end of the old and the new
    // text; its end is taken no further right than the cursor.
    const qsizetype n = raw_.size(), m = raw.size(), shorter = std::min(n, m);
    qsizetype tail = 0;
    while (tail < shorter && raw_[n - 1 - tail] == raw[m - 1 - tail])
        ++tail;
    tail = std::min(tail, std::max<qsizetype>(0, m - std::clamp<qsizetype>(cursor, 0, m)));
    qsizetype head = 0;
    while (head < shorter - tail && raw_[head] == raw[head])
        ++head;

    const int before = separators(raw_, 0, head), after = separators(raw_, n - tail, n);
    std::vector<QString> breaks(breaks_.begin(), breaks_.begin() + before);
    breaks.insert(breaks.end(), separators(raw, head, m - tail), added_);
    breaks.insert(breaks.end(), breaks_.end() - after, breaks_.end());
    breaks_ = std::move(breaks);
    raw_ = raw;

    stored_.clear();
    stored_.reserve(raw.size());
    std::size_t next = 0;
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator && next < breaks_.size())
            stored_ += breaks_[next++];
        else
            stored_ += c;
    }
    return stored_;
}

} // namespace jov
