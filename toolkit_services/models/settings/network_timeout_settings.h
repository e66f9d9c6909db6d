#pragma once

#include <nlohmann/json.hpp>

#include <optional>

// Network timeouts in seconds. Every field is optional so that a network
// range can override single ones.
struct NetworkTimeoutSettings {
    std::optional<double> detectConnection;
    std::optional<double> updateConnection;
    std::optional<double> sendFile;
    std::optional<double> send;
    std::optional<double> receive;

    // 10, 30, 500, 120, 15.
    static const NetworkTimeoutSettings& defaults();

    NetworkTimeoutSettings copyWith(std::optional<double> detectConnection = std::nullopt,
                                    std::optional<double> updateConnection = std::nullopt,
                                    std::optional<double> sendFile = std::nullopt,
                                    std::optional<double> send = std::nullopt,
                                    std::optional<double> receive = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    // Absent fields stay absent. Throws std::invalid_argument on a non-object
    // or a value that is neither a number nor null.
    static NetworkTimeoutSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const NetworkTimeoutSettings&) const = default;
};
