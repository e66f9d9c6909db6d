#pragma once

#include <nlohmann/json.hpp>

// How far the plug-in's work has come, 0.0 to 1.0.
struct ProgressEvent {
    double value = 0.0;

    // {"event": "progress", "message": value}.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ProgressEvent&) const = default;
};
