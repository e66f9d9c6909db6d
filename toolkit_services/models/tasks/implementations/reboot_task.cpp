/*
 * Reboots each miner, one iteration per miner, by awaiting its reboot; the index is unused and
 * nothing is returned.
 */
#include "toolkit_services/models/tasks/implementations/reboot_task.h"

#include "toolkit_services/models/miners/base/miner.h"

RebootTask::RebootTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Reboot")) {}

QCoro::Task<void> RebootTask::iterate(int, std::shared_ptr<Miner> miner) { co_await miner->reboot(); }
