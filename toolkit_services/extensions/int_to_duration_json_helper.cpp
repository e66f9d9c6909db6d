/*
 * Converts durations to and from JSON second counts, accepting signed, unsigned and floating JSON
 * numbers and rejecting any whose value would not fit std::chrono::seconds.
 */
#include "toolkit_services/extensions/int_to_duration_json_helper.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace IntToDurationJsonHelper {

QString secondsFromDurationToJson(std::chrono::seconds duration) {
    return QString::number(static_cast<qlonglong>(duration.count()));
}

std::chrono::seconds durationFromSecondsFromJson(const nlohmann::ordered_json& value) {
    using Rep = std::chrono::seconds::rep;
    // nlohmann reports unsigned values as integers too, so they are excluded here and
    // range-checked in the next branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return std::chrono::seconds(value.get<int64_t>());
    }
    if (value.is_number_unsigned()) {
        const auto count = value.get<uint64_t>();
        // A count above the largest Rep, such as 2^63, would turn negative if cast, so it throws
        // instead.
        if (count > static_cast<uint64_t>(std::numeric_limits<Rep>::max())) {
            throw std::invalid_argument("Duration in seconds is out of range");
        }
        return std::chrono::seconds(static_cast<Rep>(count));
    }
    if (value.is_number_float()) {
        const double count = std::trunc(value.get<double>());
        // 2^63 is exactly representable; every double below it fits.
        constexpr double limit = 9223372036854775808.0;
        // The truncated value must lie in [-2^63, 2^63); 1.9 becomes 1, -1.9 becomes -1, and NaN
        // or infinity throw.
        if (!std::isfinite(count) || count >= limit || count < -limit) {
            throw std::invalid_argument("Duration in seconds is out of range");
        }
        return std::chrono::seconds(static_cast<Rep>(count));
    }
    throw std::invalid_argument("Duration in seconds must be a number");
}

}  // namespace IntToDurationJsonHelper
