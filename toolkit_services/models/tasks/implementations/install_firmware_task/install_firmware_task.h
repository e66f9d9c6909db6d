#pragma once

#include <QCoroTask>

#include <cstdint>
#include <memory>

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task_param.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/plugin_log_records.h"

class FfiEvent;
class Miner;
class PluginCallPool;

// "Install firmware": installs the product firmware on stock Antminers over
// SSH through the native plug-in, up to three attempts per miner, each with
// longer time-outs. Detailed: the plug-in's progress events feed each miner's
// fraction; its log events become log records. At most threadsCount miners
// are installed at a time (all at once below 1), each call on a thread of
// its own.
class InstallFirmwareTask : public VoidResultMinersTask<void> {
public:
    static constexpr int attempts = 3;

    // threadsCount: the number of threads the operator chose (held within int).
    InstallFirmwareTask(MinersMap miners, InstallFirmwareTaskParam param, std::int64_t threadsCount);
    ~InstallFirmwareTask() override;

    const InstallFirmwareTaskParam& param() const { return _param; }
    // Iteration index to its records, in arrival order.
    const PluginLogRecords& logRecords() const { return _logRecords; }
    // The settings current at construction.
    const AppSettings& settings() const { return _settings; }

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    void handleEvent(int index, const FfiEvent& event);

    InstallFirmwareTaskParam _param;
    PluginLogRecords _logRecords;
    AppSettings _settings;
    std::shared_ptr<PluginCallPool> _calls;
};
