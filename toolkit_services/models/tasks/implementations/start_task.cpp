/*
 * Starts mining on each miner by awaiting its start call in one iteration per miner; the index is
 * ignored.
 */
#include "toolkit_services/models/tasks/implementations/start_task.h"

#include "toolkit_services/models/miners/base/miner.h"

StartTask::StartTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Start")) {}

QCoro::Task<void> StartTask::iterate(int, std::shared_ptr<Miner> miner) { co_await miner->start(); }
