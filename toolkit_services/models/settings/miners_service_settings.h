#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>

// The refresh timer of the known miners.
struct MinersServiceSettings {
    // Seconds between refreshes; 0 stops the timer.
    double statisticsRefreshTime = 30.0;
    // Every that many ticks a rediscovery; also the failed-refresh count above
    // which a miner is dropped.
    int64_t rediscoveryIterations = 5;

    static const MinersServiceSettings& defaults();

    std::chrono::milliseconds statisticsRefreshDuration() const;

    MinersServiceSettings copyWith(std::optional<double> statisticsRefreshTime = std::nullopt,
                                   std::optional<int64_t> rediscoveryIterations = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    // Absent or null: the default. Throws std::invalid_argument.
    static MinersServiceSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const MinersServiceSettings&) const = default;
};
