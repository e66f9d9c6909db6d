#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Reset Autotune profiles": resets the autotune profiles of each miner.
class ResetAutotuneProfilesTask : public VoidResultMinersTask<> {
public:
    explicit ResetAutotuneProfilesTask(MinersMap miners, bool quiet = false);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;
};
