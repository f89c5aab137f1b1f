#include "shell/timestamp.h"

#include <QLocale>

namespace jov {

QString timestamp(const QDateTime& when) {
    QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    QTime t = when.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        text += QLatin1Char(' ') + locale.toString(when, locale.timeFormat(QLocale::LongFormat));
    return text;
}

QString timestampNow() {
    return timestamp(QDateTime::currentDateTime());
}

} // namespace jov
