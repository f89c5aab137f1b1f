/*
 * Builds tab-separated UTF-8 text in one buffer: cell() adds a value, endLine() closes the line,
 * and text() converts the whole.
 */
#include "dbui/tab_separated.h"

namespace jov {

void TabSeparatedWriter::cell(std::string_view text) {
    if (inLine_)
        text_ += '\t';
    // A flag, not a look at the buffer, so that an empty first cell still gets its tab.
    inLine_ = true;
    bool quoted = false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= '\r' && (c == '\t' || c == '\r' || c == '\n')) {
            quoted = true;
            break;
        }
    if (!quoted) {
        text_ += text;
        return;
    }
    text_ += '"';
    for (char c : text) {
        if (c == '"')
            text_ += '"';
        text_ += c;
    }
    text_ += '"';
}

void TabSeparatedWriter::endLine() {
    text_ += lineEnd_;
    inLine_ = false;
}

QString TabSeparatedWriter::text() const {
    return QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
}

QString tabSeparated(const std::vector<QStringList>& lines, const QString& lineEnd) {
    TabSeparatedWriter out(lineEnd.toStdString());
    for (const QStringList& line : lines) {
        for (const QString& cell : line)
            out.cell(cell.toStdString());
        out.endLine();
    }
    return out.text();
}

} // namespace jov
