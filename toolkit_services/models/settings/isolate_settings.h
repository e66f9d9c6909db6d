#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>

// The worker pool's settings.
struct IsolateSettings {
    int64_t isolatesNumber = 2;
    // Seconds the pool waits for one piece of work.
    double isolateTaskTimeout = 550.0;
    // The task engine's default limit of steps running at once; below 1: all at once.
    int64_t parallelTaskCount = 256;

    static const IsolateSettings& defaults();

    std::chrono::milliseconds isolateTaskTimeoutDuration() const;

    IsolateSettings copyWith(std::optional<int64_t> isolatesNumber = std::nullopt,
                             std::optional<double> isolateTaskTimeout = std::nullopt,
                             std::optional<int64_t> parallelTaskCount = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    // Absent or null: the default. Throws std::invalid_argument.
    static IsolateSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const IsolateSettings&) const = default;
};
