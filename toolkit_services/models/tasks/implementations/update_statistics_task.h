#pragma once

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Update statistics": refreshes each miner's readings. The quiet refresh (the
// timer's) asks for the quick read, the operator's for the full one.
class UpdateStatisticsTask : public VoidResultMinersTask<> {
public:
    UpdateStatisticsTask(MinersMap miners, bool quiet);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;
};
