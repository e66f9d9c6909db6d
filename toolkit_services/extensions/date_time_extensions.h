#pragma once

#include <QDateTime>
#include <QString>

namespace DateTimeExtensions {

// "March 1, 2024", in the date-time's own time zone; "" for an invalid date-time.
QString toUserDateString(const QDateTime& dateTime);

// "March 1, 2024 9:05:07.010": the date, then hour (no padding), two-digit minute
// and second, three-digit milliseconds; "" for an invalid date-time.
QString toUserDateTimeString(const QDateTime& dateTime);

}  // namespace DateTimeExtensions
