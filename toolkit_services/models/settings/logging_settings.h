#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "toolkit_services/services/logging_service/log_level.h"

// The outputs of the logging service.
struct LoggingSettings {
    int64_t memoryLogsLimit = 256;
    LogLevel fileLoggingLevel = LogLevel::off;
    // The log folder; the defaults use LoggingService::baseLoggingPath() as it
    // is when they are first built.
    QString logFilesPath;
    LogLevel memoryLoggingLevel = LogLevel::off;

    static const LoggingSettings& defaults();

    LoggingSettings copyWith(std::optional<int64_t> memoryLogsLimit = std::nullopt,
                             std::optional<LogLevel> fileLoggingLevel = std::nullopt,
                             std::optional<QString> logFilesPath = std::nullopt,
                             std::optional<LogLevel> memoryLoggingLevel = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    // Absent or null: the default; an unknown level name fails.
    // Throws std::invalid_argument.
    static LoggingSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const LoggingSettings&) const = default;
};
