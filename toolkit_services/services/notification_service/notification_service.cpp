#include "toolkit_services/services/notification_service/notification_service.h"

#include <algorithm>

NotificationService& NotificationService::instance() {
    static NotificationService service;
    return service;
}

void NotificationService::initialize(std::shared_ptr<Notificator> notificator) {
    auto& service = instance();
    if (!service._notificator) service._notificator = std::move(notificator);
}

void NotificationService::resetForTesting() {
    auto& service = instance();
    service._notificator.reset();
    service._notifications.clear();
}

void NotificationService::add(std::shared_ptr<AppNotification> notification) {
    if (!_notificator || !notification) return;
    auto presenter = _notificator;
    presenter->add(notification);
    _notifications.push_back(std::move(notification));
}

void NotificationService::remove(const std::shared_ptr<AppNotification>& notification) {
    if (!_notificator || !notification) return;
    auto presenter = _notificator;
    const auto keep = notification;  // the caller's reference may live in the list
    presenter->remove(keep);
    auto it = std::find(_notifications.begin(), _notifications.end(), keep);
    if (it != _notifications.end()) _notifications.erase(it);
}
