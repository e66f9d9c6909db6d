#pragma once

#include <QString>

#include <chrono>
#include <type_traits>

namespace DurationExtensions {

// Formats a number of whole seconds (any 128-bit value: no overflow).
QString formatSeconds(__int128 totalSeconds);

// "<d> days, " (only with at least one day), then hours within the day, ":",
// two-digit minutes, ":", two-digit seconds: "1 days, 2:03:04", "0:00:59".
// Fractions of a second are dropped; a negative duration gets a leading "-".
template <typename Rep, typename Period>
    requires std::is_integral_v<Rep>
QString toUserString(std::chrono::duration<Rep, Period> duration) {
    // Exact in 128 bits for every integral 64-bit count and standard period.
    const __int128 seconds =
        static_cast<__int128>(duration.count()) * Period::num / Period::den;
    return formatSeconds(seconds);
}

}  // namespace DurationExtensions
