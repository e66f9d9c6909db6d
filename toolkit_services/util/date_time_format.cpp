/*
 * Formats a system_clock time as local date and time at millisecond precision, adding the
 * remaining microseconds only when they are not zero.
 */
#include "toolkit_services/util/date_time_format.h"

#include <cstdio>
#include <ctime>

QString formatLocalDateTime(std::chrono::system_clock::time_point time, char separator) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    auto secs = duration_cast<seconds>(sinceEpoch);
    auto micros = (sinceEpoch - secs).count();
    // duration_cast truncates toward zero: -1.5 s gives secs -1 and micros -500000, corrected here
    // to secs -2 and micros 500000.
    if (micros < 0) {  // floor for times before the epoch
        micros += 1000000;
        secs -= seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[64];
    const int millis = static_cast<int>(micros / 1000);
    const int rest = static_cast<int>(micros % 1000);
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d",
                          tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, separator, tm.tm_hour,
                          tm.tm_min, tm.tm_sec, millis);
    // The last three digits go after the n characters already written, only when nonzero and when
    // they still fit in the buffer.
    if (n > 0 && rest != 0 && n + 3 < static_cast<int>(sizeof buffer)) {
        std::snprintf(buffer + n, sizeof buffer - n, "%03d", rest);
    }
    return QString::fromLatin1(buffer);
}
