#include "toolkit_services/models/tasks/implementations/install_firmware_task/restore_cvitek_firmware_task.h"

#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

AppSettings currentSettings() {
    auto* service = SettingsService::instance();
    return service ? service->currentSettings() : AppSettings::defaults();
}

}  // namespace

RestoreCvitekFirmwareTask::RestoreCvitekFirmwareTask(MinersMap miners, MinersMap existingMiners)
    : VoidResultMinersTask(std::move(miners), true, QStringLiteral("Restore CVITEK firmware")),
      _existingMiners(std::move(existingMiners)),
      _settings(currentSettings()) {}

RestoreCvitekFirmwareTask::~RestoreCvitekFirmwareTask() = default;

bool RestoreCvitekFirmwareTask::isExistingMiner(const std::shared_ptr<Miner>& miner) const {
    if (!miner) return false;
    auto it = _existingMiners.find(miner->ip());
    return it != _existingMiners.end() && it->second == miner;
}

QCoro::Task<std::shared_ptr<Miner>> RestoreCvitekFirmwareTask::iterate(int, std::shared_ptr<Miner> miner) {
    co_return miner;
}
