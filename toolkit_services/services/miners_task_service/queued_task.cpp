/*
 * Ranks queued tasks for the service's queue sort.
 */
#include "toolkit_services/services/miners_task_service/queued_task.h"

int QueuedTask::compareTo(const QueuedTask& other) const {
    // Priority 5 against priority 2 gives -1, so the priority-5 task comes first.
    if (task->priority() != other.task->priority()) return task->priority() > other.task->priority() ? -1 : 1;
    if (task->createdAt() != other.task->createdAt()) return task->createdAt() < other.task->createdAt() ? -1 : 1;
    return 0;
}
