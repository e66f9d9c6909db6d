#pragma once

#include "toolkit_services/models/tasks/base/notifiable_task_base.h"
#include "toolkit_services/models/tasks/base/task.h"

// A task that posts notifications, over its overall result R, iteration
// parameter P and iteration result IR. Constructed with
// (N, quiet, name, detailed = false, parallelExecutionsLimit = none).
template <typename R, typename P, typename IR>
using NotifiableTask = TypedTask<NotifiableTaskBase, R, P, IR>;
