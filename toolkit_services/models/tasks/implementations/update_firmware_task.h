#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/miner_restart_pair.h"

// "Update firmware": uploads the firmware file to each miner, detailed (each
// upload reports its fraction) and with the creator's parallel limit. The
// fraction of a miner ends at 1 whether its update succeeded or failed.
class UpdateFirmwareTask : public VoidResultMinersTask<MinerRestartPair> {
public:
    UpdateFirmwareTask(MinersMap miners, QString firmwareFilePath, std::optional<int> parallelExecutionsLimit);

    const QString& firmwareFilePath() const { return _firmwareFilePath; }

    QCoro::Task<MinerRestartPair> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    QString _firmwareFilePath;
};
