#pragma once

#include <memory>
#include <vector>

#include "toolkit_services/services/notification_service/app_notification.h"
#include "toolkit_services/services/notification_service/notificator.h"

// The process-wide list of shown notifications (main thread only). Without a
// registered presenter, add() and remove() do nothing, unless a presenter was
// announced: then added notifications are held until it registers.
class NotificationService {
public:
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // The single instance, created with an empty list on first use.
    static NotificationService& instance();
    // Registers the presenter when none is registered (later calls keep the first).
    static void initialize(std::shared_ptr<Notificator> notificator);
    // Forgets the presenter, the announcement and every notification.
    static void resetForTesting();

    // Announces a presenter (the window's start-up, before anything can
    // post): until one registers, added notifications are held (a removal
    // takes one back); they are added for it, in order, from the event loop
    // once it has registered, and what is added meanwhile follows them.
    void holdUntilPresenter() { _holding = true; }

    // With a presenter: presenter's add(), then append.
    void add(std::shared_ptr<AppNotification> notification);
    // With a presenter: presenter's remove(), then remove that object from the list.
    void remove(const std::shared_ptr<AppNotification>& notification);

    // The notifications shown now, in the order added.
    const std::vector<std::shared_ptr<AppNotification>>& notifications() const { return _notifications; }
    bool hasNotificator() const { return static_cast<bool>(_notificator); }

private:
    NotificationService() = default;
    void addHeld();

    std::shared_ptr<Notificator> _notificator;
    std::vector<std::shared_ptr<AppNotification>> _notifications;
    bool _holding = false;
    // Added before the announced presenter registered, or before its first event loop turn.
    std::vector<std::shared_ptr<AppNotification>> _held;
};
