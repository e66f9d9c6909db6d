#pragma once

#include <any>
#include <memory>

#include "toolkit_services/models/tasks/base/task_base.h"
#include "toolkit_services/util/completer.h"

// A task handed to the task service with the completer through which its
// caller receives the outcome: the task's overall result (empty for a task
// without one) or its error.
struct QueuedTask {
    std::shared_ptr<TaskBase> task;
    Completer<std::any> completer;

    // Negative when this comes first: the higher priority first, then the
    // earlier createdAt.
    int compareTo(const QueuedTask& other) const;
};
