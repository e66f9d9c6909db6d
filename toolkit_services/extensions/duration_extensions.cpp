/*
 * Formats a whole-second count, possibly negative or beyond 64 bits, as optional days plus
 * h:mm:ss; decimal exists because QString::number has no 128-bit overload.
 */
#include "toolkit_services/extensions/duration_extensions.h"

namespace DurationExtensions {

namespace {

QString decimal(unsigned __int128 value) {
    QString digits;
    do {
        // Digits come least significant first and are prepended; the do-while still yields "0" for
        // zero.
        digits.prepend(QChar(u'0' + static_cast<char16_t>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

QString twoDigits(unsigned value) {
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

QString formatSeconds(__int128 totalSeconds) {
    const bool negative = totalSeconds < 0;
    // The magnitude as unsigned, safe for the most negative value.
    const unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(totalSeconds)
                 : static_cast<unsigned __int128>(totalSeconds);
    const unsigned __int128 days = magnitude / 86400;
    // Always below 86400, so it fits unsigned; 93784 seconds gives 1 day and 7384, printed "1
    // days, 2:03:04".
    const auto withinDay = static_cast<unsigned>(magnitude % 86400);

    QString text = negative ? QStringLiteral("-") : QString();
    if (days > 0) text += decimal(days) + QStringLiteral(" days, ");
    text += QString::number(withinDay / 3600) + u':' + twoDigits(withinDay / 60 % 60) + u':' +
            twoDigits(withinDay % 60);
    return text;
}

}  // namespace DurationExtensions
