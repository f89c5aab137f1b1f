/*
 * Builds the text in one pass, one line at a time; cell decides for each value whether it needs
 * quoting.
 */
#include "dbui/tab_separated.h"

namespace jov {

namespace {

QString cell(const QString& text) {
    // A quotation mark alone changes nothing: 5" stays 5". With a tab after it, the cell is quoted
    // and the mark doubled.
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString tabSeparated(const std::vector<QStringList>& lines, const QString& lineEnd) {
    QString text;
    for (const QStringList& line : lines) {
        for (qsizetype c = 0; c < line.size(); ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += cell(line[c]);
        }
        text += lineEnd;
    }
    return text;
}

} // namespace jov
