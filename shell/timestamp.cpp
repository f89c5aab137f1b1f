#include "shell/timestamp.h"

namespace jov {
namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QChar(0x00A0) || c == QChar(0x202F);
}

// Removes the unquoted time-zone fields of a date-time format; quoted text is kept as written.
QString withoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
            ++i;
        // A zone in brackets goes with its brackets.
        const bool bracketed = !out.isEmpty() && i + 1 < format.size() &&
                               ((out.back() == QLatin1Char('(') && format[i + 1] == QLatin1Char(')')) ||
                                (out.back() == QLatin1Char('[') && format[i + 1] == QLatin1Char(']')));
        if (bracketed) {
            out.chop(1);
            ++i;
        }
        if (i + 1 >= format.size()) {
            // At the end: the separators before it framed only the zone.
            while (!out.isEmpty() && isSeparator(out.back()))
                out.chop(1);
        } else {
            // At the start or in the middle: the separators after it go.
            while (i + 1 < format.size() && isSeparator(format[i + 1]))
                ++i;
        }
    }
    return out;
}

} // namespace

QString longTimeFormatWithoutZone(const QLocale& locale) {
    return withoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString timestamp(const QDateTime& when, const QLocale& locale) {
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    QTime t = when.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        text += QLatin1Char(' ') + locale.toString(t, longTimeFormatWithoutZone(locale));
    return text;
}

QString timestamp(const QDateTime& when) {
    return timestamp(when, QLocale::system());
}

QString timestampNow() {
    return timestamp(QDateTime::currentDateTime());
}

} // namespace jov
