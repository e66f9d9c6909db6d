/*
 * Stops mining on each miner by awaiting its stop call in one iteration per miner; the index is
 * ignored.
 */
#include "toolkit_services/models/tasks/implementations/stop_task.h"

#include "toolkit_services/models/miners/base/miner.h"

StopTask::StopTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Stop")) {}

QCoro::Task<void> StopTask::iterate(int, std::shared_ptr<Miner> miner) { co_await miner->stop(); }
