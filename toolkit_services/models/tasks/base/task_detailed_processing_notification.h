#pragma once

#include "toolkit_services/models/tasks/base/task_processing_notification.h"

// A processing card that the presenter shows with the task's detailed
// progress (a bar per running iteration).
class TaskDetailedProcessingNotification : public TaskProcessingNotification {
public:
    using TaskProcessingNotification::TaskProcessingNotification;
};
