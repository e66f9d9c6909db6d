/*
 * Builds the abort error for a task from its name and keeps only a weak reference to the task.
 */
#include "toolkit_services/exceptions/task_abort_exception.h"

#include "toolkit_services/models/tasks/base/task_base.h"

namespace {

QString abortMessage(const QString& taskName) {
    return QStringLiteral("Task ") + taskName + QStringLiteral(" where aborted by ") +
           QStringLiteral("system");
}

}  // namespace

// weak_from_this gives an empty reference unless the task is owned by a shared_ptr, and then
// task() returns null.
TaskAbortException::TaskAbortException(TaskBase& task)
    : AppException(abortMessage(task.name())), _taskName(task.name()), _task(task.weak_from_this()) {}
