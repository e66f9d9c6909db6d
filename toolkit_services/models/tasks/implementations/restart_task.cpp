/*
 * Restarts each miner's mining process by awaiting its restart, one iteration per miner; the index
 * is unused.
 */
#include "toolkit_services/models/tasks/implementations/restart_task.h"

#include "toolkit_services/models/miners/base/miner.h"

RestartTask::RestartTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Restart")) {}

QCoro::Task<void> RestartTask::iterate(int, std::shared_ptr<Miner> miner) { co_await miner->restart(); }
