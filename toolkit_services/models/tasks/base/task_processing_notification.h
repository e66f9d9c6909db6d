#pragma once

#include <memory>

#include "toolkit_services/services/notification_service/app_notification.h"

class NotifiableTaskBase;

// The information card of a running task: no title, "Processing " + the name.
class TaskProcessingNotification : public InformationNotification {
public:
    explicit TaskProcessingNotification(std::shared_ptr<NotifiableTaskBase> task);

    const std::shared_ptr<NotifiableTaskBase> task;
};
