#pragma once
// The date and time written at the head of a log entry, as the system formats them.

#include <QDateTime>
#include <QString>

namespace jov {

// The system locale's short date, a blank and its long time; at 00:00:00 the date alone.
QString timestamp(const QDateTime& when);
QString timestampNow();

} // namespace jov
