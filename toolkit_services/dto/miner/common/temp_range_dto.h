#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

// A temperature range in degrees. JSON: {"max": integer, "min": integer}.
struct TempRangeDto {
    int64_t max = 0;
    int64_t min = 0;

    nlohmann::ordered_json toJson() const;
    // Requires both keys with integer values; throws std::invalid_argument otherwise.
    static TempRangeDto fromJson(const nlohmann::ordered_json& json);

    // min~max, e.g. "45~71".
    QString toString() const;

    bool operator==(const TempRangeDto&) const = default;
};
