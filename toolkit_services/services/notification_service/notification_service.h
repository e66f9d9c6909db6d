#pragma once

#include <memory>
#include <vector>

#include "toolkit_services/services/notification_service/app_notification.h"
#include "toolkit_services/services/notification_service/notificator.h"

// The process-wide list of shown notifications (main thread only). Without a
// registered presenter, add() and remove() do nothing.
class NotificationService {
public:
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // The single instance, created with an empty list on first use.
    static NotificationService& instance();
    // Registers the presenter when none is registered (later calls keep the first).
    static void initialize(std::shared_ptr<Notificator> notificator);
    // Forgets the presenter and empties the list.
    static void resetForTesting();

    // With a presenter: presenter's add(), then append.
    void add(std::shared_ptr<AppNotification> notification);
    // With a presenter: presenter's remove(), then remove that object from the list.
    void remove(const std::shared_ptr<AppNotification>& notification);

    // The notifications shown now, in the order added.
    const std::vector<std::shared_ptr<AppNotification>>& notifications() const { return _notifications; }
    bool hasNotificator() const { return static_cast<bool>(_notificator); }

private:
    NotificationService() = default;

    std::shared_ptr<Notificator> _notificator;
    std::vector<std::shared_ptr<AppNotification>> _notifications;
};
