#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>

namespace IntToDurationJsonHelper {

// The duration's whole seconds as decimal text.
QString secondsFromDurationToJson(std::chrono::seconds duration);

// A JSON number of seconds as a duration, truncated toward zero to whole seconds.
// Throws std::invalid_argument for a non-number, NaN, infinity or a value
// outside the range of std::chrono::seconds.
std::chrono::seconds durationFromSecondsFromJson(const nlohmann::ordered_json& value);

}  // namespace IntToDurationJsonHelper
