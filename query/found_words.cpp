#include "query/found_words.h"

#include "db/word_index.h"
#include "query/words_match.h"
#include "shell/paths.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLine>

#include <algorithm>
#include <utility>

namespace jov::query {

namespace {

// A text in UTF-8 with, for every byte where a character begins, its position in the QString.
// Built here rather than by QString::toUtf8 so that a lone surrogate, which that encodes in its
// own way, still maps to its place.
struct Utf8Text {
    std::string bytes;
    std::vector<int> position; // one for each byte, and one past the end

    explicit Utf8Text(const QString& text) {
        bytes.reserve(static_cast<std::size_t>(text.size()));
        for (qsizetype i = 0; i < text.size();) {
            char32_t c = text[i].unicode();
            qsizetype units = 1;
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                units = 2;
            } else if (text[i].isSurrogate()) {
                c = 0xFFFD;
            }
            const std::size_t before = bytes.size();
            appendUtf8(bytes, c);
            position.insert(position.end(), bytes.size() - before, static_cast<int>(i));
            i += units;
        }
        position.push_back(static_cast<int>(text.size()));
    }
};

QTextCharFormat bold() {
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}

} // namespace

FoundWords::FoundWords(std::string_view typed) {
    // A phrase's words are marked wherever they stand: the row holds them together somewhere. Each
    // word is marked by its stem, as the index finds it; a prefix by the stem of what was typed, as
    // the index looks for it.
    for (const WordsPiece& piece : wordsPieces(typed)) {
        if (piece.excluded)
            continue;
        for (std::size_t i = 0; i < piece.words.size(); ++i) {
            const bool prefix = piece.prefix && i + 1 == piece.words.size();
            for (std::string& stem : wordIndexTokens(piece.words[i], prefix))
                words_.push_back({std::move(stem), prefix, piece.column});
        }
    }
}

bool FoundWords::found(const std::string& stem, std::string_view field) const {
    return std::any_of(words_.begin(), words_.end(), [&](const Word& w) {
        return (w.field.empty() || w.field == field) && (w.prefix ? stem.starts_with(w.stem) : stem == w.stem);
    });
}

QList<QTextLayout::FormatRange> FoundWords::marks(const QString& text, std::string_view field) const {
    QList<QTextLayout::FormatRange> out;
    if (empty() || text.isEmpty())
        return out;
    const Utf8Text utf8(text);
    for (const WordIndexToken& t : wordIndexTokenSpans(utf8.bytes)) {
        if (!found(t.word, field))
            continue;
        const int start = utf8.position[t.begin];
        const int end = utf8.position[std::min(t.end, utf8.bytes.size())];
        if (!out.isEmpty() && out.back().start + out.back().length == start)
            out.back().length = end - out.back().start;
        else
            out.push_back({start, end - start, bold()});
    }
    return out;
}

QString fitMarkedText(const QString& text, const QList<QTextLayout::FormatRange>& marks, const QFont& font, int room) {
    const QFontMetrics plain(font);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics wide(bold);
    // The marked words are wider in bold: the room for the text is what is left once they have
    // taken their extra width.
    int extra = 0;
    for (const QTextLayout::FormatRange& r : marks) {
        const QString word = text.mid(r.start, r.length);
        extra += wide.horizontalAdvance(word) - plain.horizontalAdvance(word);
    }
    if (plain.horizontalAdvance(text) + extra <= room)
        return text;
    return plain.elidedText(text, Qt::ElideRight, std::max(0, room - extra));
}

FoundWordsDelegate::FoundWordsDelegate(const FoundWords& words, std::string field, QObject* parent)
    : QStyledItemDelegate(parent), words_(words), field_(std::move(field)) {}

QList<QTextLayout::FormatRange> FoundWordsDelegate::marks(const QModelIndex& index) const {
    return words_.marks(index.data(Qt::DisplayRole).toString(), field_);
}

void FoundWordsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QList<QTextLayout::FormatRange> ranges = marks(index);
    if (ranges.isEmpty())
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The cell shows one line, as the grid's own cells do: a line break stands as a blank, one
    // character for one, so that the marks keep their places.
    QString text = opt.text;
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // A text wider than its cell ends in "...", as the grid's other cells do; the marks keep their
    // places, since the text is only cut short at its end.
    if (opt.textElideMode == Qt::ElideRight)
        text = fitMarkedText(text, ranges, opt.font, rect.width() - 2 * margin);
    QTextLayout layout(text, opt.font);
    for (QTextLayout::FormatRange& r : ranges)
        r.length = std::clamp(int(text.size()) - r.start, 0, r.length);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setClipRect(rect);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(rect.left() + margin, rect.top() + (rect.height() - line.height()) / 2));
    painter->restore();
}

FoundWordsHighlighter::FoundWordsHighlighter(const FoundWords& words, std::string field, QTextDocument* document)
    : QSyntaxHighlighter(document), words_(words), field_(std::move(field)) {}

void FoundWordsHighlighter::highlightBlock(const QString& text) {
    for (const QTextLayout::FormatRange& r : words_.marks(text, field_))
        setFormat(r.start, r.length, r.format);
}

} // namespace jov::query
