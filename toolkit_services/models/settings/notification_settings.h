#pragma once

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <chrono>

#include "toolkit_services/services/notification_service/app_notification.h"

// How long notification cards stay, in seconds per type (0: until closed).
struct NotificationSettings {
    using TimeoutMap = tsl::ordered_map<NotificationTypeEnum, double>;
    using DurationMap = tsl::ordered_map<NotificationTypeEnum, std::chrono::milliseconds>;

    // Default: 5.0 for information, success, warning, error.
    TimeoutMap autoHideTimeouts = defaultTimeouts();

    static const NotificationSettings& defaults();
    static TimeoutMap defaultTimeouts();

    DurationMap autoHideDurations() const;

    NotificationSettings copyWith(std::optional<TimeoutMap> autoHideTimeouts = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    // Absent or null map: the default map; else only the types it names.
    // Throws std::invalid_argument.
    static NotificationSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const NotificationSettings& other) const;
};
