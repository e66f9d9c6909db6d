#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A log line that the plug-in reports: its text and its level name as the
// plug-in spells it.
struct LogEvent {
    QString message;
    QString logLevel;

    // The flat text form: {"event": "log", "message": ..., "logLevel": ...}.
    nlohmann::ordered_json toJson() const;

    bool operator==(const LogEvent&) const = default;
};
