#pragma once

#include "toolkit_services/models/tasks/base/notifiable_task.h"
#include "toolkit_services/models/tasks/implementations/miner_restart_pair.h"

// "Reboot or restart if required": the step chained behind a settings change.
// Given the pair (miner, answer) it reboots when the answer asks for a reboot,
// else restarts when it asks for a restart, and answers the pair unchanged.
// It cannot take parameters of its own: used alone, its start() fails.
class ConditionalRebootRestartTask : public NotifiableTask<void, MinerRestartPair, MinerRestartPair> {
public:
    // iterationsCount: the number of miners of the step it follows.
    ConditionalRebootRestartTask(int iterationsCount, bool quiet);

    // Throws AppException: the task is used only chained.
    MinerRestartPair getIterationParam(int index) override;
    QCoro::Task<MinerRestartPair> iterate(int index, MinerRestartPair pair) override;
    void createResultFromIterations(std::vector<MinerRestartPair>) override {}
};
