#pragma once
// The text of a plain-text editor exactly as it stands: QPlainTextEdit::toPlainText() turns
// no-break spaces into blanks and line and paragraph separators into line feeds, which would
// rewrite a stored field or a pasted criterion.

#include <QString>

class QPlainTextEdit;

namespace jov {

QString plainText(const QPlainTextEdit* editor);

} // namespace jov
