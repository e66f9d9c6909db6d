/*
 * Declares a miners task with no per-miner value, built from a miners map and a quiet flag
 * defaulting to false.
 */
#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Stop": pauses mining on each miner.
class StopTask : public VoidResultMinersTask<> {
public:
    explicit StopTask(MinersMap miners, bool quiet = false);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;
};
