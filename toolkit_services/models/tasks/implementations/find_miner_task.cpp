/*
 * Turns the find-miner signal on or off on each miner, one miner per iteration, under a name that
 * says which; the task is always built not quiet.
 */
#include "toolkit_services/models/tasks/implementations/find_miner_task.h"

#include "toolkit_services/models/miners/base/miner.h"

FindMinerTask::FindMinerTask(MinersMap miners, bool on)
    : VoidResultMinersTask(std::move(miners), false,
                           on ? QStringLiteral("Enable FindMiner") : QStringLiteral("Disable FindMiner")),
      _on(on) {}

QCoro::Task<void> FindMinerTask::iterate(int, std::shared_ptr<Miner> miner) { co_await miner->toggleFindMiner(_on); }
