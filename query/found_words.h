#pragma once
// The words a Words search found, shown in bold in the texts of its result: in the grid's cells
// (FoundWordsDelegate) and in the form view's memos (FoundWordsHighlighter), each for the field of
// the view it shows. Only the view changes; the texts stay as stored. A text's words are split,
// folded and cut to their stems by the word index's own rules, so "muller" marks "Müller", "orsted"
// marks "Ørsted", "clock" marks "Clocks" and a prefix marks every word it begins; a word looked for
// in one field alone ("title:lathe") is marked in that field alone.

#include <QList>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextLayout>

#include <string>
#include <string_view>
#include <vector>

namespace jov::query {

// The fields of the view whose texts show the found words: the title, the key words, the author
// and the subject.
inline constexpr std::string_view foundWordsFields[] = {"article_title", "key_word", "author_name", "subject"};

class FoundWords {
public:
    // Marks nothing.
    FoundWords() = default;
    // The words that the typed Words text looks for; its excluded words are never found.
    explicit FoundWords(std::string_view typed);

    bool empty() const { return words_.empty(); }
    // The stretches of text, a value of the view's field (a name of foundWordsFields), that hold a
    // found word, in bold, in their order. Without a field, the words looked for in any field.
    QList<QTextLayout::FormatRange> marks(const QString& text, std::string_view field = {}) const;

private:
    struct Word {
        std::string stem;
        bool prefix = false;
        std::string field; // empty: any
    };
    bool found(const std::string& stem, std::string_view field) const;

    std::vector<Word> words_;
};

// text as a cell of room pixels shows it with marks in bold: whole when it fits, else cut short
// with "..." at its end so that, bold words and all, it stays inside the room.
QString fitMarkedText(const QString& text, const QList<QTextLayout::FormatRange>& marks, const QFont& font, int room);

// Paints a grid cell of the view's field with the found words of its text in bold; a cell without
// any as the grid does.
class FoundWordsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // words outlives the delegate.
    FoundWordsDelegate(const FoundWords& words, std::string field, QObject* parent);
    // The marks of a cell's text as it is painted.
    QList<QTextLayout::FormatRange> marks(const QModelIndex& index) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const FoundWords& words_;
    std::string field_;
};

// Formats the found words of a memo's text, a value of the view's field, in bold.
class FoundWordsHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // words outlives the highlighter.
    FoundWordsHighlighter(const FoundWords& words, std::string field, QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    const FoundWords& words_;
    std::string field_;
};

} // namespace jov::query
