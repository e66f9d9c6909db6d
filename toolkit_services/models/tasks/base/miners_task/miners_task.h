#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/base/task.h"

// A notifiable task over a map of miners, over its overall result R and
// iteration result IR; the iteration parameter is the iteration's miner.
// Constructed with (miners, quiet, name, detailed = false, parallelExecutionsLimit = none).
template <typename R, typename IR>
class MinersTask : public TypedTask<MinersTaskBase, R, std::shared_ptr<Miner>, IR> {
public:
    using TypedTask<MinersTaskBase, R, std::shared_ptr<Miner>, IR>::TypedTask;

    std::shared_ptr<Miner> getIterationParam(int index) override { return this->takeMiner(index); }
};
