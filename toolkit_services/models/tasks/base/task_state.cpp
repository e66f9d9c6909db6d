/*
 * Turns a task state into its text, "TaskState." followed by the value's name.
 */
#include "toolkit_services/models/tasks/base/task_state.h"

QString taskStateToString(TaskState state) {
    switch (state) {
        case TaskState::notStarted:
            return QStringLiteral("TaskState.notStarted");
        case TaskState::processing:
            return QStringLiteral("TaskState.processing");
        case TaskState::completed:
            return QStringLiteral("TaskState.completed");
    }
    // Reached only by a value outside the three named states, such as an integer cast to the enum.
    return QStringLiteral("TaskState.unknown");
}
