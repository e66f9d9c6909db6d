#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Restart": restarts the mining process of each miner.
class RestartTask : public VoidResultMinersTask<> {
public:
    explicit RestartTask(MinersMap miners, bool quiet = false);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;
};
