/*
 * Declares a miners task with no per-miner value, built from a miners map and an optional quiet
 * flag.
 */
#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Reboot": reboots each miner.
class RebootTask : public VoidResultMinersTask<> {
public:
    explicit RebootTask(MinersMap miners, bool quiet = false);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;
};
