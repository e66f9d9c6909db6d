#pragma once

#include <QCoroTask>

#include <memory>

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/plugin_log_records.h"

class FfiEvent;
class Miner;
class PluginCallPool;

// The quiet step "Restore CVITEK firmware" of a discovery chain: it restores
// the stock firmware of a stock Antminer whose control board is a CVITEK one
// through the native plug-in (one attempt) and answers the miner it was
// given, so that the chain goes on. It never fails an iteration: a failed
// result leaves a "warning" log record, an error a warning log line.
// A miner that is the very object of existingMiners at its address (a known
// miner handed back by the discovery) is passed through untouched, so a
// rebooting known miner is not restored again.
class RestoreCvitekFirmwareTask : public VoidResultMinersTask<std::shared_ptr<Miner>> {
public:
    // miners: its own iterations (empty in a discovery chain, which feeds it
    // through chaining); existingMiners: the discovery's map of known miners.
    explicit RestoreCvitekFirmwareTask(MinersMap miners, MinersMap existingMiners = {});
    ~RestoreCvitekFirmwareTask() override;

    // Iteration index to its records, in arrival order.
    const PluginLogRecords& logRecords() const { return _logRecords; }
    // The settings current at construction.
    const AppSettings& settings() const { return _settings; }
    const MinersMap& existingMiners() const { return _existingMiners; }

    // True when the miner is the object that existingMiners holds at its address.
    bool isExistingMiner(const std::shared_ptr<Miner>& miner) const;
    // True when the miner is a stock Antminer with a CVITEK control board that
    // this discovery created.
    bool needsRestore(const std::shared_ptr<Miner>& miner) const;

    QCoro::Task<std::shared_ptr<Miner>> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    void handleEvent(int index, const FfiEvent& event);

    MinersMap _existingMiners;
    PluginLogRecords _logRecords;
    AppSettings _settings;
    std::shared_ptr<PluginCallPool> _calls;
};
