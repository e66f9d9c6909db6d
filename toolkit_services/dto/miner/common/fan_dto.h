#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

// One fan. JSON: {"rpm": integer}. Device records may extend it.
class FanDto {
public:
    FanDto() = default;
    explicit FanDto(int64_t rpm) : rpm(rpm) {}
    FanDto(const FanDto&) = default;
    FanDto& operator=(const FanDto&) = default;
    virtual ~FanDto() = default;

    int64_t rpm = 0;

    virtual nlohmann::ordered_json toJson() const;
    // Requires "rpm" as an integer; throws std::invalid_argument otherwise.
    static FanDto fromJson(const nlohmann::ordered_json& json);

    bool operator==(const FanDto& other) const { return rpm == other.rpm; }
};
