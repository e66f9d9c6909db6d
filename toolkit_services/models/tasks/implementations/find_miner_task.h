#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Enable FindMiner" or "Disable FindMiner": switches the find-miner signal.
class FindMinerTask : public VoidResultMinersTask<> {
public:
    FindMinerTask(MinersMap miners, bool on);

    bool on() const { return _on; }

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    bool _on;
};
