/*
 * Maps each notification type to and from its lowercase name through one shared table, which keeps
 * both directions in step.
 */
#include "toolkit_services/services/notification_service/app_notification.h"

#include <array>

namespace {

constexpr std::array<std::pair<NotificationTypeEnum, const char*>, 4> kNames{{
    {NotificationTypeEnum::information, "information"},
    {NotificationTypeEnum::success, "success"},
    {NotificationTypeEnum::warning, "warning"},
    {NotificationTypeEnum::error, "error"},
}};

}  // namespace

QString notificationTypeName(NotificationTypeEnum type) {
    for (const auto& [value, name] : kNames) {
        if (value == type) return QString::fromLatin1(name);
    }
    // A value outside the table gives an empty string.
    return QString();
}

std::optional<NotificationTypeEnum> notificationTypeFromName(const QString& name) {
    for (const auto& [value, text] : kNames) {
        // Matching is exact and case-sensitive, so "Error" gives no value.
        if (name == QLatin1String(text)) return value;
    }
    return std::nullopt;
}
