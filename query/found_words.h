#pragma once
// The words a Words search found, shown in bold in the texts of its result: in the grid's cells
// (FoundWordsDelegate) and in the form view's memos (FoundWordsHighlighter). Only the view changes;
// the texts stay as stored. A text's words are split and folded by the word index's own rules, so
// "muller" marks "Müller" and a prefix marks every word it begins.

#include <QList>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextLayout>

#include <string>
#include <string_view>
#include <vector>

namespace jov::query {

class FoundWords {
public:
    // Marks nothing.
    FoundWords() = default;
    // The words that the typed Words text looks for; its excluded words are never found.
    explicit FoundWords(std::string_view typed);

    bool empty() const { return words_.empty() && prefixes_.empty(); }
    // The stretches of text that hold a found word, in bold, in their order.
    QList<QTextLayout::FormatRange> marks(const QString& text) const;

private:
    bool found(const std::string& word) const;

    std::vector<std::string> words_;
    std::vector<std::string> prefixes_;
};

// text as a cell of room pixels shows it with marks in bold: whole when it fits, else cut short
// with "..." at its end so that, bold words and all, it stays inside the room.
QString fitMarkedText(const QString& text, const QList<QTextLayout::FormatRange>& marks, const QFont& font, int room);

// Paints a grid cell with the found words of its text in bold; a cell without any as the grid does.
class FoundWordsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // words outlives the delegate.
    FoundWordsDelegate(const FoundWords& words, QObject* parent);
    // The marks of a cell's text as it is painted.
    QList<QTextLayout::FormatRange> marks(const QModelIndex& index) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const FoundWords& words_;
};

// Formats the found words of a memo's text in bold.
class FoundWordsHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // words outlives the highlighter.
    FoundWordsHighlighter(const FoundWords& words, QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    const FoundWords& words_;
};

} // namespace jov::query
