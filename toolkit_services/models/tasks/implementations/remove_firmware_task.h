/*
 * Declares a firmware-removal task whose iteration yields a MinerRestartPair rather than no value.
 */
#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/miner_restart_pair.h"

// "Remove firmware": removes the firmware of each miner.
class RemoveFirmwareTask : public VoidResultMinersTask<MinerRestartPair> {
public:
    // quiet defaults to false; the task name is fixed by the constructor.
    explicit RemoveFirmwareTask(MinersMap miners, bool quiet = false);

    QCoro::Task<MinerRestartPair> iterate(int index, std::shared_ptr<Miner> miner) override;
};
