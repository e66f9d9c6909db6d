/*
 * Formats date-times for display with fixed English month names, independent of locale; both
 * public functions share dateText and return empty text for an invalid date-time.
 */
#include "toolkit_services/extensions/date_time_extensions.h"

#include <array>

namespace DateTimeExtensions {

namespace {

// Fixed English names, whatever the locale.
constexpr std::array<const char16_t*, 12> monthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

QString dateText(const QDate& date) {
    // month() is 1 to 12 for a valid date, so month - 1 indexes the twelve names; 2024-03-01 gives
    // "March 1, 2024".
    return QString::fromUtf16(monthNames[static_cast<size_t>(date.month() - 1)]) + u' ' +
           QString::number(date.day()) + QStringLiteral(", ") + QString::number(date.year());
}

QString padded(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

}  // namespace

QString toUserDateString(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return {};
    return dateText(dateTime.date());
}

QString toUserDateTimeString(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return {};
    const QTime time = dateTime.time();
    // The hour is unpadded and the rest zero-padded: 9:05:07 and 10 ms give "9:05:07.010".
    return dateText(dateTime.date()) + u' ' + QString::number(time.hour()) + u':' +
           padded(time.minute(), 2) + u':' + padded(time.second(), 2) + u'.' +
           padded(time.msec(), 3);
}

}  // namespace DateTimeExtensions
