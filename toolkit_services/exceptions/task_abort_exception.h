#pragma once

#include <QString>

#include <memory>

#include "toolkit_services/exceptions/app_exception.h"

class TaskBase;

// The error with which a task's start() ends after abort():
// "Task <name> where aborted by system".
class TaskAbortException : public AppException {
public:
    explicit TaskAbortException(TaskBase& task);

    const QString& taskName() const { return _taskName; }
    // The aborted task, while it is alive.
    std::shared_ptr<TaskBase> task() const { return _task.lock(); }

private:
    QString _taskName;
    std::weak_ptr<TaskBase> _task;
};
