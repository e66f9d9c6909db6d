#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Start": starts or resumes mining on each miner.
class StartTask : public VoidResultMinersTask<> {
public:
    explicit StartTask(MinersMap miners, bool quiet = false);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;
};
