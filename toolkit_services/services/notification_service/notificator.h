#pragma once

#include <memory>

#include "toolkit_services/services/notification_service/app_notification.h"

// The presenter of notifications (the window's cards). add() is called before
// the notification joins NotificationService::notifications(), remove() before
// it leaves; a presenter redraws later, not inside these calls.
class Notificator {
public:
    virtual ~Notificator() = default;
    virtual void add(const std::shared_ptr<AppNotification>& notification) = 0;
    virtual void remove(const std::shared_ptr<AppNotification>& notification) = 0;
};
