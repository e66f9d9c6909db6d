/*
 * Uploads one firmware file to each miner and reports a per-miner fraction while it runs. The task
 * is never quiet and passes the creator's parallel limit to the base.
 */
#include "toolkit_services/models/tasks/implementations/update_firmware_task.h"

#include <exception>

#include "toolkit_services/models/miners/base/miner.h"

UpdateFirmwareTask::UpdateFirmwareTask(MinersMap miners, QString firmwareFilePath,
                                       std::optional<int> parallelExecutionsLimit)
    : VoidResultMinersTask(std::move(miners), false, QStringLiteral("Update firmware"), true,
                           parallelExecutionsLimit),
      _firmwareFilePath(std::move(firmwareFilePath)) {}

QCoro::Task<MinerRestartPair> UpdateFirmwareTask::iterate(int index, std::shared_ptr<Miner> miner) {
    auto self = std::static_pointer_cast<UpdateFirmwareTask>(shared_from_this());
    std::weak_ptr<UpdateFirmwareTask> weak = self;
    // The callback holds only a weak pointer, so progress that arrives after the task is gone is
    // dropped.
    auto onProgress = [weak, index](double fraction) {
        if (auto task = weak.lock()) task->setIterationProgress(index, fraction);
    };
    std::exception_ptr failure;
    std::optional<MinerRestartResponse> response;
    try {
        response = co_await miner->updateFirmware(_firmwareFilePath, onProgress);
    } catch (...) {
        failure = std::current_exception();
    }
    setIterationProgress(index, 1.0);
    if (failure) std::rethrow_exception(failure);
    co_return MinerRestartPair(miner, *response);
}
