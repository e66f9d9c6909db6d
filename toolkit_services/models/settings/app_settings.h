#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "toolkit_services/models/settings/isolate_settings.h"
#include "toolkit_services/models/settings/logging_settings.h"
#include "toolkit_services/models/settings/miners_service_settings.h"
#include "toolkit_services/models/settings/network_timeout_settings.h"
#include "toolkit_services/models/settings/notification_settings.h"
#include "toolkit_services/models/settings/unlock_settings.h"

// The application settings. A default-built value holds every part's
// defaults except unlock, which stays absent; defaults() holds unlock too.
struct AppSettings {
    NetworkTimeoutSettings timeouts = NetworkTimeoutSettings::defaults();
    std::optional<UnlockSettings> unlock;
    IsolateSettings isolates = IsolateSettings::defaults();
    NotificationSettings notifications = NotificationSettings::defaults();
    MinersServiceSettings minersService = MinersServiceSettings::defaults();
    LoggingSettings logging = LoggingSettings::defaults();

    static const AppSettings& defaults();

    // Each part the given one or the current one. unlock: std::nullopt keeps
    // the current one.
    AppSettings copyWith(std::optional<NetworkTimeoutSettings> timeouts = std::nullopt,
                         std::optional<UnlockSettings> unlock = std::nullopt,
                         std::optional<IsolateSettings> isolates = std::nullopt,
                         std::optional<NotificationSettings> notifications = std::nullopt,
                         std::optional<MinersServiceSettings> minersService = std::nullopt,
                         std::optional<LoggingSettings> logging = std::nullopt) const;

    // Keys "timeouts", "unlock", "isolates", "notifications", "minersService",
    // "logging"; absent unlock as null.
    nlohmann::ordered_json toJson() const;
    // Each part absent or null: its defaults (unlock: absent). Throws
    // std::invalid_argument naming the failing part.
    static AppSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const AppSettings&) const = default;
};
