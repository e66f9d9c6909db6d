/*
 * Refreshes each miner's statistics in one iteration per miner. The argument to
 * updateStatisticsInfo is true only when the task is not quiet.
 */
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"

#include "toolkit_services/models/miners/base/miner.h"

UpdateStatisticsTask::UpdateStatisticsTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Update statistics")) {}

QCoro::Task<void> UpdateStatisticsTask::iterate(int, std::shared_ptr<Miner> miner) {
    co_await miner->updateStatisticsInfo(!quiet());
}
