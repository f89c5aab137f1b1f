#pragma once
// The date and time written at the head of a log entry, as the system formats them.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace jov {

// The locale's short date, a blank and its long time; at 00:00:00 the date alone. The long time
// is the locale's without the time zone: Qt's long formats name the zone ("09:55:28 UTC"), which a
// log's time of day does not carry.
QString timestamp(const QDateTime& when, const QLocale& locale);
// The same in the system locale.
QString timestamp(const QDateTime& when);
QString timestampNow();

// A locale's long time format with the time-zone field taken out, together with the brackets and
// separators that only framed it ("h:mm:ss AP t" -> "h:mm:ss AP", "t HH:mm:ss" -> "HH:mm:ss",
// "HH:mm:ss (t)" -> "HH:mm:ss").
QString longTimeFormatWithoutZone(const QLocale& locale);

} // namespace jov
