#include "dbui/plain_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace jov {

QString plainText(const QPlainTextEdit* editor) {
    QString text = editor->document()->toRawText();
    // The document ends each of its blocks with a paragraph separator of its own; those are the
    // line feeds of the text that was set or typed.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace jov
