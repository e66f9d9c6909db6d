#pragma once

#include <QString>

// Where a task is in its life, derived from its start and finish times.
enum class TaskState { notStarted, processing, completed };

// "TaskState." followed by the value's name.
QString taskStateToString(TaskState state);
