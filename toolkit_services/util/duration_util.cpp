/*
 * Converts seconds to milliseconds truncated toward zero, clamped to plus or minus INT_MAX.
 */
#include "toolkit_services/util/duration_util.h"

#include <cmath>
#include <limits>

std::chrono::milliseconds secondsToDuration(double seconds) {
    // NaN fails every comparison below, so it is handled first.
    if (std::isnan(seconds)) return std::chrono::milliseconds(0);
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    // Example: 1.9999 s gives 1999 ms, and -1.9999 s gives -1999 ms.
    const double millis = std::trunc(seconds * 1000.0);
    if (millis >= kMax) return std::chrono::milliseconds(std::numeric_limits<int>::max());
    if (millis <= -kMax) return std::chrono::milliseconds(-std::numeric_limits<int>::max());
    return std::chrono::milliseconds(static_cast<long long>(millis));
}
