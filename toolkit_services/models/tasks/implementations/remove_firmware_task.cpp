/*
 * Removes each miner's firmware and returns the miner together with the restart response that
 * removeFirmware gives back.
 */
#include "toolkit_services/models/tasks/implementations/remove_firmware_task.h"

#include "toolkit_services/models/miners/base/miner.h"

RemoveFirmwareTask::RemoveFirmwareTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Remove firmware")) {}

QCoro::Task<MinerRestartPair> RemoveFirmwareTask::iterate(int, std::shared_ptr<Miner> miner) {
    const MinerRestartResponse response = co_await miner->removeFirmware();
    // The pair lets a chained step act on the miner by its restart response.
    co_return MinerRestartPair(miner, response);
}
