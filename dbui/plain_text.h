#pragma once
// The text of a plain-text editor exactly as it stands: QPlainTextEdit::toPlainText() turns
// no-break spaces into blanks and line and paragraph separators into line feeds, which would
// rewrite a stored field or a pasted criterion.

#include <QString>
#include <vector>

class QPlainTextEdit;

namespace jov {

// The editor's text with every character kept; each of its line breaks is a line feed.
QString plainText(const QPlainTextEdit* editor);

// A stored text shown in a plain-text editor and read back from it with nothing changed but what
// the user changed. The editor makes a line of every LF, CR LF, lone CR and paragraph separator
// and keeps one kind of break; this remembers which each was, so that a keystroke in one line
// rewrites no line break of the others. A line break the user adds takes the text's own kind:
// CR LF in a text that holds one, a lone CR in a text of lone CRs only, else LF.
//
// The editor lays out a whole line of its document at once, at a cost of microseconds a character,
// and only the lines in view. So a line of the text longer than softLineLength is shown as several,
// each ended by a soft break that stands for nothing in the stored text: a value of ten million
// characters without a line break then shows at once, and only its first lines are laid out. A soft
// break goes after a blank in the last quarter of a soft line, else between any two characters.
class EditorText {
public:
    static constexpr qsizetype softLineLength = 4096;

    // Takes the stored text; returns the text to give the editor (setPlainText).
    QString load(const QString& stored);
    // The stored text after the editor changed. raw is its document's raw text now, cursor its
    // cursor's position: the end of what was typed, which places a change inside a run of equal
    // characters (a new line between two line breaks of other kinds).
    const QString& update(const QString& raw, int cursor);
    const QString& stored() const { return stored_; }

private:
    QString raw_;                 // the document's raw text as last seen
    std::vector<QString> breaks_; // the stored form of each of its paragraph separators, in order
    QString added_ = QStringLiteral("\n");
    QString stored_;
};

} // namespace jov
